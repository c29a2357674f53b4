#pragma once

#include "engine/learn/MidiLearnEngine.h"

#include <juce_core/juce_core.h>

#include <vector>

namespace tuvo::test
{
/** The notes of a mapping list, in its order, with voice A's interval: "60:4 62:7". */
inline juce::String notesOf (const std::vector<MidiLearnEngine::Mapping>& mappings)
{
    juce::StringArray parts;
    for (const auto& m : mappings)
        parts.add (juce::String (m.trigger.number) + ":" + juce::String (m.snapshot.intervals[0]));
    return parts.joinIntoString (" ");
}

/** The same of the list a mapping file holds, or "(not a list)". */
inline juce::String fileNotes (const juce::File& file)
{
    const auto list = mappings::parse (file.loadFileAsString().toStdString());
    return list.has_value() ? notesOf (*list) : juce::String ("(not a list)");
}
} // namespace tuvo::test
