#pragma once

#include <string>

/*  Text helpers of the update check: a scan of the service's JSON answer without a JSON
    parser, and the version numbers it compares. Pure functions; any thread.
*/
namespace tuvo::update
{
/** The value of the first quoted `key` followed by a colon: a string's characters up to
    the next double quote (escapes are not interpreted), or a bare token (number, true,
    false, null) trimmed; empty when the key is not found or has no value. */
std::string extractJsonString (const std::string& json, const std::string& key);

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
