#pragma once

#include "editor/PluginEditor.h"

#include <memory>
#include <vector>

/*  The learned mappings, reviewed and undone: one row per mapping of the learn engine
    (its trigger, the chord it recalls, a delete button), with "Delete all" (which asks
    first) and Close in the header. Mappings on CC 11 to 14 are marked amber, because they
    take that controller from the voice it steers. Each refresh copies the engine's list;
    only the rows in view are components, so a list of any length opens at once.
    Message thread.
*/
class ChordwellPluginAudioProcessorEditor::MappingsPanel final : public juce::Component,
                                                                 private juce::ListBoxModel
{
public:
    explicit MappingsPanel (ChordwellPluginAudioProcessorEditor& owner);
    ~MappingsPanel() override;

    /** Copies the learn engine's list again and shows it. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One learned mapping: trigger, chord, delete button. */
    class Row;

    /** Rows are 32 high, 36 apart. */
    static constexpr int rowHeight = 32, rowPitch = 36;

private:
    friend struct tuvo::test::EditorAccess;

    int getNumRows() override { return (int) listed.size(); }
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;

    /** Removes the first mapping with this trigger, writes the shared file, and
        refreshes once the click that asked for it is over. */
    void deleteMapping (const tuvo::MidiLearnEngine::Trigger& trigger);

    ChordwellPluginAudioProcessorEditor& editor;
    juce::TextButton closeButton { "Close" };
    juce::TextButton resetButton { "Delete all" };
    juce::ListBox list;
    std::vector<tuvo::MidiLearnEngine::Mapping> listed; // the engine's list at the last refresh
    bool anyOverride = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingsPanel)
};

class ChordwellPluginAudioProcessorEditor::MappingsPanel::Row final : public juce::Component
{
public:
    explicit Row (MappingsPanel& panel);

    /** Shows a mapping (rows are reused as the list scrolls). */
    void show (const tuvo::MidiLearnEngine::Mapping& mapping);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The card's width: the row less a gap before the scroll bar. */
    int cardWidth() const noexcept { return juce::jmax (0, getWidth() - 6); }

private:
    friend struct tuvo::test::EditorAccess;

    MappingsPanel& panel;
    tuvo::MidiLearnEngine::Mapping mapping {};
    juce::TextButton deleteButton { "X" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
