/*
 * Tests the processor's host-facing behaviour: parameter layout and defaults, per-wrapper defaults
 * and bus layouts, programs, the editor factory, prepare and release, unprepared processing, state
 * saving, and a bit-exact match with a bare HarmonyEngine. Many processors are built inside a
 * ScopedWrapperType scope, because their defaults and channel counts follow the wrapper type they
 * see at construction. ProcessorHarness wraps a processor for setting parameters, sending MIDI and
 * running signals block by block.
 */
#include "engine/PluginProcessor.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

namespace tuvo
{
namespace
{
using Layout = juce::AudioProcessor::BusesLayout;

// Builds a layout with exactly one input bus and one output bus, the shape asked about in
// BusLayouts.
Layout layoutOf (const juce::AudioChannelSet& in, const juce::AudioChannelSet& out)
{
    Layout layout;
    layout.inputBuses.add (in);
    layout.outputBuses.add (out);
    return layout;
}

// Returns the parameter's value in its own units (percent, semitones, dB), not the normalised 0–1
// form.
float rawValue (ChordwellPluginAudioProcessor& p, const char* id)
{
    return p.apvts.getRawParameterValue (id)->load();
}
} // namespace

// Parameters are checked by index, not by id lookup, so any reordering of the layout fails.
TEST (PluginProcessor, ParameterLayoutInOrderWithRangesAndDefaults)
{
    struct Expected
    {
        const char* id;
        const char* name;
        float min, max, step, defaultValue;
    };

    // One row per parameter in index order. A step of 1 keeps intervals, mutes, switches, Key
    // (0–11) and Scale (0–6) whole.
    const Expected table[] = {
        { "DRYWET", "Dry/Wet", 0.0f, 100.0f, 0.01f, 0.0f },
        { "INTERVAL_A", "Voice A Interval", -24.0f, 24.0f, 1.0f, 0.0f },
        { "INTERVAL_B", "Voice B Interval", -24.0f, 24.0f, 1.0f, 0.0f },
        { "INTERVAL_C", "Voice C Interval", -24.0f, 24.0f, 1.0f, 0.0f },
        { "INTERVAL_D", "Voice D Interval", -24.0f, 24.0f, 1.0f, 0.0f },
        { "MUTE_A", "Mute Voice A", 0.0f, 1.0f, 1.0f, 1.0f },
        { "MUTE_B", "Mute Voice B", 0.0f, 1.0f, 1.0f, 1.0f },
        { "MUTE_C", "Mute Voice C", 0.0f, 1.0f, 1.0f, 1.0f },
        { "MUTE_D", "Mute Voice D", 0.0f, 1.0f, 1.0f, 1.0f },
        { "INPUT_GAIN", "Input Volume", -24.0f, 12.0f, 0.1f, 0.0f },
        { "OUTPUT_GAIN", "Output Volume", -24.0f, 12.0f, 0.1f, 0.0f },
        { "HEAR_ME", "Hear My Instrument", 0.0f, 1.0f, 1.0f, 0.0f },
        { "HARMONY_MODE", "Harmony Mode", 0.0f, 1.0f, 1.0f, 0.0f },
        { "KEY", "Key", 0.0f, 11.0f, 1.0f, 0.0f },
        { "SCALE", "Scale", 0.0f, 6.0f, 1.0f, 0.0f },
    };

    // Built as a VST3 plugin, so these are the plugin defaults; the standalone app starts
    // differently, as the next test shows.
    test::ScopedWrapperType plugin (juce::AudioProcessor::wrapperType_VST3);
    ChordwellPluginAudioProcessor processor;
    const auto& parameters = processor.getParameters();
    // Stops here on a wrong count, since the loop indexes both table and parameters up to 15.
    ASSERT_EQ (parameters.size(), 15);

    for (int i = 0; i < 15; ++i)
    {
        const auto& e = table[i];
        auto* p = dynamic_cast<juce::RangedAudioParameter*> (parameters[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->getParameterID(), e.id);
        // getName takes a maximum length; 100 leaves every name here whole.
        EXPECT_EQ (p->getName (100), e.name);
        EXPECT_TRUE (p->isAutomatable()) << e.id;
        EXPECT_EQ (p->getLabel(), "") << e.id;
        const auto& range = p->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, e.min) << e.id;
        EXPECT_FLOAT_EQ (range.end, e.max) << e.id;
        EXPECT_FLOAT_EQ (range.interval, e.step) << e.id;
        EXPECT_FLOAT_EQ (range.skew, 1.0f) << e.id;
        // The default is checked twice: as the live value right after construction, and as the
        // normalised default converted back into units.
        EXPECT_FLOAT_EQ (rawValue (processor, e.id), e.defaultValue) << e.id;
        EXPECT_FLOAT_EQ (p->convertFrom0to1 (p->getDefaultValue()), e.defaultValue) << e.id;
    }
}

// Only the standalone app starts at 50% mix with HEAR_ME on and two outputs. LV2 and an undefined
// wrapper get the plugin defaults and one output; the input is mono in every case.
TEST (PluginProcessor, StandaloneStartsAtHalfMixWithHearMeOn)
{
    struct Case
    {
        juce::AudioProcessor::WrapperType wrapper;
        float dryWet;
        float hearMe;
        int outputs;
    };

    for (const auto& c : { Case { juce::AudioProcessor::wrapperType_Standalone, 50.0f, 1.0f, 2 },
                           Case { juce::AudioProcessor::wrapperType_LV2, 0.0f, 0.0f, 1 },
                           Case { juce::AudioProcessor::wrapperType_Undefined, 0.0f, 0.0f, 1 } })
    {
        // The processor is built inside the scope, so it sees this wrapper type.
        test::ScopedWrapperType wrapper (c.wrapper);
        ChordwellPluginAudioProcessor processor;
        EXPECT_FLOAT_EQ (rawValue (processor, "DRYWET"), c.dryWet) << c.wrapper;
        EXPECT_FLOAT_EQ (rawValue (processor, "HEAR_ME"), c.hearMe) << c.wrapper;
        EXPECT_EQ (processor.getTotalNumInputChannels(), 1) << c.wrapper;
        EXPECT_EQ (processor.getTotalNumOutputChannels(), c.outputs) << c.wrapper;
        EXPECT_EQ (processor.isStandaloneInstance(), c.wrapper == juce::AudioProcessor::wrapperType_Standalone);
    }
}

TEST (PluginProcessor, FixedAnswersToTheHost)
{
    ChordwellPluginAudioProcessor processor;
    EXPECT_EQ (processor.getName(), "Chordwell");
    EXPECT_TRUE (processor.acceptsMidi());
    EXPECT_FALSE (processor.producesMidi());
    EXPECT_FALSE (processor.isMidiEffect());
    EXPECT_EQ (processor.getTailLengthSeconds(), 0.0);
    // Nine programs, indexes 0–8, so index 9 is one past the end and has an empty name.
    EXPECT_EQ (processor.getNumPrograms(), 9);
    EXPECT_EQ (processor.getCurrentProgram(), 0);
    EXPECT_EQ (processor.getProgramName (0), "Default");
    EXPECT_EQ (processor.getProgramName (9), "");
}

TEST (PluginProcessor, HasAnEditorOnlyWhereAProgramInstalledOne)
{
    // The renderer and these tests install none: no editor, and no editor code linked.
    ChordwellPluginAudioProcessor processor;
    EXPECT_FALSE (processor.hasEditor());
    EXPECT_EQ (processor.createEditor(), nullptr);

    // Static, so the captureless lambda can record which processor asked without capturing
    // anything.
    static ChordwellPluginAudioProcessor* askedFor = nullptr;
    // The factory is set on the class, so hasEditor turns true even for this processor, which
    // already existed.
    ChordwellPluginAudioProcessor::setEditorFactory ([] (ChordwellPluginAudioProcessor& p) -> juce::AudioProcessorEditor* {
        askedFor = &p;
        return nullptr;
    });
    EXPECT_TRUE (processor.hasEditor());
    // The factory returns null, so only the call and its argument are checked.
    processor.createEditor();
    EXPECT_EQ (askedFor, &processor);

    // Clearing the factory turns hasEditor off again, leaving later tests without one.
    ChordwellPluginAudioProcessor::setEditorFactory (nullptr);
    EXPECT_FALSE (processor.hasEditor());
}

// Programs load intervals, mutes, mix and HEAR_ME, but the learned MIDI table must survive every
// program change unchanged.
TEST (PluginProcessor, FactoryPresetsSetTheVoicesAndTheMixButNeverTheLearnedChords)
{
    test::ScopedWrapperType asPlugin (juce::AudioProcessor::wrapperType_VST3);
    test::ProcessorHarness h;
    // Learn is not armed yet, so this note maps nothing; only note 61, sent after arming, is
    // learned.
    h.sendMidi ({ juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100) }); // nothing learned yet
    h.processor.getLearnEngine().setArmed (true);
    h.sendMidi ({ juce::MidiMessage::noteOn (1, 61, (juce::uint8) 100) });
    const auto learned = h.processor.getLearnEngine().serialize();
    ASSERT_NE (learned.find ("note 1 61"), std::string::npos) << learned;

    struct Case
    {
        int program;
        const char* name;
        std::array<float, 4> intervals, mutes;
        float dryWet, hearMe;
    };
    // Program 0 comes last, showing that Default puts back the plugin defaults: all mutes on, mix
    // and HEAR_ME at 0.
    const Case cases[] = {
        { 1, "Major triad", { 4, 7, 0, 0 }, { 0, 0, 1, 1 }, 50, 1 },
        { 5, "Fifth and octave", { 7, 12, 0, 0 }, { 0, 0, 1, 1 }, 50, 1 },
        { 8, "Full major", { 4, 7, 12, -12 }, { 0, 0, 0, 0 }, 50, 1 },
        { 0, "Default", { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, 0, 0 },
    };
    for (const auto& c : cases)
    {
        h.processor.setCurrentProgram (c.program);
        EXPECT_EQ (h.processor.getCurrentProgram(), c.program);
        EXPECT_EQ (h.processor.getProgramName (c.program), c.name);
        for (int v = 0; v < 4; ++v)
        {
            EXPECT_EQ (h.get (tuvo::params::intervals[(size_t) v]), c.intervals[(size_t) v]) << c.name << " voice " << v;
            EXPECT_EQ (h.get (tuvo::params::mutes[(size_t) v]), c.mutes[(size_t) v]) << c.name << " voice " << v;
        }
        EXPECT_EQ (h.get ("DRYWET"), c.dryWet) << c.name;
        EXPECT_EQ (h.get ("HEAR_ME"), c.hearMe) << c.name;
        EXPECT_EQ (h.processor.getLearnEngine().serialize(), learned) << c.name;
    }

    // An index out of range changes nothing.
    h.processor.setCurrentProgram (1);
    // 9 is one past the last program and -1 is below the first. Both are ignored, so program 1's
    // INTERVAL_A of 4 remains.
    h.processor.setCurrentProgram (9);
    h.processor.setCurrentProgram (-1);
    EXPECT_EQ (h.processor.getCurrentProgram(), 1);
    EXPECT_EQ (h.get ("INTERVAL_A"), 4.0f);
}

// The plugin takes only mono in, mono out; the standalone app also takes mono in, stereo out. Both
// refuse stereo input, quad output and a disabled input.
TEST (PluginProcessor, BusLayouts)
{
    const auto mono = juce::AudioChannelSet::mono();
    const auto stereo = juce::AudioChannelSet::stereo();
    const auto quad = juce::AudioChannelSet::quadraphonic();

    struct Case
    {
        juce::AudioChannelSet in, out;
        bool plugin, standalone;
    };
    const Case cases[] = {
        { mono, mono, true, true },
        { mono, stereo, false, true },
        { stereo, mono, false, false },
        { stereo, stereo, false, false },
        { mono, quad, false, false },
        { juce::AudioChannelSet::disabled(), mono, false, false },
    };

    test::ScopedWrapperType asPlugin (juce::AudioProcessor::wrapperType_VST3);
    ChordwellPluginAudioProcessor plugin;

    // The plugin processor was built under VST3 before this scope began, so only the second
    // processor sees Standalone.
    test::ScopedWrapperType asStandalone (juce::AudioProcessor::wrapperType_Standalone);
    ChordwellPluginAudioProcessor standalone;

    for (const auto& c : cases)
    {
        const auto layout = layoutOf (c.in, c.out);
        EXPECT_EQ (plugin.checkBusesLayoutSupported (layout), c.plugin) << c.in.getDescription() << " -> " << c.out.getDescription();
        EXPECT_EQ (standalone.checkBusesLayoutSupported (layout), c.standalone) << c.in.getDescription() << " -> " << c.out.getDescription();
    }
}

// Prepare sizes scratch to the block size, but to no less than 4096 samples. Latency is 20 ms in
// samples: 48000 × 0.02 = 960, 44100 gives 882, 96000 gives 1920, 22050 gives 441.
TEST (PluginProcessor, PrepareSizesBuffersAndReportsTheLatency)
{
    struct Case
    {
        double rate;
        int block;
        int scratch;
        int latency;
    };

    for (const auto& c : { Case { 48000.0, 128, 4096, 960 }, Case { 44100.0, 8192, 8192, 882 },
                           Case { 96000.0, 64, 4096, 1920 }, Case { 22050.0, 4096, 4096, 441 } })
    {
        ChordwellPluginAudioProcessor processor;
        processor.prepareToPlay (c.rate, c.block);

        EXPECT_EQ (processor.getScratchSize(), c.scratch) << c.rate;
        EXPECT_EQ (processor.getLatencySamples(), c.latency) << c.rate;
        EXPECT_DOUBLE_EQ (processor.getStatus().currentLatencyMs.load(), 20.0) << c.rate;
        EXPECT_EQ (processor.getStatus().currentSampleRate.load(), c.rate);
        EXPECT_EQ (processor.getStatus().currentBlockSize.load(), c.block);
        EXPECT_FALSE (processor.getStatus().bypassed.load());
    }
}

// Voices are rebuilt, not added: two prepares leave four, and latency follows the last rate, 960
// at 48 kHz rather than 882.
TEST (PluginProcessor, EveryPrepareBuildsExactlyFourVoicesAndReleaseDropsThem)
{
    ChordwellPluginAudioProcessor processor;
    EXPECT_EQ (processor.getNumVoices(), 0);

    processor.prepareToPlay (44100.0, 512);
    processor.prepareToPlay (48000.0, 256);
    EXPECT_EQ (processor.getNumVoices(), 4);
    EXPECT_EQ (processor.getLatencySamples(), 960);

    // Release frees both the voices and the scratch buffer.
    processor.releaseResources();
    EXPECT_EQ (processor.getNumVoices(), 0);
    EXPECT_EQ (processor.getScratchSize(), 0);
}

// Even without prepareToPlay, both gains apply: -6 dB in and +12 dB out make +6 dB net (×1.995).
// Channel 1, cleared beforehand, receives a copy of channel 0.
TEST (PluginProcessor, UnpreparedBlocksPassThroughBothGainsToEveryOutput)
{
    test::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    // An empty File is passed where other tests pass a real mapping file.
    ChordwellPluginAudioProcessor processor (juce::File {});
    test::setParameter (processor.apvts, "INPUT_GAIN", -6.0f);
    test::setParameter (processor.apvts, "OUTPUT_GAIN", 12.0f);

    const auto input = test::sine (440.0, 48000.0, 256, 0.25f);
    juce::AudioBuffer<float> buffer (2, 256);
    juce::MidiBuffer midi;
    buffer.copyFrom (0, 0, input.data(), 256);
    buffer.clear (1, 0, 256);
    processor.processBlock (buffer, midi);

    const float gain = juce::Decibels::decibelsToGain (6.0f);
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_NEAR (buffer.getSample (0, i), input[(size_t) i] * gain, 1e-5f) << i;
        ASSERT_EQ (buffer.getSample (1, i), buffer.getSample (0, i)) << i;
    }

    // The input meter reads after the input gain, 0.25 × 0.501 ≈ 0.125. The output meter reads
    // after both gains, 0.25 × 1.995 ≈ 0.499.
    EXPECT_NEAR (processor.getStatus().inputLevel.load(), 0.25f * juce::Decibels::decibelsToGain (-6.0f), 1e-3f);
    EXPECT_NEAR (processor.getStatus().outputLevel.load(), 0.25f * gain, 1e-3f);
}

// Five changed parameters are saved and restored into a fresh processor. MUTE_A is never touched
// and must come back at its default of 1.
TEST (PluginProcessor, StateRoundTripsEveryParameter)
{
    juce::MemoryBlock saved;
    {
        ChordwellPluginAudioProcessor source;
        test::setParameter (source.apvts, "DRYWET", 37.5f);
        test::setParameter (source.apvts, "INTERVAL_C", -7.0f);
        test::setParameter (source.apvts, "MUTE_B", 0.0f);
        test::setParameter (source.apvts, "OUTPUT_GAIN", -3.2f);
        test::setParameter (source.apvts, "HEAR_ME", 1.0f);
        source.getStateInformation (saved);
    }

    ChordwellPluginAudioProcessor restored;
    restored.setStateInformation (saved.getData(), (int) saved.getSize());
    // Values pass through the normalised form, so the fractional ones compare within a tolerance.
    EXPECT_NEAR (rawValue (restored, "DRYWET"), 37.5f, 1e-4f);
    EXPECT_EQ (rawValue (restored, "INTERVAL_C"), -7.0f);
    EXPECT_EQ (rawValue (restored, "MUTE_B"), 0.0f);
    EXPECT_EQ (rawValue (restored, "MUTE_A"), 1.0f);
    EXPECT_NEAR (rawValue (restored, "OUTPUT_GAIN"), -3.2f, 1e-4f);
    EXPECT_EQ (rawValue (restored, "HEAR_ME"), 1.0f);
}

TEST (PluginProcessor, PlaysWhatItsHarmonyEngineWouldWithItsParametersAndMidi)
{
    // The processor is the engine fed from its parameters, its MIDI turned into chord
    // changes at the messages' samples.
    test::ProcessorHarness h (48000.0, 128);
    h.set ("INTERVAL_A", 4.0f);
    h.set ("INTERVAL_B", 7.0f);
    h.set ("MUTE_A", 0.0f);
    h.set ("MUTE_B", 0.0f);
    h.set ("DRYWET", 62.5f);
    h.set ("INPUT_GAIN", -3.0f);
    h.set ("OUTPUT_GAIN", 2.5f);
    // HARMONY_MODE 1 stands for HarmonyMode::scale and KEY 2 for settings.key below.
    h.set ("HARMONY_MODE", 1.0f);
    h.set ("KEY", 2.0f);
    h.processor.prepareToPlay (48000.0, 128);

    // A vowel whose pitch glides from 196 Hz to 294 Hz over 24000 samples: 196 × (1 +
    // 24000/48000).
    const auto in = test::vowel (48000.0, 24000, [] (int i) { return 196.0 * (1.0 + i / 48000.0); });
    // Two controller messages, at samples 3001 and 9000; the reference expects them to set voice B
    // to -12 and then voice A to 6.
    const auto out = h.run (in, { { 3001, juce::MidiMessage::controllerEvent (1, 12, 52) }, { 9000, juce::MidiMessage::controllerEvent (5, 11, 70) } });

    // The reference is a bare engine with the settings the parameters above stand for, voices C
    // and D muted.
    EngineReadings readings;
    HarmonyEngine engine (readings);
    HarmonySettings settings;
    settings.chord.intervals = { 4, 7, 0, 0 };
    settings.chord.mutes = { false, false, true, true };
    settings.dryWetPercent = 62.5f;
    settings.inputGainDb = -3.0f;
    settings.outputGainDb = 2.5f;
    settings.mode = HarmonyMode::scale;
    settings.key = 2;
    engine.setSettings (settings);
    engine.prepare (48000.0, 128);

    auto second = settings.chord;
    second.intervals[1] = -12;
    auto third = second;
    third.intervals[0] = 6;
    // Each change carries the whole chord and builds on the last, so the third keeps the second's
    // -12.
    const std::vector<ChordChange> changes { { 3001, second }, { 9000, third } };

    auto expected = in;
    // Uses the harness's 128-sample blocks, with each change given an offset within its block.
    // 3001 falls in the block at 2944 with offset 57, and 9000 in the block at 8960 with offset
    // 40; the last block has 64 samples, since 24000 = 187 × 128 + 64.
    for (int start = 0; start < (int) in.size(); start += 128)
    {
        std::vector<ChordChange> inBlock;
        for (const auto& c : changes)
            if (c.sample >= start && c.sample < start + 128)
                inBlock.push_back ({ c.sample - start, c.chord });
        engine.process (expected.data() + start, std::min (128, (int) in.size() - start), inBlock.data(), inBlock.size());
    }

    // Bit-for-bit equality with the reference, and the parameters must end up showing the last
    // chord.
    EXPECT_EQ (out, expected);
    EXPECT_EQ (h.get ("INTERVAL_A"), 6.0f);
    EXPECT_EQ (h.get ("INTERVAL_B"), -12.0f);
}
} // namespace tuvo
