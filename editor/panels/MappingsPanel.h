#pragma once

#include "editor/Layout.h"
#include "engine/PluginProcessor.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <vector>

namespace tuvo::ui
{
/*  The learned mappings, reviewed and undone: one row per mapping of the learn engine
    (its trigger, the chord it recalls, a delete button), with "Delete all" (which asks
    first) and Close in the header. Mappings on CC 11 to 14 are marked amber, because they
    take that controller from the voice it steers. Each refresh copies the engine's list;
    only the rows in view are components, so a list of any length opens at once.
    Message thread.
*/
class MappingsPanel final : public juce::Component,
                            private juce::ListBoxModel
{
public:
    /** The panel of this processor's learn engine; its ID is "mappingsPanel", its parts
        "close", "deleteAll" and "list" (whose rows are "row", each with "delete"). */
    explicit MappingsPanel (ChordwellPluginAudioProcessor& processor);
    ~MappingsPanel() override;

    /** Close, and "Delete all" (which the owner asks about first). */
    std::function<void()> onClose, onDeleteAll;

    /** Copies the learn engine's list again and shows it. */
    void refresh();

    void paint (juce::Graphics&) override;
    void resized() override;

    /** One learned mapping: trigger, chord, delete button. */
    class Row;

    /** How many mappings the last refresh listed. */
    int getNumRows() override { return (int) listed.size(); }
    /** Whether one of them takes one of CC 11-14 from its voice (the amber note shows). */
    bool showsOverride() const noexcept { return anyOverride; }

private:
    void paintListBoxItem (int, juce::Graphics&, int, int, bool) override {}
    juce::Component* refreshComponentForRow (int rowNumber, bool isRowSelected, juce::Component* existing) override;

    /** Removes the first mapping with this trigger, writes the shared file, and
        refreshes once the click that asked for it is over. */
    void deleteMapping (const tuvo::MidiLearnEngine::Trigger& trigger);

    ChordwellPluginAudioProcessor& processor;
    juce::TextButton closeButton { "Close" };
    juce::TextButton resetButton { "Delete all" };
    juce::ListBox list;
    std::vector<tuvo::MidiLearnEngine::Mapping> listed; // the engine's list at the last refresh
    bool anyOverride = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingsPanel)
};

class MappingsPanel::Row final : public juce::Component
{
public:
    explicit Row (MappingsPanel& panel);

    /** Shows a mapping (rows are reused as the list scrolls). */
    void show (const tuvo::MidiLearnEngine::Mapping& mapping);

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The card's width: the row less a gap before the scroll bar. */
    int cardWidth() const noexcept { return juce::jmax (0, getWidth() - layout::mappingsPart::rowGap); }

    /** The mapping shown. */
    const MidiLearnEngine::Mapping& getMapping() const noexcept { return mapping; }

private:
    MappingsPanel& panel;
    tuvo::MidiLearnEngine::Mapping mapping {};
    juce::TextButton deleteButton { "X" };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Row)
};
} // namespace tuvo::ui
