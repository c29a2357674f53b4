#pragma once

#include <optional>
#include <string>

/*  Text helpers of the update check: the service's JSON answer, and the version numbers
    it compares. Pure functions; any thread.
*/
namespace tuvo::update
{
/** What the update service says of the latest release. */
struct ReleaseAnswer
{
    std::string version;     // "version": a string
    std::string downloadUrl; // "download_url": a string; empty when missing or null
};

/** The answer read as JSON (juce::JSON): an object whose "version" is a string and whose
    "download_url", if there, is a string or null. Nothing for anything else: text that
    is not UTF-8 or not JSON, another shape, arrays and objects nested deeper than
    `maxJsonNesting` (refused before parsing, so an answer cannot exhaust the stack), an
    empty key (which the parser does not take as a name), a minus sign without its
    number or a number with more digits in a row than the parser's integers hold (18,
    or 9 in an exponent). */
std::optional<ReleaseAnswer> readReleaseAnswer (const std::string& json);

inline constexpr int maxJsonNesting = 32;

/** s without leading and trailing white space (space, tab, LF, VT, FF, CR). */
std::string trimCopy (const std::string& s);

/** Fills major, minor and patch from the first three dot-separated parts of the trimmed
    text (each read like atoi) and returns true; false, leaving them unchanged, when there
    are fewer than three parts. */
bool parseSemver (const std::string& s, int& major, int& minor, int& patch);

/** True for an address the browser may be sent to: http:// or https://, any case. */
bool isWebAddress (const std::string& address);

/** A version as the service writes one: three or four numbers of up to six digits,
    joined by dots ("1.6.0"), nothing else. */
bool isPlainVersion (const std::string& version);

/** A web address as the service writes one: http:// or https://, a host, at most 2048
    characters, each a printable ASCII character that may stand in an address (no space,
    control character, quote, angle bracket, backslash, brace, bar, caret or backtick). */
bool isPlainWebAddress (const std::string& address);
} // namespace tuvo::update
