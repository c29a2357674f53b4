#pragma once

#include "editor/PluginEditor.h"

#include <memory>
#include <vector>

/*  The learned mappings, reviewed and undone: one row per mapping of the learn engine
    (its trigger, the chord it recalls, a delete button), with "Delete all" (which asks
    first) and Close in the header. Mappings on CC 11 to 14 are marked amber, because they take
    that controller from the voice it steers. The panel keeps no list of its own: each
    refresh copies the engine's. Message thread.
*/
class ChordwellPluginAudioProcessorEditor::MappingsPanel final : public juce::Component
{
public:
    explicit MappingsPanel (ChordwellPluginAudioProcessorEditor& owner);
    ~MappingsPanel() override;

    /** Builds the rows again from the learn engine's list. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One learned mapping: trigger, chord, delete button. */
    class Row;

private:
    friend struct tuvo::test::EditorAccess;

    /** Removes the first mapping with this trigger, writes the shared file, and
        refreshes once the click that asked for it is over. */
    void deleteMapping (const tuvo::MidiLearnEngine::Trigger& trigger);

    ChordwellPluginAudioProcessorEditor& editor;
    juce::TextButton closeButton { "Close" };
    juce::TextButton resetButton { "Delete all" };
    juce::Viewport viewport;
    juce::Component content;
    std::vector<std::unique_ptr<Row>> rows;
    bool anyOverride = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingsPanel)
};

class ChordwellPluginAudioProcessorEditor::MappingsPanel::Row final : public juce::Component
{
public:
    Row (MappingsPanel& panel, const tuvo::MidiLearnEngine::Mapping& mapping);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    friend struct tuvo::test::EditorAccess;

    MappingsPanel& panel;
    const tuvo::MidiLearnEngine::Mapping mapping;
    juce::TextButton deleteButton { "X" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
