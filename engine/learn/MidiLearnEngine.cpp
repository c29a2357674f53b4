#include "MidiLearnEngine.h"

#include "MappingChanges.h"

#include "MappingFormat.h"

#include <algorithm>

namespace tuvo
{
namespace
{
// A snapshot packed into one word for the audio thread's tables: six bits per interval
// (offset by 24), a bit per mute, and a bit that says an entry is there.
constexpr std::uint32_t presentBit = 1u << 31;
static_assert (voices::count == 4, "a packed snapshot, like a line of the mapping text, holds four voices");

constexpr std::uint32_t pack (const MidiLearnEngine::Snapshot& s) noexcept
{
    std::uint32_t word = presentBit;
    for (size_t v = 0; v < (size_t) voices::count; ++v)
    {
        word |= (std::uint32_t) (std::clamp ((int) s.intervals[v], -24, 24) + 24) << (6 * v);
        word |= (s.mutes[v] ? 1u : 0u) << (24 + v);
    }
    return word;
}

constexpr MidiLearnEngine::Snapshot unpack (std::uint32_t word) noexcept
{
    MidiLearnEngine::Snapshot s;
    for (size_t v = 0; v < (size_t) voices::count; ++v)
    {
        s.intervals[v] = (std::int8_t) ((int) ((word >> (6 * v)) & 63u) - 24);
        s.mutes[v] = ((word >> (24 + v)) & 1u) != 0;
    }
    return s;
}
} // namespace

MidiLearnEngine::MidiLearnEngine()
{
    mappings.reserve (reservedMappings);
    for (auto& entry : lookup)
        entry.store (0);
    for (auto& entry : learned)
        entry.store (0);
}

MidiLearnEngine::HandleResult MidiLearnEngine::handleTrigger (const Trigger& trigger, const Snapshot& current) noexcept
{
    if (armed.exchange (false))
    {
        // Heard at once (the next recall finds it), listed when the other side next
        // looks: nothing here waits for it.
        const auto index = triggerIndex (trigger);
        learned[index].store (pack (current), std::memory_order_release);

        // Handed over in the order learned; the queue cannot fill up (see learnedOrder).
        const auto written = learnedWritten.load (std::memory_order_relaxed);
        if (written - learnedRead.load (std::memory_order_acquire) < learnedOrder.size())
        {
            learnedOrder[written % learnedOrder.size()] = (std::uint16_t) index;
            learnedWritten.store (written + 1, std::memory_order_release);
        }

        ownChangesPending.store (true);
        ++revision;
        return { true, false, false, {} };
    }

    if (const auto snapshot = findMapping (trigger))
        return { false, true, false, *snapshot };

    return { false, false, true, {} };
}

std::optional<MidiLearnEngine::Snapshot> MidiLearnEngine::findMapping (const Trigger& trigger) const noexcept
{
    const auto index = triggerIndex (trigger);

    // A chord learned here and not yet taken into the list comes first.
    if (const auto word = learned[index].load (std::memory_order_acquire); (word & presentBit) != 0)
        return unpack (word);

    if (const auto word = lookup[index].load (std::memory_order_acquire); (word & presentBit) != 0)
        return unpack (word);

    return std::nullopt;
}

void MidiLearnEngine::toggleArmed() noexcept
{
    // Only the message thread arms; the audio thread only ever disarms.
    armed.store (! armed.load());
}

void MidiLearnEngine::takeInLearned() const
{
    const auto written = learnedWritten.load (std::memory_order_acquire);

    for (auto i = learnedRead.load (std::memory_order_relaxed); i != written; ++i)
    {
        const auto index = (size_t) learnedOrder[i % learnedOrder.size()];
        const auto word = learned[index].load (std::memory_order_acquire);
        if ((word & presentBit) == 0)
            continue; // a second learn of the same trigger was taken in with the first

        const auto trigger = triggerAt (index);
        const Mapping mapping { trigger, unpack (word) };
        auto existing = std::find_if (mappings.begin(), mappings.end(),
                                      [&] (const Mapping& m) { return m.trigger == trigger; });
        if (existing != mappings.end())
            existing->snapshot = mapping.snapshot;
        else
            mappings.push_back (mapping);

        ownChanges.set (index);
        lookup[index].store (word, std::memory_order_release);

        // Forgotten here unless the audio thread learned the trigger again meanwhile
        // (then it stays first, and its own place in the queue takes it in).
        auto expected = word;
        learned[index].compare_exchange_strong (expected, 0);
    }

    learnedRead.store (written, std::memory_order_release);
}

void MidiLearnEngine::updateLookup (std::size_t index) noexcept
{
    const auto trigger = triggerAt (index);
    const auto first = std::find_if (mappings.begin(), mappings.end(), [&] (const Mapping& m) { return m.trigger == trigger; });
    lookup[index].store (first != mappings.end() ? pack (first->snapshot) : 0u, std::memory_order_release);
}

void MidiLearnEngine::rebuildLookup() noexcept
{
    // The first mapping of each trigger, written from the end so that earlier ones win.
    std::array<std::uint32_t, reservedMappings> words {};
    for (auto m = mappings.rbegin(); m != mappings.rend(); ++m)
        words[triggerIndex (m->trigger)] = pack (m->snapshot);

    for (size_t i = 0; i < words.size(); ++i)
        lookup[i].store (words[i], std::memory_order_release);
}

std::vector<MidiLearnEngine::Mapping> MidiLearnEngine::getMappings() const
{
    std::vector<Mapping> list;
    copyMappings (list);
    return list;
}

void MidiLearnEngine::copyMappings (std::vector<Mapping>& list) const
{
    const std::scoped_lock lock (listLock);
    takeInLearned();
    list.assign (mappings.begin(), mappings.end());
}

bool MidiLearnEngine::hasControlChangeTrigger (int firstController, int lastController) const noexcept
{
    // From the audio thread's tables: no lock, nothing waits.
    for (int channel = 1; channel <= 16; ++channel)
        for (int number = std::max (firstController, 0); number <= std::min (lastController, 127); ++number)
        {
            const Trigger trigger { Trigger::controlChange, (std::uint8_t) channel, (std::uint8_t) number };
            if (findMapping (trigger).has_value())
                return true;
        }

    return false;
}

void MidiLearnEngine::removeMapping (const Trigger& trigger)
{
    {
        const std::scoped_lock lock (listLock);
        takeInLearned();

        auto found = std::find_if (mappings.begin(), mappings.end(),
                                   [&] (const Mapping& m) { return m.trigger == trigger; });

        if (found != mappings.end())
            mappings.erase (found);

        ownChanges.set (triggerIndex (trigger));
        ownChangesPending.store (true);
        updateLookup (triggerIndex (trigger));
    }

    ++revision;
}

void MidiLearnEngine::clearAll()
{
    {
        const std::scoped_lock lock (listLock);
        takeInLearned();

        for (const auto& m : mappings)
            ownChanges.set (triggerIndex (m.trigger));
        if (! mappings.empty())
            ownChangesPending.store (true);

        mappings.clear();
        rebuildLookup();
    }

    armed.store (false);
    ++revision;
}

MidiLearnEngine::TriggerSet MidiLearnEngine::takeOwnChanges (std::vector<Mapping>& list)
{
    const std::scoped_lock lock (listLock);
    takeInLearned();
    list.assign (mappings.begin(), mappings.end());

    TriggerSet taken = ownChanges;
    ownChanges.reset();
    ownChangesPending.store (false);

    // A chord learned since it was taken in is still this instance's change to come.
    if (learnedWritten.load (std::memory_order_acquire) != learnedRead.load (std::memory_order_relaxed))
        ownChangesPending.store (true);

    return taken;
}

void MidiLearnEngine::restoreOwnChanges (const TriggerSet& triggers)
{
    if (triggers.none())
        return;

    const std::scoped_lock lock (listLock);
    ownChanges |= triggers;
    ownChangesPending.store (true);
}

bool MidiLearnEngine::applyChanges (const std::vector<mappings::Change>& changes)
{
    {
        const std::scoped_lock lock (listLock);
        takeInLearned();

        // A trigger this instance changed since its changes were taken (a chord the audio
        // thread learned while the file was being read, even one not yet handed over)
        // keeps its own, later chord: that is what the next store writes.
        bool changed = false;
        for (const auto& change : changes)
        {
            const auto index = triggerIndex (change.trigger);
            if (ownChanges.test (index) || (learned[index].load (std::memory_order_acquire) & presentBit) != 0)
                continue;

            changed = mappings::apply (mappings, change) || changed;
        }

        if (! changed)
            return false;

        // The list may have reallocated: keep room for what is taken in later.
        if (mappings.capacity() < mappings.size() + reservedMappings)
            mappings.reserve (mappings.size() + reservedMappings);

        rebuildLookup();
    }

    ++revision;
    return true;
}

std::string MidiLearnEngine::serialize() const
{
    return tuvo::mappings::format (getMappings());
}

int MidiLearnEngine::deserialize (const std::string& text, LoadReport* report)
{
    auto loaded = tuvo::mappings::parse (text, report);

    if (! loaded.has_value())
        return 0;

    return load (std::move (*loaded));
}

int MidiLearnEngine::load (std::vector<Mapping> list)
{
    list.reserve (list.size() + reservedMappings);
    const int count = (int) list.size();

    {
        const std::scoped_lock lock (listLock);
        takeInLearned(); // replaced with the rest
        mappings.swap (list);
        rebuildLookup();
        ownChanges.reset();
        ownChangesPending.store (false);
    }

    ++revision;
    return count;
}
} // namespace tuvo
