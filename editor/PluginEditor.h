#pragma once

#include "EditorEnvironment.h"
#include "cards/VoiceCard.h"
#include "footer/Footer.h"
#include "harmony/HarmonyModeControl.h"
#include "header/Header.h"
#include "mix/MixRow.h"
#include "panels/PanelSwitcher.h"
#include "status/StatusBar.h"
#include "status/StatusChip.h"
#include "status/StatusReader.h"
#include "takes/TakeControl.h"
#include "theme/TuvoLookAndFeel.h"
#include "typing/TypingKeys.h"

#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

/*  Chordwell's window: a fixed 720 by 546 editor assembled from its parts: the header,
    three status chips with the setup button, four voice cards, the status bar, the mix
    row and the footer, each a component that owns its controls and paints itself. A 33 ms
    timer reads the engine once (StatusReader) and hands the reading to every part, which
    repaints only what changed, so an idle window paints nothing. The overlay panels are
    switched by PanelSwitcher, takes recorded by TakeControl (standalone app), updates
    asked for as UpdateCheckPolicy says; the editor wires the buttons to them, plays notes
    from the computer keyboard (Keys) and says what happened in the status line.
    Everything here runs on the message thread.
*/
class ChordwellPluginAudioProcessorEditor final : public juce::AudioProcessorEditor,
                                                  private juce::Timer
{
public:
    /** Builds the editor for where the processor runs (JUCE's wrapper type and host). */
    explicit ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& processor);
    /** Builds the editor for a given environment (standalone or hosted). */
    ChordwellPluginAudioProcessorEditor (ChordwellPluginAudioProcessor& processor, tuvo::ui::EditorEnvironment environment);
    ~ChordwellPluginAudioProcessorEditor() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    /** Losing the keyboard (another window, a text field) stops every typed note. */
    void focusLost (FocusChangeType) override;
    void focusOfChildComponentChanged (FocusChangeType) override;

    //==============================================================================
    /** One tick, as the timer runs it every 33 ms: one reading of the engine for every
        part, then what follows from it (a learned chord, a take that must stop, the
        first run's panel, the update button). */
    void tick();

    /** The last tick's summary of what the engine receives and plays. */
    const tuvo::ui::StatusSnapshot& getStatusSnapshot() const noexcept { return status; }
    /** Whether the computer keyboard plays notes (Keys), and in which octave. */
    bool isTyping() const noexcept { return typingEnabled; }
    int getTypingOctave() const noexcept { return typingOctave; }

    /** Shows a text in the status line for 150 ticks (about 5 s). */
    void showNotice (const juce::String& text);

    /** Whether a physical key (its lower-case character) is down; JUCE's answer unless
        replaced (tests do). */
    std::function<bool (juce::juce_wchar)> keyIsDown;

private:
    void timerCallback() override { tick(); }

    // The parts' buttons.
    void setTyping (bool on);
    void releaseTypingNotes();
    void switchUpdateCheck();
    void setUpdateCheck (bool on);
    void openDownloadPage();
    /** Opens the setup-guide page in the browser at the workstation's chapter, or at
        "before you start" without one; a notice says so when no browser opens. */
    void openSetupGuides (std::optional<tuvo::ui::Daw> daw);
    /** The cards go undrawn while a panel covers them. */
    void coverCards (bool covered);

    /** The chips for the last reading. */
    void showChips (bool midiPulse);

    // What follows a reading.
    void followLearning (const tuvo::ui::StatusReading& reading);
    void followFirstRun();
    void followSpeakers();

    /** The app's audio device as it stands; `hosted` in a plug-in host. */
    tuvo::ui::DeviceState deviceState() const;
    bool tapgridControllerOverridden() const;
    bool isStandalone() const noexcept { return environment.standalone; }

    ChordwellPluginAudioProcessor& chordwellProcessor; // (the base class holds it as a plain AudioProcessor)
    const tuvo::ui::EditorEnvironment environment;
    tuvo::TuvoLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 600 };
    tuvo::ui::StatusReader reader;
    tuvo::ui::StatusSnapshot status;
    bool shownMidiPulse = false;

    tuvo::ui::Header header;
    std::array<tuvo::ui::StatusChip, 3> chips; // MIDI, Audio, Harmony
    juce::TextButton setupButton { "Setup" };  // "Audio & MIDI" in the app
    std::array<std::unique_ptr<tuvo::ui::VoiceCard>, tuvo::params::numVoices> cards;
    tuvo::ui::StatusBar statusBar;
    tuvo::ui::MixRow mixRow;
    tuvo::ui::HarmonyModeControl harmonyMode;
    tuvo::ui::Footer footer;

    tuvo::ui::PanelSwitcher panels;
    tuvo::ui::TakeControl takes;

    bool firstRunPending = false;
    int speakerCheckTicks = 0;
    bool speakersDetected = false;
    bool typingEnabled = false;
    int typingOctave = 4;
    tuvo::ui::typing::HeldNotes heldTypingNotes {};
    int lastLearnRevision = 0;
    juce::String shownStoreProblem; // the last problem storing learned chords that was said

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordwellPluginAudioProcessorEditor)
};
