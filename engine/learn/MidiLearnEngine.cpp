#include "MidiLearnEngine.h"

#include <algorithm>
#include <cstdio>

namespace tuvo
{
namespace
{
constexpr const char* header = "TUVOMAP v1";

template <typename Value>
Value clampTo (int value, int low, int high)
{
    return (Value) std::clamp (value, low, high);
}
} // namespace

/** Holds the list's spin flag: exchange true until the previous value was false. */
class MidiLearnEngine::ScopedSpin final
{
public:
    explicit ScopedSpin (std::atomic<bool>& flagToHold) noexcept : flag (flagToHold)
    {
        while (flag.exchange (true, std::memory_order_acquire))
        {
        }
    }

    ~ScopedSpin() noexcept { flag.store (false, std::memory_order_release); }

    ScopedSpin (const ScopedSpin&) = delete;
    ScopedSpin& operator= (const ScopedSpin&) = delete;

private:
    std::atomic<bool>& flag;
};

MidiLearnEngine::MidiLearnEngine()
{
    mappings.reserve (reservedMappings);
}

MidiLearnEngine::HandleResult MidiLearnEngine::handleTrigger (const Trigger& trigger, const Snapshot& current) noexcept
{
    if (armed.exchange (false))
    {
        {
            const ScopedSpin spin (lock);
            auto existing = std::find_if (mappings.begin(), mappings.end(),
                                          [&] (const Mapping& m) { return m.trigger == trigger; });

            if (existing != mappings.end())
                existing->snapshot = current;
            else
                mappings.push_back ({ trigger, current });
        }

        ++revision;
        return { true, false, false, {} };
    }

    if (const auto snapshot = findMapping (trigger))
        return { false, true, false, *snapshot };

    return { false, false, true, {} };
}

std::optional<MidiLearnEngine::Snapshot> MidiLearnEngine::findMapping (const Trigger& trigger) const noexcept
{
    const ScopedSpin spin (lock);

    for (const auto& mapping : mappings)
        if (mapping.trigger == trigger)
            return mapping.snapshot;

    return std::nullopt;
}

void MidiLearnEngine::toggleArmed() noexcept
{
    // Only the message thread arms; the audio thread only ever disarms.
    armed.store (! armed.load());
}

std::vector<MidiLearnEngine::Mapping> MidiLearnEngine::getMappings() const
{
    const ScopedSpin spin (lock);
    return mappings;
}

void MidiLearnEngine::removeMapping (const Trigger& trigger)
{
    {
        const ScopedSpin spin (lock);
        auto found = std::find_if (mappings.begin(), mappings.end(),
                                   [&] (const Mapping& m) { return m.trigger == trigger; });

        if (found != mappings.end())
            mappings.erase (found);
    }

    ++revision;
}

void MidiLearnEngine::clearAll()
{
    {
        const ScopedSpin spin (lock);
        mappings.clear();
    }

    armed.store (false);
    ++revision;
}

std::string MidiLearnEngine::serialize() const
{
    std::string text = std::string (header) + "\n";
    const auto list = getMappings();

    for (const auto& m : list)
    {
        char line[128];
        std::snprintf (line, sizeof (line), "%s %d %d %d %d %d %d %d %d %d %d\n",
                       m.trigger.kind == Trigger::note ? "note" : "cc",
                       m.trigger.channel, m.trigger.number,
                       m.snapshot.intervals[0], m.snapshot.intervals[1], m.snapshot.intervals[2], m.snapshot.intervals[3],
                       m.snapshot.mutes[0] ? 1 : 0, m.snapshot.mutes[1] ? 1 : 0,
                       m.snapshot.mutes[2] ? 1 : 0, m.snapshot.mutes[3] ? 1 : 0);
        text += line;
    }

    return text;
}

int MidiLearnEngine::deserialize (const std::string& text)
{
    if (text.empty() || text.compare (0, std::char_traits<char>::length (header), header) != 0)
        return 0;

    std::vector<Mapping> loaded;
    auto lineStart = text.find ('\n');

    while (lineStart != std::string::npos)
    {
        const auto begin = lineStart + 1;
        const auto end = text.find ('\n', begin);
        const auto line = text.substr (begin, end == std::string::npos ? std::string::npos : end - begin);
        lineStart = end;

        char kind[8] = {};
        int f[10] = {};

        if (std::sscanf (line.c_str(), "%7s %d %d %d %d %d %d %d %d %d %d", kind,
                         &f[0], &f[1], &f[2], &f[3], &f[4], &f[5], &f[6], &f[7], &f[8], &f[9]) != 11)
            continue;

        Mapping m;
        m.trigger.kind = std::string (kind) == "note" ? Trigger::note : Trigger::controlChange;
        m.trigger.channel = clampTo<std::uint8_t> (f[0], 1, 16);
        m.trigger.number = clampTo<std::uint8_t> (f[1], 0, 127);

        for (size_t v = 0; v < 4; ++v)
        {
            m.snapshot.intervals[v] = clampTo<std::int8_t> (f[2 + v], -24, 24);
            m.snapshot.mutes[v] = f[6 + v] != 0;
        }

        loaded.push_back (m);
    }

    // Keep room for learning on the audio thread after the swap.
    loaded.reserve (std::max (reservedMappings, loaded.size() * 2));
    const int count = (int) loaded.size();

    {
        const ScopedSpin spin (lock);
        mappings.swap (loaded);
    }

    ++revision;
    return count;
}

juce::String MidiLearnEngine::describeTrigger (const Trigger& trigger)
{
    static constexpr const char* noteNames[] = { "C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B" };
    char text[32];

    if (trigger.kind == Trigger::note)
        std::snprintf (text, sizeof (text), "Ch %d  %s%d", trigger.channel, noteNames[trigger.number % 12],
                       trigger.number / 12 - 1);
    else
        std::snprintf (text, sizeof (text), "Ch %d  CC %d", trigger.channel, trigger.number);

    return text;
}
} // namespace tuvo
