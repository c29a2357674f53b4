#include "MidiLearnEngine.h"

#include "MappingChanges.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_events/juce_events.h>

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
    LineReader (const char* lineStart, const char* lineEnd) noexcept : pos (lineStart),
                                                                       end (lineEnd) {}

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

    for (size_t v = 0; v < params::numVoices; ++v)
    {
        m.snapshot.intervals[v] = clampTo<std::int8_t> (f[2 + v], -24, 24);
        m.snapshot.mutes[v] = f[6 + v] != 0;
    }

    return m;
}
} // namespace

namespace
{
// A snapshot packed into one word for the audio thread's tables: six bits per interval
// (offset by 24), a bit per mute, and a bit that says an entry is there.
constexpr std::uint32_t presentBit = 1u << 31;
static_assert (params::numVoices == 4, "a packed snapshot, like a line of the mapping text, holds four voices");

constexpr std::uint32_t pack (const MidiLearnEngine::Snapshot& s) noexcept
{
    std::uint32_t word = presentBit;
    for (size_t v = 0; v < params::numVoices; ++v)
    {
        word |= (std::uint32_t) (std::clamp ((int) s.intervals[v], -24, 24) + 24) << (6 * v);
        word |= (s.mutes[v] ? 1u : 0u) << (24 + v);
    }
    return word;
}

constexpr MidiLearnEngine::Snapshot unpack (std::uint32_t word) noexcept
{
    MidiLearnEngine::Snapshot s;
    for (size_t v = 0; v < params::numVoices; ++v)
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

        {
            const auto place = learnedQueue.write (1); // handed over when it goes
            if (place.blockSize1 > 0)
                learnedOrder[(size_t) place.startIndex1] = (std::uint16_t) index;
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
    JUCE_ASSERT_MESSAGE_THREAD
    // Only the message thread arms; the audio thread only ever disarms.
    armed.store (! armed.load());
}

void MidiLearnEngine::takeInLearned() const
{
    const auto ready = learnedQueue.read (learnedQueue.getNumReady());

    const auto takeIn = [this] (int start, int count) {
        for (int i = start; i < start + count; ++i)
        {
            const auto index = (size_t) learnedOrder[(size_t) i];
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
    };

    takeIn (ready.startIndex1, ready.blockSize1);
    takeIn (ready.startIndex2, ready.blockSize2);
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
    if (learnedQueue.getNumReady() > 0)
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

juce::String MidiLearnEngine::describeTrigger (const Trigger& trigger)
{
    const juce::String channel = "Ch " + juce::String (trigger.channel) + "  ";

    if (trigger.kind == Trigger::note)
        return channel + juce::MidiMessage::getMidiNoteName (trigger.number, true, true, 4);

    return channel + "CC " + juce::String (trigger.number);
}
} // namespace tuvo
