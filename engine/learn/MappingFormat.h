#pragma once

#include "Mapping.h"

#include <optional>
#include <string>
#include <vector>

/*  The text form of a mapping list, as the shared mapping file, a saved state and
    `chordwell-render --mappings` hold it: "TUVOMAP v1", then one line per mapping,
    "note|cc <channel> <number> <four intervals> <four mutes>".
*/
namespace tuvo::mappings
{
/** The first line of every list. */
inline constexpr const char* header = "TUVOMAP v1";

/** Which lines of a text form were skipped as malformed (blank lines do not count). */
struct LoadReport
{
    int skippedLines = 0;
    int firstSkippedLine = 0; // 1-based, the header being line 1; 0 when none
};

/** The text form of a list. */
std::string format (const std::vector<Mapping>& list);

/** The mappings of a text form, or nothing when the text is empty or lacks the header.
    A line that does not hold all eleven fields, or holds a NUL byte, is skipped; numbers
    beyond a field's range are clamped to it, however long. Time and memory grow linearly
    with the text. */
std::optional<std::vector<Mapping>> parse (const std::string& text, LoadReport* report = nullptr);
} // namespace tuvo::mappings
