#include "MidiLearnEngine.h"

#include "MappingChanges.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tuvo
{
namespace
{
constexpr const char* header = "TUVOMAP v1";

template <typename Value>
Value clampTo (long long value, int low, int high)
{
    return (Value) std::clamp (value, (long long) low, (long long) high);
}

/** Reads one mapping line the way "%7s %d %d %d %d %d %d %d %d %d %d" would, except
    that a number too large for any field saturates instead of overflowing, and a line
    holding a NUL byte is refused. */
class LineReader final
{
public:
    LineReader (const char* lineStart, const char* lineEnd) noexcept : pos (lineStart), end (lineEnd) {}

    /** The first field: up to seven characters that are not white space. */
    bool word (char (&out)[8]) noexcept
    {
        skipSpace();
        int length = 0;
        while (pos < end && length < 7 && ! isSpace (*pos))
            out[length++] = *pos++;
        out[length] = '\0';
        return length > 0;
    }

    /** A decimal integer with an optional sign. */
    bool number (long long& out) noexcept
    {
        skipSpace();
        const bool negative = pos < end && *pos == '-';
        if (pos < end && (*pos == '-' || *pos == '+'))
            ++pos;

        constexpr long long saturated = 1000000000000LL; // beyond every field's range
        const char* const digits = pos;
        long long value = 0;

        for (; pos < end && *pos >= '0' && *pos <= '9'; ++pos)
            value = std::min (saturated, value * 10 + (*pos - '0'));

        out = negative ? -value : value;
        return pos > digits;
    }

    static bool hasNul (const char* start, const char* stop) noexcept
    {
        return std::find (start, stop, '\0') != stop;
    }

    /** True when the line holds nothing but white space. */
    static bool isBlank (const char* start, const char* stop) noexcept
    {
        return std::all_of (start, stop, [] (char c) { return isSpace (c); });
    }

private:
    static bool isSpace (char c) noexcept
    {
        return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
    }

    void skipSpace() noexcept
    {
        while (pos < end && isSpace (*pos))
            ++pos;
    }

    const char* pos;
    const char* const end;
};

/** One mapping from a line, or nothing when the line is malformed. */
std::optional<MidiLearnEngine::Mapping> readMapping (const char* start, const char* stop) noexcept
{
    using Trigger = MidiLearnEngine::Trigger;

    if (LineReader::hasNul (start, stop))
        return std::nullopt;

    LineReader reader (start, stop);
    char kind[8];
    long long f[10];

    if (! reader.word (kind))
        return std::nullopt;

    for (auto& field : f)
        if (! reader.number (field))
            return std::nullopt;

    MidiLearnEngine::Mapping m;
    m.trigger.kind = std::strcmp (kind, "note") == 0 ? Trigger::note : Trigger::controlChange;
    m.trigger.channel = clampTo<std::uint8_t> (f[0], 1, 16);
    m.trigger.number = clampTo<std::uint8_t> (f[1], 0, 127);

    for (size_t v = 0; v < 4; ++v)
    {
        m.snapshot.intervals[v] = clampTo<std::int8_t> (f[2 + v], -24, 24);
        m.snapshot.mutes[v] = f[6 + v] != 0;
    }

    return m;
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

            markOwnChange (trigger);
            ++listVersion;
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
    std::vector<Mapping> list;
    copyMappings (list);
    return list;
}

template <typename AlsoUnderSpin>
void MidiLearnEngine::copyList (std::vector<Mapping>& list, AlsoUnderSpin&& alsoUnderSpin) const
{
    for (;;)
    {
        std::size_t needed = 0;
        {
            const ScopedSpin spin (lock);
            needed = mappings.size();

            if (needed <= list.capacity())
            {
                list.assign (mappings.begin(), mappings.end()); // within its room: no allocation
                alsoUnderSpin();
                return;
            }
        }

        // The list may grow again meanwhile: a little more room, and try again.
        list.reserve (needed + 64);
    }
}

void MidiLearnEngine::copyMappings (std::vector<Mapping>& list) const
{
    copyList (list, [] {});
}

bool MidiLearnEngine::hasControlChangeTrigger (int firstController, int lastController) const noexcept
{
    const ScopedSpin spin (lock);

    return std::any_of (mappings.begin(), mappings.end(), [&] (const Mapping& m)
    {
        return m.trigger.kind == Trigger::controlChange && m.trigger.number >= firstController
               && m.trigger.number <= lastController;
    });
}

void MidiLearnEngine::removeMapping (const Trigger& trigger)
{
    {
        const ScopedSpin spin (lock);
        auto found = std::find_if (mappings.begin(), mappings.end(),
                                   [&] (const Mapping& m) { return m.trigger == trigger; });

        if (found != mappings.end())
        {
            mappings.erase (found);
            ++listVersion;
        }

        markOwnChange (trigger);
    }

    ++revision;
}

void MidiLearnEngine::clearAll()
{
    {
        const ScopedSpin spin (lock);

        for (const auto& m : mappings)
            markOwnChange (m.trigger);

        mappings.clear();
        ++listVersion;
    }

    armed.store (false);
    ++revision;
}

void MidiLearnEngine::markOwnChange (const Trigger& trigger) noexcept
{
    ownChanges.set (triggerIndex (trigger));
    ownChangesPending.store (true);
}

MidiLearnEngine::TriggerSet MidiLearnEngine::takeOwnChanges (std::vector<Mapping>& list)
{
    TriggerSet taken;
    copyList (list, [&]
    {
        taken = ownChanges;
        ownChanges.reset();
        ownChangesPending.store (false);
    });
    return taken;
}

void MidiLearnEngine::restoreOwnChanges (const TriggerSet& triggers)
{
    if (triggers.none())
        return;

    const ScopedSpin spin (lock);
    ownChanges |= triggers;
    ownChangesPending.store (true);
}

bool MidiLearnEngine::applyChanges (const std::vector<mappings::Change>& changes)
{
    std::vector<Mapping> next;

    for (;;)
    {
        std::uint64_t versionCopied = 0;
        copyList (next, [&] { versionCopied = listVersion; });

        bool changed = false;
        for (const auto& change : changes)
            changed = mappings::apply (next, change) || changed;

        if (! changed)
            return false;

        // Room for learning on the audio thread after the swap.
        next.reserve (next.size() + reservedMappings);

        bool swapped = false;
        {
            const ScopedSpin spin (lock);

            // Swapped only when nothing (a learn on the audio thread, say) changed the
            // list since it was copied; otherwise copied again and the changes redone.
            if (listVersion == versionCopied)
            {
                mappings.swap (next);
                ++listVersion;
                swapped = true;
            }
        }

        if (swapped)
        {
            ++revision;
            return true;
        }
    }
}

std::string MidiLearnEngine::serialize() const
{
    return format (getMappings());
}

std::string MidiLearnEngine::format (const std::vector<Mapping>& list)
{
    std::string text = std::string (header) + "\n";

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

std::optional<std::vector<MidiLearnEngine::Mapping>> MidiLearnEngine::parse (const std::string& text, LoadReport* report)
{
    if (text.empty() || text.compare (0, std::char_traits<char>::length (header), header) != 0)
        return std::nullopt;

    LoadReport skipped;
    std::vector<Mapping> loaded;
    const char* const textEnd = text.data() + text.size();
    const char* lineStart = static_cast<const char*> (std::memchr (text.data(), '\n', text.size()));
    int lineNumber = 1;

    while (lineStart != nullptr)
    {
        ++lineStart;
        ++lineNumber;
        const auto* newline = static_cast<const char*> (std::memchr (lineStart, '\n', (size_t) (textEnd - lineStart)));
        const char* const lineEnd = newline != nullptr ? newline : textEnd;

        if (const auto mapping = readMapping (lineStart, lineEnd))
        {
            loaded.push_back (*mapping);
        }
        else if (! LineReader::isBlank (lineStart, lineEnd))
        {
            if (skipped.skippedLines++ == 0)
                skipped.firstSkippedLine = lineNumber;
        }

        lineStart = newline;
    }

    if (report != nullptr)
        *report = skipped;

    return loaded;
}

int MidiLearnEngine::deserialize (const std::string& text, LoadReport* report)
{
    auto loaded = parse (text, report);

    if (! loaded.has_value())
        return 0;

    return load (std::move (*loaded));
}

int MidiLearnEngine::load (std::vector<Mapping> list)
{
    // Keep room for learning on the audio thread after the swap.
    list.reserve (list.size() + reservedMappings);
    const int count = (int) list.size();

    {
        const ScopedSpin spin (lock);
        mappings.swap (list);
        ++listVersion;
        ownChanges.reset();
        ownChangesPending.store (false);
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
