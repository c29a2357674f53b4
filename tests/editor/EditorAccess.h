/*
 * Gives tests direct reach into the editor's own members: its controls, panel holders, typing
 * state, notice counter and timer callback. Each accessor returns a reference or pointer into the
 * editor or panel passed in, so it stays usable only while that object lives. tick drives the
 * editor's periodic work by calling the timer callback directly, so a test decides exactly when
 * that work happens. The panel accessors go through each panel holder's isOpen, get and closeNow
 * rather than searching the component tree.
 */
#pragma once

#include "editor/PluginEditor.h"
#include "editor/panels/MappingsPanel.h"

#include <vector>

namespace tuvo::test
{
/** The editor's inner state, for tests: its controls, counters and the tick. */
struct EditorAccess
{
    using Editor = ChordwellPluginAudioProcessorEditor;

    // Each pass is one timer callback. Several passes run back to back with no message pumping
    // between them.
    static void tick (Editor& e, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            e.timerCallback();
    }

    static juce::TextButton& recButton (Editor& e) { return e.recButton; }
    static juce::TextButton& setupButton (Editor& e) { return e.setupButton; }
    static juce::TextButton& setupGuidesButton (Editor& e) { return e.setupGuidesButton; }
    static juce::TextButton& learnButton (Editor& e) { return e.learnButton; }
    static juce::TextButton& mapsButton (Editor& e) { return e.mapsButton; }
    static juce::TextButton& resetButton (Editor& e) { return e.resetButton; }
    static juce::TextButton& keysButton (Editor& e) { return e.keysButton; }
    static juce::TextButton& hearMeButton (Editor& e) { return e.hearMeButton; }
    static juce::TextButton& updateButton (Editor& e) { return e.updateButton; }
    static juce::TextButton& updateCheckButton (Editor& e) { return e.updateCheckButton; }
    static juce::Label& brandLabel (Editor& e) { return e.brandLabel; }
    static juce::Label& titleLabel (Editor& e) { return e.titleLabel; }
    static juce::Label& subtitleLabel (Editor& e) { return e.subtitleLabel; }
    static juce::Label& statusLabel (Editor& e) { return e.statusLabel; }
    static juce::Label& dryWetLabel (Editor& e) { return e.dryWetLabel; }
    static juce::Label& versionLabel (Editor& e) { return e.versionLabel; }
    static juce::Label& inputGainLabel (Editor& e) { return e.inputGainLabel; }
    static juce::Label& outputGainLabel (Editor& e) { return e.outputGainLabel; }
    static juce::Slider& dryWetSlider (Editor& e) { return e.dryWetSlider; }
    static juce::Slider& inputGainSlider (Editor& e) { return e.inputGainSlider; }
    static juce::Slider& outputGainSlider (Editor& e) { return e.outputGainSlider; }
    static tuvo::ui::LevelBar& inputMeter (Editor& e) { return e.inputMeter; }
    static tuvo::ui::LevelBar& outputMeter (Editor& e) { return e.outputMeter; }
    // The index goes straight to the voices container's subscript, which does no check, so callers
    // keep it within the cards that exist.
    static tuvo::ui::VoiceUI& card (Editor& e, int i) { return e.voices[(size_t) i]; }

    // Read-only views of counters the editor keeps between ticks; these accessors do not advance
    // them.
    static const tuvo::ui::StatusSnapshot& status (Editor& e) { return e.status; }
    static int typingOctave (Editor& e) { return e.typingOctave; }
    static bool typingEnabled (Editor& e) { return e.typingEnabled; }
    static int noticeTicks (Editor& e) { return e.noticeTicks; }
    static bool firstRunPending (Editor& e) { return e.firstRunPending; }

    // Open state comes from the holder itself, not from looking for the panel among the editor's
    // children.
    static bool mappingsPanelOpen (Editor& e) { return e.mappingsPanel.isOpen(); }
    static bool onboardingPanelOpen (Editor& e) { return e.onboardingPanel.isOpen(); }
    static bool audioMidiPanelOpen (Editor& e) { return e.audioMidiPanel.isOpen(); }
    static juce::Component* mappingsPanel (Editor& e) { return e.mappingsPanel.get(); }
    static tuvo::ui::ConfirmPrompt* confirmPrompt (Editor& e) { return e.confirmPrompt.get(); }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return e.tooltipWindow; }

    // triggerClick posts the click to the message loop, so onClick runs only once messages are
    // pumped, unlike calling onClick directly.
    static void clickRec (Editor& e) { e.recButton.triggerClick(); }

    // The mappings panel.
    using MappingsPanel = Editor::MappingsPanel;
    // Returns the holder's pointer; tests can compare it with null to see whether a panel exists.
    static MappingsPanel* mappings (Editor& e) { return e.mappingsPanel.get(); }
    /** Closes the mappings panel at once (the editor defers it to the message loop). */
    static void dropMappingsPanel (Editor& e) { e.mappingsPanel.closeNow(); }
    /** The rows that exist: those in view, in list order. */
    static std::vector<MappingsPanel::Row*> rows (MappingsPanel& p)
    {
        // getNumRows is the model's count of rows. getComponentForRowNumber returns null for a row
        // that has no component on screen, so the vector keeps only rows in view and can be
        // shorter than listedCount.
        std::vector<MappingsPanel::Row*> all;
        for (int i = 0; i < p.getNumRows(); ++i)
            if (auto* row = dynamic_cast<MappingsPanel::Row*> (p.list.getComponentForRowNumber (i)))
                all.push_back (row);
        return all;
    }
    static juce::ListBox& list (MappingsPanel& p) { return p.list; }
    // Counts the panel's listed entries, whether or not they are scrolled into view.
    static int listedCount (MappingsPanel& p) { return (int) p.listed.size(); }
    static const tuvo::MidiLearnEngine::Mapping& mapping (MappingsPanel::Row& r) { return r.mapping; }
    static juce::TextButton& deleteButton (MappingsPanel::Row& r) { return r.deleteButton; }
    static bool anyOverride (MappingsPanel& p) { return p.anyOverride; }
    // A ListBox always owns a viewport, so the dereference has an object to refer to.
    static juce::Viewport& viewport (MappingsPanel& p) { return *p.list.getViewport(); }
    static juce::TextButton& closeButton (MappingsPanel& p) { return p.closeButton; }
    static juce::TextButton& resetButton (MappingsPanel& p) { return p.resetButton; }

    // The audio/MIDI panel.
    static tuvo::ui::AudioMidiPanel* audioMidi (Editor& e) { return e.audioMidiPanel.get(); }
    static juce::ComboBox& inputDeviceBox (tuvo::ui::AudioMidiPanel& p) { return p.inputDeviceBox; }
    static juce::ComboBox& inputChannelBox (tuvo::ui::AudioMidiPanel& p) { return p.inputChannelBox; }
    static juce::ComboBox& outputDeviceBox (tuvo::ui::AudioMidiPanel& p) { return p.outputDeviceBox; }
    static juce::ComboBox& outputChannelBox (tuvo::ui::AudioMidiPanel& p) { return p.outputChannelBox; }
    static juce::ComboBox& bufferSizeBox (tuvo::ui::AudioMidiPanel& p) { return p.bufferSizeBox; }
    static juce::TextButton& doneButton (tuvo::ui::AudioMidiPanel& p) { return p.doneButton; }
    static const juce::OwnedArray<juce::ToggleButton>& midiToggles (tuvo::ui::AudioMidiPanel& p) { return p.midiToggles; }
    // Runs the panel's own timer callback once, so the test chooses when it happens instead of
    // waiting for the timer.
    static void midiTick (tuvo::ui::AudioMidiPanel& p) { p.timerCallback(); }
    static const std::vector<tuvo::ui::AudioMidiPanel::RowLabel>& rowLabels (tuvo::ui::AudioMidiPanel& p) { return p.rowLabels; }

    // The onboarding panel.
    static tuvo::ui::OnboardingPanel* onboarding (Editor& e) { return e.onboardingPanel.get(); }
    // Returned by value: a later change on the panel does not show in a copy already taken.
    static tuvo::ui::Daw daw (tuvo::ui::OnboardingPanel& p) { return p.daw; }
    static const juce::String& dawHint (tuvo::ui::OnboardingPanel& p) { return p.dawHint; }
    static juce::TextButton& abletonButton (tuvo::ui::OnboardingPanel& p) { return p.abletonButton; }
    static juce::TextButton& logicButton (tuvo::ui::OnboardingPanel& p) { return p.logicButton; }
    static juce::ComboBox& hostBox (tuvo::ui::OnboardingPanel& p) { return p.hostBox; }
    static juce::TextButton& guidesButton (tuvo::ui::OnboardingPanel& p) { return p.guidesButton; }
    static juce::TextButton& onboardingDoneButton (tuvo::ui::OnboardingPanel& p) { return p.doneButton; }
};
} // namespace tuvo::test
