#pragma once

#include "engine/Voices.h"

#include <array>
#include <bitset>
#include <cstddef>
#include <cstdint>

/*  The values of MIDI learn: what triggers a chord, the chord itself (a snapshot of the
    four voices), a learned mapping of one to the other, and sets of triggers. Plain
    values, the same in the engine, the shared mapping file and the window.
*/
namespace tuvo
{
/** What triggers a mapping: a note-on or a control change on one channel. */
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
    std::array<std::int8_t, voices::count> intervals { 0, 0, 0, 0 };
    std::array<bool, voices::count> mutes { true, true, true, true };

    bool operator== (const Snapshot& other) const noexcept
    {
        return intervals == other.intervals && mutes == other.mutes;
    }
    bool operator!= (const Snapshot& other) const noexcept { return ! (*this == other); }
};

#pragma pack(push, 1)
/** A learned chord and the trigger that recalls it. */
struct Mapping
{
    Trigger trigger;
    Snapshot snapshot;
};
#pragma pack(pop)

static_assert (sizeof (Trigger) == 3 && sizeof (Snapshot) == 8 && sizeof (Mapping) == 11);

/** How many triggers there are: two kinds, 16 channels, 128 numbers. */
inline constexpr std::size_t numTriggers = 2 * 16 * 128;

/** Each trigger's own place among all of them (0 .. numTriggers - 1). */
constexpr std::size_t triggerIndex (const Trigger& t) noexcept
{
    return (t.kind == Trigger::note ? 0u : 2048u) + (std::size_t) (((t.channel > 1 ? t.channel : 1) - 1) & 15) * 128u
        + (std::size_t) (t.number & 127);
}

/** The trigger at a place given by triggerIndex(). */
constexpr Trigger triggerAt (std::size_t index) noexcept
{
    return { (std::uint8_t) (index < 2048 ? Trigger::note : Trigger::controlChange),
             (std::uint8_t) ((index % 2048) / 128 + 1), (std::uint8_t) (index % 128) };
}

/** A set of triggers, one bit each by triggerIndex(). */
using TriggerSet = std::bitset<numTriggers>;
} // namespace tuvo
