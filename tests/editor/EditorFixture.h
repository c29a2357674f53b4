#pragma once

#include "EditorControls.h"
#include "editor/PluginEditorFactory.h"
#include "engine/platform/UiPrefs.h"
#include "tests/support/FakeAudioDevice.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/MessagePump.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/TemporaryFolder.h"

#include <memory>
#include <set>

namespace tuvo::test
{
/** How an editor under test starts. */
struct EditorOptions
{
    bool standalone = true;                            // else hosted as a VST3
    bool firstRun = false;                             // else the first-run panel was already shown
    bool typing = false;                               // the stored "musicalTyping"
    const char* latestVersion = "1.4.1";               // what the local update service answers
    std::optional<tuvo::ui::Daw> daw;                  // the host's setup guide, when hosted
    juce::String hostName;                             // and the host's name
    juce::AudioDeviceManager* deviceManager = nullptr; // standalone: else the fixture's own
};

/** Options for the standalone app (true) or a host, at a first run or not. */
inline EditorOptions optionsFor (bool standalone, bool firstRun = false)
{
    EditorOptions options;
    options.standalone = standalone;
    options.firstRun = firstRun;
    return options;
}

/** Writes the preferences an editor reads when it is built. */
inline void storePreferences (const EditorOptions& options)
{
    auto prefs = tuvo::ui::openUiPrefs();
    prefs->setValue (tuvo::ui::prefs::standaloneAudioDone, ! options.firstRun);
    prefs->setValue (tuvo::ui::prefs::onboardingDone, ! options.firstRun);
    prefs->setValue (tuvo::ui::prefs::musicalTyping, options.typing);
    prefs->removeValue (tuvo::ui::prefs::lastUpdateCheck); // every editor under test asks
    prefs->removeValue (tuvo::ui::prefs::checkForUpdates);
}

/** A prepared processor and its editor, built as the standalone app (the default) or a
    plug-in host would build them. The editor's timer never fires by itself in tests:
    tick() runs it. */
struct EditorFixture
{
    explicit EditorFixture (EditorOptions options = {})
        : wrapper (options.standalone ? juce::AudioProcessor::wrapperType_Standalone
                                      : juce::AudioProcessor::wrapperType_VST3),
          updateService (200, juce::String (R"({"version":")") + options.latestVersion + R"("})"),
          takes ("chordwell-editor-takes"),
          harness (48000.0, 128, takes.root.getChildFile ("midi_mappings.tuvomap"), takes.root,
                   { updateService.baseUrl(), "https://store.example/", CHORDWELL_VERSION_STRING, "https://site.example", {} })
    {
        tuvo::ui::installEditorFactory(); // as the plug-in entry does: the update check asks the network
        storePreferences (options);

        tuvo::ui::EditorEnvironment environment;
        environment.standalone = options.standalone;
        environment.daw = options.daw;
        environment.hostName = options.hostName;
        if (options.standalone)
        {
            if (options.deviceManager == nullptr)
                ownDevices = makeFakeDeviceManager ("Test Interface");
            environment.deviceManager = [manager = options.deviceManager != nullptr ? options.deviceManager : ownDevices.get()] { return manager; };
            environment.saveDeviceState = [this] { ++deviceStateSaves; };
        }

        editor = std::make_unique<ChordwellPluginAudioProcessorEditor> (harness.processor, environment);
        editor->keyIsDown = [this] (juce::juce_wchar c) { return keysDown.count (c) > 0; };
    }

    ChordwellPluginAudioProcessorEditor& ed() { return *editor; }
    /** The shared mapping file this processor reads and writes. */
    juce::File mappingFile() const { return takes.root.getChildFile ("midi_mappings.tuvomap"); }
    ChordwellPluginAudioProcessor& processor() { return harness.processor; }
    tuvo::EngineStatus& engine() { return harness.processor.getStatus(); }

    void tick (int times = 1) { EditorControls::tick (*editor, times); }

    /** The notes the editor's typing queued, as MIDI messages, emptied by reading. */
    std::vector<juce::MidiMessage> typedNotes()
    {
        juce::MidiBuffer buffer;
        harness.processor.keyboardState.processNextMidiBuffer (buffer, 0, 128, true);
        std::vector<juce::MidiMessage> notes;
        for (const auto metadata : buffer)
            notes.push_back (metadata.getMessage());
        return notes;
    }

    /** Presses (true) or releases a key as the keyboard would report it. */
    void key (juce::juce_wchar c, bool down)
    {
        if (down)
            keysDown.insert (c);
        else
            keysDown.erase (c);
        editor->keyStateChanged (down);
    }

    ScopedWrapperType wrapper;
    std::unique_ptr<juce::AudioDeviceManager> ownDevices;
    int deviceStateSaves = 0;
    LocalHttpServer updateService;
    TemporaryFolder takes;
    ProcessorHarness harness;
    std::set<juce::juce_wchar> keysDown;
    std::unique_ptr<ChordwellPluginAudioProcessorEditor> editor;
};
} // namespace tuvo::test
