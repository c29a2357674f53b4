#pragma once

#include "MidiLearnEngine.h"

#include <optional>
#include <vector>

/*  Changes of a mapping list, trigger by trigger: what differs between two lists, and
    applying such a change to a list. They let an instance bring its own changes into
    the shared mapping file, and the file's changes into its own list, without writing
    one list over the other. A list may hold a trigger more than once (a hand-edited
    file); as everywhere, only its first mapping counts.
*/
namespace tuvo::mappings
{
using Mapping = MidiLearnEngine::Mapping;
using Trigger = MidiLearnEngine::Trigger;
using Snapshot = MidiLearnEngine::Snapshot;

/** One trigger's new state: its chord, or none when it was deleted. */
struct Change
{
    Trigger trigger;
    std::optional<Snapshot> snapshot;

    bool operator== (const Change& other) const noexcept
    {
        return trigger == other.trigger && snapshot == other.snapshot;
    }
};

/** The chord of the first mapping with the trigger, if any. */
std::optional<Snapshot> chordOf (const std::vector<Mapping>& list, const Trigger& trigger);

/** What turns `before` into `after`, trigger by trigger: a chord for each trigger whose
    (first) chord is new or different, in the order of `after`, then a deletion for each
    trigger that `after` no longer has, in the order of `before`. */
std::vector<Change> changesBetween (const std::vector<Mapping>& before, const std::vector<Mapping>& after);

/** The state of each of the triggers in the list: its chord, in the order of the list,
    then a deletion for each trigger the list does not hold, in trigger order. */
std::vector<Change> changesOf (const std::vector<Mapping>& list, const MidiLearnEngine::TriggerSet& triggers);

/** Applies a change: a chord replaces the trigger's first mapping or is appended; a
    deletion removes every mapping of the trigger. Returns whether the list changed. */
bool apply (std::vector<Mapping>& list, const Change& change);
} // namespace tuvo::mappings
