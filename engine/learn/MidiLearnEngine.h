#pragma once

#include "Mapping.h"
#include "MappingFormat.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

namespace tuvo
{
namespace mappings
{
struct Change;
}

/*  MIDI learn: a list of mappings from a trigger (a note-on or a control change on one
    channel) to a chord snapshot of the four voices.

    The audio thread asks handleTrigger() and findMapping() for every counted MIDI
    message; the message thread (or a host's state thread) reads, deletes, clears and
    (de)serialises the list. The audio thread never waits for the other side: it looks
    chords up in a table of one atomic word per trigger (the first mapping of each), and
    a chord it learns goes into a second such table and a wait-free queue, from which the
    other side takes it into the list the next time it looks. The list itself, in
    learning order, is guarded by a mutex that only the other threads take. Arming and
    the revision counter are lock-free atomics.

    The engine also remembers which triggers this instance changed itself (learned,
    deleted or cleared) since they were last taken, so that only those changes are
    written to the shared mapping file, and changes made elsewhere can be brought in
    without losing a chord learned meanwhile.
*/
class MidiLearnEngine final
{
public:
    using Trigger = tuvo::Trigger;
    using Snapshot = tuvo::Snapshot;
    using Mapping = tuvo::Mapping;
    using TriggerSet = tuvo::TriggerSet;
    using LoadReport = mappings::LoadReport;

    /** The engine's answer to a trigger. */
    struct HandleResult
    {
        bool learned = false;
        bool recall = false;
        bool liveControl = false;
        Snapshot snapshot;
    };

    /** Room kept in the list beyond its mappings: learning appends only triggers not yet
        in the list, and there are no more triggers than this (two kinds, 16 channels,
        128 numbers), so learning on the audio thread never reallocates. */
    static constexpr size_t reservedMappings = numTriggers;

    MidiLearnEngine();
    MidiLearnEngine (const MidiLearnEngine&) = delete;
    MidiLearnEngine& operator= (const MidiLearnEngine&) = delete;

    //==============================================================================
    /** Learns the trigger with the current chord when armed (disarming; replaces an
        existing mapping of the trigger), otherwise looks it up for a recall.
        Audio thread. */
    HandleResult handleTrigger (const Trigger& trigger, const Snapshot& current) noexcept;

    /** The snapshot of the first mapping with the trigger, if any. Audio thread. */
    std::optional<Snapshot> findMapping (const Trigger& trigger) const noexcept;

    //==============================================================================
    /** Learning armed. Any thread. */
    bool isArmed() const noexcept { return armed.load(); }
    /** The Learn button: arms, or disarms when armed. Message thread. */
    void toggleArmed() noexcept;
    /** Arms or disarms. Message thread. */
    void setArmed (bool shouldBeArmed) noexcept { armed.store (shouldBeArmed); }

    /** A copy of the list, in learning order. Any thread but the audio thread. */
    std::vector<Mapping> getMappings() const;
    /** Copies the list into `list`. Any thread but the audio thread. */
    void copyMappings (std::vector<Mapping>& list) const;
    /** Whether a mapping is triggered by a control change with a controller number in
        first..last, read from the lookup tables without a lock. Any thread. */
    bool hasControlChangeTrigger (int firstController, int lastController) const noexcept;
    /** Counts every change of the list (learn, delete, clear, load). Any thread. */
    int getRevision() const noexcept { return revision.load(); }

    /** Erases the first mapping with the trigger; counts a revision either way.
        Any thread but the audio thread. */
    void removeMapping (const Trigger& trigger);
    /** Erases every mapping and disarms. Any thread but the audio thread. */
    void clearAll();

    //==============================================================================
    /** Whether this instance changed a trigger (learned, deleted, cleared) since its
        changes were last taken. Any thread. */
    bool hasOwnChanges() const noexcept { return ownChangesPending.load(); }
    /** Copies the list into `list` and hands over the triggers this instance changed
        since the last call, forgetting them, both at one moment. Any thread but the audio thread. */
    TriggerSet takeOwnChanges (std::vector<Mapping>& list);
    /** Gives back changes that could not be stored, to be taken again. Any thread but the audio thread. */
    void restoreOwnChanges (const TriggerSet& triggers);
    /** Brings in changes made elsewhere (in the shared file): they count as a change of
        the list, not as this instance's own. A trigger learned meanwhile on the audio
        thread is never lost. Returns whether the list changed. Any thread but the audio thread. */
    bool applyChanges (const std::vector<mappings::Change>& changes);

    //==============================================================================
    /** The text form: "TUVOMAP v1", then one line per mapping. Any thread but the audio thread. */
    std::string serialize() const;
    /** Replaces the list with the mappings of a text form; returns how many it holds.
        The replaced list's changes that were not yet taken are forgotten: the new list
        is nobody's change. Text that is empty or lacks the header changes nothing and
        returns 0 (see mappings::parse()). Any thread but the audio thread. */
    int deserialize (const std::string& text, LoadReport* report = nullptr);
    /** Replaces the list, as deserialize() does; returns how many it holds. Any thread but the audio thread. */
    int load (std::vector<Mapping> list);

private:
    /** Takes the chords the audio thread learned into the list, in the order learned,
        and into the lookup table. Call with listLock held. */
    void takeInLearned() const;
    /** Writes a trigger's entry of the lookup table from the list. Call with listLock held. */
    void updateLookup (std::size_t index) noexcept;
    /** Writes every entry of the lookup table from the list. Call with listLock held. */
    void rebuildLookup() noexcept;

    // The list and the changes of its own, guarded by listLock. Every reader first takes
    // in what the audio thread learned, so they change under const methods too.
    mutable std::vector<Mapping> mappings;
    mutable TriggerSet ownChanges;
    mutable std::mutex listLock; // never taken on the audio thread

    // Per trigger (triggerIndex), a packed snapshot or 0: the first mapping in the list
    // (written under listLock), and a chord learned on the audio thread not yet taken in.
    mutable std::array<std::atomic<std::uint32_t>, reservedMappings> lookup, learned;
    // The order chords were learned in (trigger indices), from the audio thread to the
    // other side. At most one learn per arming, so it does not fill up; a learn that
    // found it full is still heard (from `learned`) but never listed.
    std::array<std::uint16_t, reservedMappings> learnedOrder {};
    std::atomic<std::size_t> learnedWritten { 0 };      // counts the audio thread's hand-overs
    mutable std::atomic<std::size_t> learnedRead { 0 }; // and those taken in (under listLock)

    std::atomic<bool> ownChangesPending { false };
    std::atomic<bool> armed { false };
    std::atomic<int> revision { 0 };
};

static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free
               && std::atomic<std::uint32_t>::is_always_lock_free
               && std::atomic<std::size_t>::is_always_lock_free);
} // namespace tuvo
