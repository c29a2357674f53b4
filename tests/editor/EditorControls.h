/*
 * Finds the editor's controls by walking the component tree and matching component IDs, the way an
 * outside tool would, instead of reading members. findById searches depth first. find follows a
 * slash-separated path, with each step searched under the previous match, then checks the type
 * with dynamic_cast. control turns a miss into a runtime_error, so the test fails at the lookup.
 * EditorControls builds every accessor on these helpers plus a few public getters, so the tests
 * depend on the ID layout, and a panel counts as open while a component with its ID is in the
 * tree.
 */
#pragma once

#include "editor/PluginEditor.h"
#include "editor/panels/MappingsPanel.h"

#include <array>
#include <stdexcept>
#include <vector>

namespace tuvo::test
{
/** The first component under `root` (itself excluded, depth first) with this ID. */
inline juce::Component* findById (juce::Component& root, const juce::String& id)
{
    // Depth first: a child's whole subtree is searched before its next sibling, so when IDs
    // repeat, the first one in child order wins.
    for (auto* child : root.getChildren())
    {
        if (child->getComponentID() == id)
            return child;
        if (auto* found = findById (*child, id))
            return found;
    }
    // Null when nothing under root has the ID, which is also the result for a root with no
    // children.
    return nullptr;
}

/** The component at a path of IDs ("card-B/knob": "knob" somewhere under "card-B"), of
    type T; null when there is none. */
template <typename T>
T* find (juce::Component& root, const juce::String& path)
{
    juce::Component* at = &root;
    // Splitting on '/' turns "card-B/knob" into "card-B" then "knob". Each ID is searched for
    // under the previous match, so a later ID may sit at any depth below it, not only as a direct
    // child.
    for (const auto& id : juce::StringArray::fromTokens (path, "/", {}))
        if (at = findById (*at, id); at == nullptr)
            return nullptr;
    // dynamic_cast gives null when the component found is not a T, so a wrong type reads the same
    // as a missing control.
    return dynamic_cast<T*> (at);
}

/** The same, failing the test (by an exception) when it is missing or of another type. */
template <typename T>
T& control (juce::Component& root, const juce::String& path)
{
    if (auto* found = find<T> (root, path))
        return *found;
    // GoogleTest catches an exception thrown from a test body and records the test as failed, with
    // this message naming the path.
    throw std::runtime_error (("no control " + path).toStdString());
}

/** Where a component lies in the window's coordinates. */
inline juce::Rectangle<int> inWindow (juce::Component& window, juce::Component& c)
{
    // getLocalArea converts c's own bounds from c's space into window's space through any number
    // of parents, so expected rectangles are written against the editor's top-left corner.
    return window.getLocalArea (&c, c.getLocalBounds());
}

/** The editor's controls and panels, found by component ID as a tool would find them,
    and the little state it shows to tests. */
struct EditorControls
{
    using Editor = ChordwellPluginAudioProcessorEditor;
    using Button = juce::TextButton;

    // Calls the editor's public tick, the step its timer would take, so every tick a test wants
    // must be asked for.
    static void tick (Editor& e, int times = 1)
    {
        for (int i = 0; i < times; ++i)
            e.tick();
    }

    /** What chip i (0 MIDI, 1 audio, 2 harmony) says. */
    static juce::String chipText (Editor& e, int i)
    {
        // The three IDs are built in place and indexed, so i must be 0, 1 or 2; chipText (e, 1),
        // for example, looks up "audioChip". getShown().value is the text the chip currently
        // displays.
        return control<tuvo::ui::StatusChip> (e, std::array { "midiChip", "audioChip", "harmonyChip" }[(size_t) i]).getShown().value;
    }
    static Button& recButton (Editor& e) { return control<Button> (e, "rec"); }
    static Button& setupButton (Editor& e) { return control<Button> (e, "setup"); }
    static Button& setupGuidesButton (Editor& e) { return control<Button> (e, "setupGuides"); }
    // These paths name a container first: the learn, maps, reset and keys buttons are looked for
    // only under the component with ID statusBar.
    static Button& learnButton (Editor& e) { return control<Button> (e, "statusBar/learn"); }
    static Button& mapsButton (Editor& e) { return control<Button> (e, "statusBar/maps"); }
    static Button& resetButton (Editor& e) { return control<Button> (e, "statusBar/reset"); }
    static Button& keysButton (Editor& e) { return control<Button> (e, "statusBar/keys"); }
    static Button& hearMeButton (Editor& e) { return control<Button> (e, "mixRow/hearMe"); }
    static Button& updateButton (Editor& e) { return control<Button> (e, "footer/update"); }
    static Button& updateCheckButton (Editor& e) { return control<Button> (e, "footer/updateCheck"); }
    static juce::Label& brandLabel (Editor& e) { return control<juce::Label> (e, "brand"); }
    static juce::Label& titleLabel (Editor& e) { return control<juce::Label> (e, "title"); }
    static juce::Label& subtitleLabel (Editor& e) { return control<juce::Label> (e, "subtitle"); }
    static juce::Label& statusLabel (Editor& e) { return control<juce::Label> (e, "statusBar/status"); }
    static juce::Label& dryWetLabel (Editor& e) { return control<juce::Label> (e, "mixRow/dryWetLabel"); }
    static juce::Label& versionLabel (Editor& e) { return control<juce::Label> (e, "footer/version"); }
    static juce::Label& inputGainLabel (Editor& e) { return control<juce::Label> (e, "mixRow/inputGainLabel"); }
    static juce::Label& outputGainLabel (Editor& e) { return control<juce::Label> (e, "mixRow/outputGainLabel"); }
    static juce::Slider& dryWetSlider (Editor& e) { return control<juce::Slider> (e, "mixRow/dryWet"); }
    static juce::Slider& inputGainSlider (Editor& e) { return control<juce::Slider> (e, "mixRow/inputGain"); }
    static juce::Slider& outputGainSlider (Editor& e) { return control<juce::Slider> (e, "mixRow/outputGain"); }
    static tuvo::ui::LevelBar& inputMeter (Editor& e) { return control<tuvo::ui::LevelBar> (e, "mixRow/inputMeter"); }
    static tuvo::ui::LevelBar& outputMeter (Editor& e) { return control<tuvo::ui::LevelBar> (e, "mixRow/outputMeter"); }

    // The voice cards (0 for A .. 3 for D) and their parts.
    static juce::String cardId (int i) { return "card-" + juce::String::charToString ((juce::juce_wchar) ('A' + i)); }
    // cardId offsets the character 'A' by i, giving "card-A" for 0 up to "card-D" for 3.
    static tuvo::ui::VoiceCard& card (Editor& e, int i) { return control<tuvo::ui::VoiceCard> (e, cardId (i)); }
    // The card-part accessors search only under the card passed in, so every card can have its own
    // "knob" or "mute" without the lookups clashing.
    static juce::Label& cardName (juce::Component& card) { return control<juce::Label> (card, "name"); }
    static juce::Slider& cardKnob (juce::Component& card) { return control<juce::Slider> (card, "knob"); }
    static juce::Label& cardInterval (juce::Component& card) { return control<juce::Label> (card, "interval"); }
    static juce::Label& cardIntervalName (juce::Component& card) { return control<juce::Label> (card, "intervalName"); }
    static juce::ToggleButton& cardMute (juce::Component& card) { return control<juce::ToggleButton> (card, "mute"); }
    static tuvo::ui::LevelBar& cardMeter (juce::Component& card) { return control<tuvo::ui::LevelBar> (card, "meter"); }

    // These go through the editor's public getters rather than the component tree.
    static const tuvo::ui::StatusSnapshot& status (Editor& e) { return e.getStatusSnapshot(); }
    static int typingOctave (Editor& e) { return e.getTypingOctave(); }
    static bool typingEnabled (Editor& e) { return e.isTyping(); }
    // The notice countdown is read from the status bar component, not from the editor.
    static int noticeTicks (Editor& e) { return control<tuvo::ui::StatusBar> (e, "statusBar").getNoticeTicksLeft(); }

    // Open means a component with the panel's ID is somewhere in the tree. Tests therefore pump
    // messages after closing a panel and before asserting that it has gone.
    static bool mappingsPanelOpen (Editor& e) { return find<juce::Component> (e, "mappingsPanel") != nullptr; }
    static bool onboardingPanelOpen (Editor& e) { return find<juce::Component> (e, "onboardingPanel") != nullptr; }
    static bool audioMidiPanelOpen (Editor& e) { return find<juce::Component> (e, "audioMidiPanel") != nullptr; }
    static juce::Component* mappingsPanel (Editor& e) { return find<juce::Component> (e, "mappingsPanel"); }
    // find rather than control, so the accessor gives null instead of throwing when no prompt is
    // up.
    static tuvo::ui::ConfirmPrompt* confirmPrompt (Editor& e) { return find<tuvo::ui::ConfirmPrompt> (e, "confirmPrompt"); }
    static juce::TooltipWindow& tooltipWindow (Editor& e) { return control<juce::TooltipWindow> (e, "tooltips"); }

    // triggerClick posts the click, so the rec button's handler runs only after the message loop
    // is pumped.
    static void clickRec (Editor& e) { recButton (e).triggerClick(); }

    // The mappings panel.
    using MappingsPanel = tuvo::ui::MappingsPanel;
    // Null while the panel is not in the tree, or when the component with that ID is not a
    // MappingsPanel.
    static MappingsPanel* mappings (Editor& e) { return find<MappingsPanel> (e, "mappingsPanel"); }
    /** The rows that exist: those in view, in list order. */
    static std::vector<MappingsPanel::Row*> rows (MappingsPanel& p)
    {
        std::vector<MappingsPanel::Row*> all;
        // A row scrolled out of view has no component, so it is left out rather than appearing as
        // null.
        for (int i = 0; i < p.getNumRows(); ++i)
            if (auto* row = dynamic_cast<MappingsPanel::Row*> (list (p).getComponentForRowNumber (i)))
                all.push_back (row);
        return all;
    }
    static juce::ListBox& list (MappingsPanel& p) { return control<juce::ListBox> (p, "list"); }
    // Counts every row the model has, so it can exceed rows (p).size() when the list is scrolled.
    static int listedCount (MappingsPanel& p) { return p.getNumRows(); }
    static const tuvo::MidiLearnEngine::Mapping& mapping (MappingsPanel::Row& r) { return r.getMapping(); }
    static Button& deleteButton (MappingsPanel::Row& r) { return control<Button> (r, "delete"); }
    static bool anyOverride (MappingsPanel& p) { return p.showsOverride(); }
    // The ListBox owns its viewport, so the dereference refers to that object.
    static juce::Viewport& viewport (MappingsPanel& p) { return *list (p).getViewport(); }
    static Button& closeButton (MappingsPanel& p) { return control<Button> (p, "close"); }
    // The panel's reset button is found by the ID deleteAll.
    static Button& resetButton (MappingsPanel& p) { return control<Button> (p, "deleteAll"); }

    // The audio/MIDI panel.
    using AudioMidiPanel = tuvo::ui::AudioMidiPanel;
    static AudioMidiPanel* audioMidi (Editor& e) { return find<AudioMidiPanel> (e, "audioMidiPanel"); }
    static juce::ComboBox& inputDeviceBox (AudioMidiPanel& p) { return control<juce::ComboBox> (p, "inputDevice"); }
    static juce::ComboBox& inputChannelBox (AudioMidiPanel& p) { return control<juce::ComboBox> (p, "inputChannel"); }
    static juce::ComboBox& outputDeviceBox (AudioMidiPanel& p) { return control<juce::ComboBox> (p, "outputDevice"); }
    static juce::ComboBox& outputChannelBox (AudioMidiPanel& p) { return control<juce::ComboBox> (p, "outputChannel"); }
    static juce::ComboBox& bufferSizeBox (AudioMidiPanel& p) { return control<juce::ComboBox> (p, "bufferSize"); }
    static Button& doneButton (AudioMidiPanel& p) { return control<Button> (p, "done"); }
    /** The MIDI inputs' switches, in list order. */
    static juce::Array<juce::ToggleButton*> midiToggles (AudioMidiPanel& p)
    {
        juce::Array<juce::ToggleButton*> toggles;
        // The switches are numbered midi-0, midi-1 and so on under midiInputs. The loop ends at
        // the first missing number, so a gap in the numbering hides every switch after it.
        for (int i = 0;; ++i)
        {
            auto* toggle = find<juce::ToggleButton> (p, "midiInputs/midi-" + juce::String (i));
            if (toggle == nullptr)
                return toggles;
            toggles.add (toggle);
        }
    }
    // Calls lookForMidiInputs directly, so a test chooses when it runs.
    static void midiTick (AudioMidiPanel& p) { p.lookForMidiInputs(); }
    static const std::vector<AudioMidiPanel::RowLabel>& rowLabels (AudioMidiPanel& p) { return p.getRowLabels(); }

    // The onboarding panel.
    using OnboardingPanel = tuvo::ui::OnboardingPanel;
    static OnboardingPanel* onboarding (Editor& e) { return find<OnboardingPanel> (e, "onboardingPanel"); }
    // Returned by value, read through the panel's public getter.
    static tuvo::ui::Daw daw (OnboardingPanel& p) { return p.getDaw(); }
    static const juce::String& dawHint (OnboardingPanel& p) { return p.getDawHint(); }
    static Button& abletonButton (OnboardingPanel& p) { return control<Button> (p, "ableton"); }
    static Button& logicButton (OnboardingPanel& p) { return control<Button> (p, "logic"); }
    static juce::ComboBox& hostBox (OnboardingPanel& p) { return control<juce::ComboBox> (p, "host"); }
    static Button& guidesButton (OnboardingPanel& p) { return control<Button> (p, "guides"); }
    static Button& onboardingDoneButton (OnboardingPanel& p) { return control<Button> (p, "done"); }
};
} // namespace tuvo::test
