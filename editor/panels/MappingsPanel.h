#pragma once

#include "engine/learn/MidiLearnEngine.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace tuvo::ui
{
/*  The learned mappings, one line per trigger with its chord. The editor opens it with
    "Maps" and refreshes it when the list changes. Message thread.
*/
class MappingsPanel final : public juce::Component
{
public:
    explicit MappingsPanel (MidiLearnEngine& engine);

    /** Reads the mapping list again. */
    void refresh();

    void paint (juce::Graphics&) override;

private:
    MidiLearnEngine& learnEngine;
    juce::StringArray lines;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MappingsPanel)
};
} // namespace tuvo::ui
