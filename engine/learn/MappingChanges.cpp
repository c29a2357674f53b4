/*
 * Works out the chord changes between two lists of learned mappings, or for a set of triggers, and
 * applies one change to a list. Each change pairs a trigger with a chord, or with no chord to mean
 * the trigger's mapping goes. In every function only a trigger's first mapping in a list counts.
 * Replaying changesBetween(before, after) through apply() on `before` makes each trigger's first
 * chord match `after`.
 */
#include "MappingChanges.h"

#include <algorithm>

namespace tuvo::mappings
{
namespace
{
using TriggerSet = MidiLearnEngine::TriggerSet;

std::size_t indexOf (const Trigger& t) noexcept
{
    return triggerIndex (t);
}

TriggerSet triggersOf (const std::vector<Mapping>& list)
{
    TriggerSet set;
    for (const auto& m : list)
        set.set (indexOf (m.trigger));
    return set;
}
} // namespace

std::optional<Snapshot> chordOf (const std::vector<Mapping>& list, const Trigger& trigger)
{
    const auto found = std::find_if (list.begin(), list.end(), [&] (const Mapping& m) { return m.trigger == trigger; });
    return found != list.end() ? std::optional<Snapshot> (found->snapshot) : std::nullopt;
}

// Changed or new chords come first, in the order of `after`, then one removal per deleted trigger,
// in the order of `before`. Example: before {A:x, B:y}, after {B:z, C:w} gives B:z, C:w, then A
// removed.
std::vector<Change> changesBetween (const std::vector<Mapping>& before, const std::vector<Mapping>& after)
{
    // The first chord of each trigger in `before`, looked up by the trigger's index.
    std::vector<std::optional<Snapshot>> chordsBefore (MidiLearnEngine::reservedMappings);
    for (const auto& m : before)
        if (! chordsBefore[indexOf (m.trigger)].has_value())
            chordsBefore[indexOf (m.trigger)] = m.snapshot;

    std::vector<Change> changes;
    TriggerSet seen;

    for (const auto& m : after)
    {
        if (seen.test (indexOf (m.trigger)))
            continue; // a later duplicate: only the first counts

        seen.set (indexOf (m.trigger));

        if (! (chordsBefore[indexOf (m.trigger)] == m.snapshot))
            changes.push_back ({ m.trigger, m.snapshot });
    }

    // Triggers in `before` that no mapping in `after` names.
    TriggerSet deleted = triggersOf (before) & ~seen;

    for (const auto& m : before)
    {
        if (deleted.test (indexOf (m.trigger)))
        {
            deleted.reset (indexOf (m.trigger));
            changes.push_back ({ m.trigger, std::nullopt });
        }
    }

    return changes;
}

// Triggers found in `list` give their first chord, in list order; the rest give removals, in
// triggerIndex() order.
std::vector<Change> changesOf (const std::vector<Mapping>& list, const TriggerSet& triggers)
{
    std::vector<Change> changes;
    TriggerSet left = triggers;

    for (const auto& m : list)
    {
        if (left.test (indexOf (m.trigger)))
        {
            left.reset (indexOf (m.trigger));
            changes.push_back ({ m.trigger, m.snapshot });
        }
    }

    for (std::size_t i = 0; i < left.size(); ++i)
        if (left.test (i))
            changes.push_back ({ triggerAt (i), std::nullopt });

    return changes;
}

// A removal erases every mapping of the trigger. A chord replaces only the first match's chord, or
// is appended. Returns whether the list changed.
bool apply (std::vector<Mapping>& list, const Change& change)
{
    const auto matches = [&] (const Mapping& m) { return m.trigger == change.trigger; };

    if (! change.snapshot.has_value())
    {
        const auto oldSize = list.size();
        list.erase (std::remove_if (list.begin(), list.end(), matches), list.end());
        return list.size() != oldSize;
    }

    const auto found = std::find_if (list.begin(), list.end(), matches);

    if (found == list.end())
    {
        list.push_back ({ change.trigger, *change.snapshot });
        return true;
    }

    if (found->snapshot == *change.snapshot)
        return false;

    found->snapshot = *change.snapshot;
    return true;
}
} // namespace tuvo::mappings
