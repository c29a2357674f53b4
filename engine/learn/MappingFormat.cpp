/*
 * Converts a mapping list to its text form and back. format writes the header and then one
 * snprintf line per mapping. parse checks the header, walks the text line by line with memchr, and
 * hands each line to readMapping. readMapping reads a word and ten numbers through LineReader and
 * clamps them into the trigger and snapshot ranges. Lines that fail and are not blank are counted,
 * and the count reaches the caller's LoadReport only at the end.
 */
#include "MappingFormat.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace tuvo::mappings
{
namespace
{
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
        // A first word longer than seven characters is cut here, so number() meets a non-digit and
        // the line is refused.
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

        // The cap keeps value * 10 + 9 inside long long; for example, "99999999999999" stops at
        // 10^12, and clampTo then makes a channel of it 16.
        constexpr long long saturated = 1000000000000LL; // beyond every field's range
        const char* const digits = pos;
        long long value = 0;

        for (; pos < end && *pos >= '0' && *pos <= '9'; ++pos)
            value = std::min (saturated, value * 10 + (*pos - '0'));

        out = negative ? -value : value;
        // A lone sign with no digits fails, since pos has not moved past digits.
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
std::optional<Mapping> readMapping (const char* start, const char* stop) noexcept
{
    // A NUL inside the first word would end it early for strcmp, so "note\0x" would pass as
    // "note"; such lines are refused first.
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

    Mapping m;
    // Any word other than "note" reads as a control change.
    m.trigger.kind = std::strcmp (kind, "note") == 0 ? Trigger::note : Trigger::controlChange;
    m.trigger.channel = clampTo<std::uint8_t> (f[0], 1, 16);
    m.trigger.number = clampTo<std::uint8_t> (f[1], 0, 127);

    // Fields 2 to 5 are the intervals and 6 to 9 the mutes; any non-zero mute counts as muted.
    for (size_t v = 0; v < (size_t) voices::count; ++v)
    {
        m.snapshot.intervals[v] = clampTo<std::int8_t> (f[2 + v], voices::minInterval, voices::maxInterval);
        m.snapshot.mutes[v] = f[6 + v] != 0;
    }

    return m;
}
} // namespace

std::string format (const std::vector<Mapping>& list)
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

std::optional<std::vector<Mapping>> parse (const std::string& text, LoadReport* report)
{
    // Only a prefix is checked, so anything after "TUVOMAP v1" on the first line is ignored.
    if (text.empty() || text.compare (0, std::char_traits<char>::length (header), header) != 0)
        return std::nullopt;

    LoadReport skipped;
    std::vector<Mapping> loaded;
    const char* const textEnd = text.data() + text.size();
    // Points at the header's newline, and the loop steps past it; text with no newline yields an
    // empty list.
    const char* lineStart = static_cast<const char*> (std::memchr (text.data(), '\n', text.size()));
    int lineNumber = 1;

    while (lineStart != nullptr)
    {
        ++lineStart;
        ++lineNumber;
        const auto* newline = static_cast<const char*> (std::memchr (lineStart, '\n', (size_t) (textEnd - lineStart)));
        const char* const lineEnd = newline != nullptr ? newline : textEnd;

        // The final empty piece after a trailing newline is blank and is not counted as skipped.
        if (const auto mapping = readMapping (lineStart, lineEnd))
        {
            loaded.push_back (*mapping);
        }
        else if (! LineReader::isBlank (lineStart, lineEnd))
        {
            // The post-increment makes only the first skipped line set firstSkippedLine.
            if (skipped.skippedLines++ == 0)
                skipped.firstSkippedLine = lineNumber;
        }

        lineStart = newline;
    }

    if (report != nullptr)
        *report = skipped;

    return loaded;
}
} // namespace tuvo::mappings
