#pragma once

#include "engine/Parameters.h"

#include <juce_core/juce_core.h>

#include <mutex>

#include <algorithm>
#include <array>
#include <atomic>
#include <bitset>
#include <cstdint>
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
    /** What triggers a mapping. */
    struct Trigger
    {
        enum Kind : std::uint8_t
        {
            note = 0,
            controlChange = 1
        };

        std::uint8_t kind = note;
        std::uint8_t channel = 1; // 1..16
        std::uint8_t number = 0;  // note or controller number 0..127

        bool operator== (const Trigger& other) const noexcept
        {
            return kind == other.kind && channel == other.channel && number == other.number;
        }
    };

    /** The four voices' intervals (semitones) and mutes, A..D. The default equals the
        processor's parameter defaults. */
    struct Snapshot
    {
        std::array<std::int8_t, params::numVoices> intervals { 0, 0, 0, 0 };
        std::array<bool, params::numVoices> mutes { true, true, true, true };

        bool operator== (const Snapshot& other) const noexcept
        {
            return intervals == other.intervals && mutes == other.mutes;
        }
    };

#pragma pack(push, 1)
    struct Mapping
    {
        Trigger trigger;
        Snapshot snapshot;
    };
#pragma pack(pop)

    static_assert (sizeof (Trigger) == 3 && sizeof (Snapshot) == 8 && sizeof (Mapping) == 11);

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
    static constexpr size_t reservedMappings = 2 * 16 * 128;

    /** Each trigger's own place among all of them (0 .. reservedMappings - 1). */
    static constexpr std::size_t triggerIndex (const Trigger& t) noexcept
    {
        return (t.kind == Trigger::note ? 0u : 2048u) + (std::size_t) ((std::max (t.channel, (std::uint8_t) 1) - 1) & 15) * 128u
            + (std::size_t) (t.number & 127);
    }

    /** The trigger at a place given by triggerIndex(). */
    static constexpr Trigger triggerAt (std::size_t index) noexcept
    {
        return { (std::uint8_t) (index < 2048 ? Trigger::note : Trigger::controlChange),
                 (std::uint8_t) ((index % 2048) / 128 + 1), (std::uint8_t) (index % 128) };
    }

    /** A set of triggers, one bit each by triggerIndex(). */
    using TriggerSet = std::bitset<reservedMappings>;

    MidiLearnEngine();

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
    /** Which lines of a text form were skipped as malformed (blank lines do not count). */
    struct LoadReport
    {
        int skippedLines = 0;
        int firstSkippedLine = 0; // 1-based, the header being line 1; 0 when none
    };

    /** Replaces the list with the mappings of a text form; returns how many it holds.
        The replaced list's changes that were not yet taken are forgotten: the new list
        is nobody's change. Text that is empty or lacks the header changes nothing and
        returns 0 (see parse()). Any thread but the audio thread. */
    int deserialize (const std::string& text, LoadReport* report = nullptr);
    /** Replaces the list, as deserialize() does; returns how many it holds. Any thread but the audio thread. */
    int load (std::vector<Mapping> list);

    /** The text form of a list. */
    static std::string format (const std::vector<Mapping>& list);
    /** The mappings of a text form, or nothing when the text is empty or lacks the
        header. A line that does not hold all eleven fields, or holds a NUL byte, is
        skipped; numbers beyond a field's range are clamped to it, however long. Time
        and memory grow linearly with the text. */
    static std::optional<std::vector<Mapping>> parse (const std::string& text, LoadReport* report = nullptr);

    /** "Ch 1  C4" for a note, "Ch 16  CC 11" for a control change. */
    static juce::String describeTrigger (const Trigger& trigger);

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
    mutable juce::AbstractFifo learnedQueue { (int) reservedMappings + 1 };
    std::array<std::uint16_t, reservedMappings + 1> learnedOrder {};

    std::atomic<bool> ownChangesPending { false };
    std::atomic<bool> armed { false };
    std::atomic<int> revision { 0 };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MidiLearnEngine)
};

static_assert (std::atomic<bool>::is_always_lock_free && std::atomic<int>::is_always_lock_free
               && std::atomic<std::uint32_t>::is_always_lock_free);
} // namespace tuvo
