#pragma once

#include "EditorEnvironment.h"
#include "cards/LevelBar.h"
#include "cards/VoiceCard.h"
#include "panels/AudioMidiPanel.h"
#include "panels/ConfirmPrompt.h"
#include "panels/OnboardingPanel.h"
#include "panels/Overlay.h"
#include "status/StatusSnapshot.h"
#include "theme/TuvoLookAndFeel.h"
#include "typing/TypingKeys.h"

#include "engine/PluginProcessor.h"

#include <juce_audio_processors/juce_audio_processors.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>

namespace tuvo::test
{
struct EditorAccess;
}

/*  Chordwell's window: a fixed 720 by 546 editor with a header, three status chips,
    four voice cards, the status line with Keys, Learn, Maps and Reset, the mix row and
    a footer. Every control is bound to the processor's parameters; a 33 ms timer shows
    what the engine publishes and repaints only what changed, so an idle window paints
    nothing. Computer keys can play notes (Keys). Inside the standalone app it records
    takes (Rec) and opens the audio/MIDI panel; inside a host it offers the setup guide.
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
    /** Musical typing on or off (the Keys button); remembered in the preferences. */
    void setTyping (bool on);
    /** Stops every typed note. */
    void releaseTypingNotes();

    /** The Rec button's text and colours for the take recorder's state. */
    void updateRecButton();
    /** The Hear-me toggle's colours and the mix label for its state. */
    void syncHearMe();

    /** The update check on or off (remembered for every instance); off, nothing is asked. */
    void setUpdateCheck (bool on);

    /** Opens the setup-guide page in the browser at the workstation's chapter, or at
        "before you start" without one; a notice says so when no browser opens. */
    void openSetupGuides (std::optional<tuvo::ui::Daw> daw);
    /** Opens the setup guide (hosted), unless it is open. */
    void openOnboarding();
    /** Records that the setup guide was seen and closes it once the current event is over. */
    void closeOnboarding();
    /** Opens the audio/MIDI panel, or closes it when open (standalone app only). */
    void showAudioSettings();
    /** Closes the audio/MIDI panel once the current event is over. */
    void closeAudioSettings();
    /** Opens the mappings panel, or closes it when open. */
    void toggleMappingsPanel();
    /** Closes the mappings panel once the current event is over. */
    void closeMappingsPanel();
    /** Clears every learned mapping (and disarms learning), writes the shared file. */
    void resetLearnedMappings();
    /** The Reset buttons: with chords learned, asks first ("Delete all 9 learned
        chords?", Cancel the default); with none, resets at once. */
    void askToResetLearnedMappings();

    /** The learned mappings panel (Maps). */
    class MappingsPanel;

    /** Shows a text in the status line for 150 ticks (about 5 s). */
    void showNotice (const juce::String& text);

    /** Whether a physical key (its lower-case character) is down; JUCE's answer unless
        replaced (tests do). */
    std::function<bool (juce::juce_wchar)> keyIsDown;

private:
    friend struct tuvo::test::EditorAccess;
    using VoiceUI = tuvo::ui::VoiceUI;

    void timerCallback() override;
    void setupVoiceUI (VoiceUI& card, const juce::String& title, const juce::String& intervalId, const juce::String& muteId);
    void setupGainKnob (juce::Slider& slider, juce::Label& label, const juce::String& text,
                        const juce::String& parameterId, const juce::String& tooltip,
                        std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>& attachment);
    void configureButton (juce::TextButton& button, tuvo::ButtonStyle style, const juce::String& tooltip, std::function<void()> onClick);
    void toggleRecording();
    /** Stops the take and says how it went: saved, or stopped by a failure. */
    void stopRecording();
    /** The app's audio device as it stands; `hosted` in a plug-in host. */
    tuvo::ui::DeviceState deviceState() const;
    void updateSpeakerWarning();
    bool tapgridControllerOverridden() const;
    void paintCardBackground (juce::Graphics& g, int index) const;
    void paintStatusBar (juce::Graphics& g) const;
    void drawChip (juce::Graphics& g, juce::Rectangle<int> area, const juce::String& title, const juce::String& value,
                   juce::Colour colour, bool active, bool pulse) const;
    void repaintMidiChip();
    bool anyPanelOpen() const noexcept;
    void closeConfirmPrompt();
    /** Runs an action on the message thread once the current event is over, if the
        editor still exists then. */
    void afterThisEvent (std::function<void()> action);
    bool isStandalone() const noexcept { return environment.standalone; }

    ChordwellPluginAudioProcessor& chordwellProcessor; // (the base class holds it as a plain AudioProcessor)
    const tuvo::ui::EditorEnvironment environment;
    tuvo::TuvoLookAndFeel lookAndFeel;
    juce::TooltipWindow tooltipWindow { this, 600 };
    juce::Image logo;

    juce::Label brandLabel, titleLabel, subtitleLabel;
    juce::TextButton setupGuidesButton { "Setup guides" };
    juce::TextButton recButton;
    const juce::String subtitleText;

    tuvo::ui::Overlay<tuvo::ui::AudioMidiPanel> audioMidiPanel { *this };
    int speakerCheckTicks = 0;
    bool speakersDetected = false;

    tuvo::ui::StatusSnapshot status;
    int midiActivityTicks = 0, midiPulseTicks = 0, silentTicks = 0;
    std::array<int, 3> lastMidiSeen { -2, -2, -2 }; // controller, channel, value

    juce::TextButton setupButton { "Setup" };
    tuvo::ui::Overlay<tuvo::ui::OnboardingPanel> onboardingPanel { *this };
    bool firstRunPending = false;

    juce::String noticeText;
    int noticeTicks = 0;

    std::array<VoiceUI, tuvo::params::numVoices> voices;
    juce::Label statusLabel;
    juce::TextButton learnButton { "Learn" }, mapsButton { "Maps" }, resetButton { "Reset" }, keysButton { "Keys" };

    bool typingEnabled = false;
    int typingOctave = 4;
    tuvo::ui::typing::HeldNotes heldTypingNotes {};

    int mappedTicks = 0;
    int learnBlinkTicks = 0; // ticks since Learn was armed
    bool shownLearnArmed = false, shownBypassed = false;

    juce::Slider dryWetSlider;
    juce::Label dryWetLabel;
    tuvo::ui::LevelBar inputMeter, outputMeter;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> dryWetAttachment;
    juce::Slider inputGainSlider, outputGainSlider;
    juce::TextButton hearMeButton { "Hear me" };
    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> hearMeAttachment;
    juce::Label inputGainLabel, outputGainLabel;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputGainAttachment, outputGainAttachment;
    juce::Label versionLabel;
    juce::TextButton updateButton { "Update available" };
    juce::TextButton updateCheckButton;
    tuvo::ui::Overlay<MappingsPanel> mappingsPanel { *this };
    int lastLearnRevision = 0;
    std::unique_ptr<tuvo::ui::ConfirmPrompt> confirmPrompt;
    juce::String shownStoreProblem; // the last problem storing learned chords that was said

    // The voices' raw parameter values, looked up once.
    std::array<std::atomic<float>*, tuvo::params::numVoices> intervalValues {}, muteValues {};

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ChordwellPluginAudioProcessorEditor)
};
