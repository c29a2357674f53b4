// The VST3 bundle in a host: JUCE's own VST3 hosting loads it from the built bundle as
// Linux hosts do, and plays it. Each test runs in its own process with a temporary HOME
// (the shared mapping file lives there) and a private display.
#include <gtest/gtest.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <cmath>
#include <cstdlib>

namespace juce
{
// JUCE's own message-loop step (its modal loops are compiled out of this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
constexpr int latency = 960;
constexpr double tone = 220.0;

/** A fresh HOME and XDG_CONFIG_HOME for the process, removed afterwards. */
struct TemporaryHome
{
    TemporaryHome()
    {
        root.createDirectory();
        setenv ("HOME", root.getFullPathName().toRawUTF8(), 1);
        setenv ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName().toRawUTF8(), 1);
    }
    ~TemporaryHome() { root.deleteRecursively(); }

    juce::File mappingFile() const { return root.getChildFile ("config/Tuvo/midi_mappings.tuvomap"); }

    /** The shared mapping file with one learned chord: note 60 on channel 1 sets voices
        A and B to +4 and +7, C and D muted. */
    void learnChordOnNote60() const
    {
        mappingFile().create();
        mappingFile().replaceWithText ("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n", false, false, "\n");
    }

    juce::File root = juce::File::createTempFile ("chordwell-vst3-home");
};

std::unique_ptr<juce::AudioPluginInstance> load (juce::VST3PluginFormat& format, juce::PluginDescription& description)
{
    juce::OwnedArray<juce::PluginDescription> found;
    format.findAllTypesForFile (found, CHORDWELL_VST3_BUNDLE);
    if (found.size() != 1)
        return nullptr;

    description = *found[0];
    juce::String error;
    auto instance = format.createInstanceFromDescription (description, sampleRate, blockSize, error);
    EXPECT_TRUE (error.isEmpty()) << error;
    return instance;
}

/** Runs the host's message loop for a while: the plug-in's own messages (its latency
    change, for one) reach it through the run loop a Linux VST3 host lends it. */
void runMessageLoop (int milliseconds)
{
    const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) milliseconds;
    while (juce::Time::getMillisecondCounter() < end)
    {
        while (juce::dispatchNextMessageOnSystemQueue (true))
        {
        }
        juce::Thread::sleep (5);
    }
}

juce::AudioProcessorParameter* parameterNamed (juce::AudioProcessor& processor, const juce::String& name)
{
    for (auto* parameter : processor.getParameters())
        if (parameter->getName (64) == name)
            return parameter;
    return nullptr;
}

/** The amplitude of one frequency in a signal (a single-bin DFT). */
double amplitudeAt (const std::vector<float>& signal, size_t from, double frequency)
{
    double re = 0.0, im = 0.0;
    for (size_t i = from; i < signal.size(); ++i)
    {
        const double phase = 2.0 * juce::MathConstants<double>::pi * frequency * (double) i / sampleRate;
        re += signal[i] * std::cos (phase);
        im -= signal[i] * std::sin (phase);
    }
    return 2.0 * std::hypot (re, im) / (double) (signal.size() - from);
}

/** Plays one second of a 220 Hz tone with note 60 on channel 1 at its start, and note 62
    at `secondNoteAt` when it is positive, in blocks of `hostBlock` samples; returns the
    output. */
std::vector<float> playToneWithNote (juce::AudioPluginInstance& plugin, int hostBlock = blockSize, int secondNoteAt = -1)
{
    const int numChannels = std::max (plugin.getTotalNumInputChannels(), plugin.getTotalNumOutputChannels());
    const int length = (int) sampleRate;
    juce::AudioBuffer<float> buffer (numChannels, hostBlock);
    std::vector<float> output;

    for (int start = 0; start < length; start += hostBlock)
    {
        const int n = std::min (hostBlock, length - start);
        buffer.setSize (numChannels, n, false, false, true);
        buffer.clear();
        for (int i = 0; i < n; ++i)
        {
            const double t = (double) (start + i) / sampleRate;
            buffer.setSample (0, i, (float) (0.3 * std::sin (2.0 * juce::MathConstants<double>::pi * tone * t)));
        }

        juce::MidiBuffer midi;
        if (start == 0)
            midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), 0);
        if (secondNoteAt >= start && secondNoteAt < start + n)
            midi.addEvent (juce::MidiMessage::noteOn (1, 62, (juce::uint8) 100), secondNoteAt - start);

        plugin.processBlock (buffer, midi);
        output.insert (output.end(), buffer.getReadPointer (0), buffer.getReadPointer (0) + n);
    }

    return output;
}

void expectChord (const std::vector<float>& output, const char* when)
{
    const size_t steady = 2 * latency + 4800;
    EXPECT_GT (amplitudeAt (output, steady, tone * std::pow (2.0, 4.0 / 12.0)), 0.02) << when << ": the major third";
    EXPECT_GT (amplitudeAt (output, steady, tone * std::pow (2.0, 7.0 / 12.0)), 0.02) << when << ": the fifth";
    EXPECT_LT (amplitudeAt (output, steady, tone * std::pow (2.0, 12.0 / 12.0)), 0.005) << when << ": no octave";
}

TEST (Vst3Host, TheBundleLoadsReportsItsBusesAndLatencyAndPlaysALearnedChord)
{
    TemporaryHome home;
    home.learnChordOnNote60();

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    auto plugin = load (format, description);
    ASSERT_NE (plugin, nullptr) << "the bundle " << CHORDWELL_VST3_BUNDLE;

    EXPECT_EQ (description.name, "Chordwell");
    EXPECT_EQ (description.manufacturerName, "Tuvo");
    EXPECT_EQ (description.version, CHORDWELL_VERSION);
    EXPECT_FALSE (description.isInstrument);

    // Mono in, mono out, and a MIDI input.
    EXPECT_EQ (plugin->getBusCount (true), 1);
    EXPECT_EQ (plugin->getBusCount (false), 1);
    EXPECT_EQ (plugin->getChannelCountOfBus (true, 0), 1);
    EXPECT_EQ (plugin->getChannelCountOfBus (false, 0), 1);
    EXPECT_TRUE (plugin->acceptsMidi());
    // Its fifteen parameters (beside the MIDI controller parameters JUCE adds, through
    // which VST3 hosts pass control changes).
    for (const char* name : { "Dry/Wet", "Voice A Interval", "Voice B Interval", "Voice C Interval", "Voice D Interval",
                              "Mute Voice A", "Mute Voice B", "Mute Voice C", "Mute Voice D", "Input Volume",
                              "Output Volume", "Hear My Instrument", "Harmony Mode", "Key", "Scale" })
        EXPECT_NE (parameterNamed (*plugin, name), nullptr) << name;
    // The key and the scale are lists a host shows by name.
    auto* key = parameterNamed (*plugin, "Key");
    ASSERT_NE (key, nullptr);
    EXPECT_EQ (key->getNumSteps(), 12);
    EXPECT_EQ (key->getText (9.0f / 11.0f, 16), "A");

    // The latency, once the plug-in has told the host (it does so on the message thread).
    plugin->prepareToPlay (sampleRate, blockSize);
    runMessageLoop (500);
    EXPECT_EQ (plugin->getLatencySamples(), latency);

    // A plug-in starts at Dry/Wet 0; at 50 the chord of the shared file is heard.
    auto* mix = parameterNamed (*plugin, "Dry/Wet");
    ASSERT_NE (mix, nullptr);
    mix->setValueNotifyingHost (0.5f);
    expectChord (playToneWithNote (*plugin), "recalled from the shared mapping file");

    // Its editor opens at its fixed size.
    std::unique_ptr<juce::AudioProcessorEditor> editor (plugin->createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    EXPECT_EQ (editor->getWidth(), 720);
    EXPECT_EQ (editor->getHeight(), 546);
    editor.reset();

    plugin->releaseResources();
}

TEST (Vst3Host, InScaleModeTheLearnedChordFollowsTheKey)
{
    TemporaryHome home;
    home.learnChordOnNote60();

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    auto plugin = load (format, description);
    ASSERT_NE (plugin, nullptr);
    plugin->prepareToPlay (sampleRate, blockSize);
    parameterNamed (*plugin, "Dry/Wet")->setValueNotifyingHost (0.5f);
    parameterNamed (*plugin, "Harmony Mode")->setValueNotifyingHost (1.0f); // Scale, in C major

    // Over A (220 Hz) in C major, the chord's +4 sings C, a minor third; +7 sings E.
    const auto output = playToneWithNote (*plugin);
    const size_t steady = 2 * latency + 4800;
    EXPECT_GT (amplitudeAt (output, steady, tone * std::pow (2.0, 3.0 / 12.0)), 0.02) << "the minor third";
    EXPECT_LT (amplitudeAt (output, steady, tone * std::pow (2.0, 4.0 / 12.0)), 0.005) << "no major third";
    EXPECT_GT (amplitudeAt (output, steady, tone * std::pow (2.0, 7.0 / 12.0)), 0.02) << "the fifth";
    plugin->releaseResources();
}

TEST (Vst3Host, ASavedStateBringsBackItsLearnedChord)
{
    TemporaryHome home;
    home.learnChordOnNote60();

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    juce::MemoryBlock state;
    {
        auto plugin = load (format, description);
        ASSERT_NE (plugin, nullptr);
        plugin->prepareToPlay (sampleRate, blockSize);
        parameterNamed (*plugin, "Dry/Wet")->setValueNotifyingHost (0.5f);
        plugin->getStateInformation (state);
        plugin->releaseResources();
    }

    // Without the shared file the chord can only come from the saved state.
    home.mappingFile().deleteFile();
    auto restored = load (format, description);
    ASSERT_NE (restored, nullptr);
    restored->setStateInformation (state.getData(), (int) state.getSize());
    restored->prepareToPlay (sampleRate, blockSize);
    EXPECT_NEAR (parameterNamed (*restored, "Dry/Wet")->getValue(), 0.5f, 1.0e-4f);
    expectChord (playToneWithNote (*restored), "restored from the saved state");
    restored->releaseResources();
}
TEST (Vst3Host, TheFactoryPresetsAreItsProgramsAndLeaveTheLearnedChordsAlone)
{
    TemporaryHome home;
    home.learnChordOnNote60();

    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    auto plugin = load (format, description);
    ASSERT_NE (plugin, nullptr);

    juce::StringArray names;
    for (int i = 0; i < plugin->getNumPrograms(); ++i)
        names.add (plugin->getProgramName (i));
    EXPECT_EQ (names, juce::StringArray ({ "Default", "Major triad", "Minor triad", "Octave up", "Octave down", "Fifth and octave", "Thirds around", "Power chord", "Full major" }));

    // "Octave up": voice A alone an octave up, at Dry/Wet 50 with "Hear me" on.
    plugin->prepareToPlay (sampleRate, blockSize);
    plugin->setCurrentProgram (3);
    runMessageLoop (100);
    EXPECT_EQ (plugin->getCurrentProgram(), 3);
    EXPECT_NEAR (parameterNamed (*plugin, "Dry/Wet")->getValue(), 0.5f, 1.0e-4f);
    EXPECT_EQ (parameterNamed (*plugin, "Hear My Instrument")->getValue(), 1.0f);
    EXPECT_EQ (parameterNamed (*plugin, "Mute Voice A")->getValue(), 0.0f);
    EXPECT_EQ (parameterNamed (*plugin, "Mute Voice B")->getValue(), 1.0f);
    EXPECT_NEAR (parameterNamed (*plugin, "Voice A Interval")->getValue(), (12.0f + 24.0f) / 48.0f, 1.0e-4f);

    // The learned chord still answers its note.
    expectChord (playToneWithNote (*plugin), "after choosing a preset");
    EXPECT_EQ (home.mappingFile().loadFileAsString(), "TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\n");
    plugin->releaseResources();
}

TEST (Vst3Host, BlocksLongerThanPreparedPlayAsThePreparedSizeWould)
{
    // A host that prepares for 128 samples and then hands over longer blocks (as hosts
    // do when they render or change buffer size without telling): the output is the one
    // of blocks of 128, MIDI at its own sample included.
    TemporaryHome home;
    home.mappingFile().create();
    home.mappingFile().replaceWithText ("TUVOMAP v1\nnote 1 60 4 7 0 0 0 0 1 1\nnote 1 62 12 7 0 0 0 0 1 1\n", false, false, "\n");
    juce::VST3PluginFormat format;
    juce::PluginDescription description;
    constexpr int secondNoteAt = 30001; // inside a block of every size below, never at its start

    const auto play = [&] (int hostBlock) {
        auto plugin = load (format, description);
        EXPECT_NE (plugin, nullptr);
        if (plugin == nullptr)
            return std::vector<float> {};
        plugin->prepareToPlay (sampleRate, blockSize);
        parameterNamed (*plugin, "Dry/Wet")->setValueNotifyingHost (0.5f);
        auto output = playToneWithNote (*plugin, hostBlock, secondNoteAt);
        plugin->releaseResources();
        return output;
    };

    const auto prepared = play (blockSize);
    ASSERT_FALSE (prepared.empty());
    const auto steadyAfter = (size_t) secondNoteAt + 2 * latency + 4800;
    EXPECT_GT (amplitudeAt (prepared, steadyAfter, tone * 2.0), 0.02) << "the second chord's octave, from its own sample";

    for (const int hostBlock : { 4096, 1000, 8192, 129 })
    {
        const auto longer = play (hostBlock);
        ASSERT_EQ (longer.size(), prepared.size());
        size_t differing = 0;
        for (size_t i = 0; i < prepared.size(); ++i)
            differing += longer[i] != prepared[i] ? 1 : 0;
        EXPECT_EQ (differing, 0u) << "blocks of " << hostBlock;
    }
}

TEST (Vst3Host, InstancesComeAndGoWithTheirEditorsAsInASession)
{
    // A host session: several instances at once, editors opened and closed, playing,
    // then everything closed in the host's order (editors, then instances).
    TemporaryHome home;
    juce::VST3PluginFormat format;
    juce::PluginDescription description;

    for (int round = 0; round < 3; ++round)
    {
        std::vector<std::unique_ptr<juce::AudioPluginInstance>> plugins;
        std::vector<std::unique_ptr<juce::AudioProcessorEditor>> editors;

        for (int i = 0; i < 3; ++i)
        {
            plugins.push_back (load (format, description));
            ASSERT_NE (plugins.back(), nullptr);
            plugins.back()->prepareToPlay (sampleRate, blockSize);
            editors.emplace_back (plugins.back()->createEditorIfNeeded());
            ASSERT_NE (editors.back(), nullptr);
        }

        runMessageLoop (200);
        for (auto& plugin : plugins)
            playToneWithNote (*plugin);

        editors.clear();
        runMessageLoop (100);
        for (auto& plugin : plugins)
            plugin->releaseResources();
        plugins.clear();
        runMessageLoop (100);
    }
}
} // namespace

// JUCE's runtime for the host: message manager and GUI, as a plug-in host has them.
int main (int argc, char** argv)
{
    ::testing::InitGoogleTest (&argc, argv);
    juce::ScopedJuceInitialiser_GUI juceRuntime;
    return RUN_ALL_TESTS();
}
