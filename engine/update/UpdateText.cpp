#include "UpdateText.h"

#include <cctype>
#include <cstdlib>
#include <vector>

namespace tuvo::update
{
namespace
{
bool isSpace (char c)
{
    return std::isspace ((unsigned char) c) != 0;
}

bool startsWithIgnoringCase (const std::string& text, const std::string& prefix)
{
    if (text.size() < prefix.size())
        return false;

    for (size_t i = 0; i < prefix.size(); ++i)
        if (std::tolower ((unsigned char) text[i]) != std::tolower ((unsigned char) prefix[i]))
            return false;

    return true;
}
} // namespace

std::string extractJsonString (const std::string& json, const std::string& key)
{
    const std::string needle = "\"" + key + "\"";
    size_t searchFrom = 0;

    for (;;)
    {
        const auto match = json.find (needle, searchFrom);
        if (match == std::string::npos)
            return {};

        auto pos = match + needle.size();
        while (pos < json.size() && isSpace (json[pos]))
            ++pos;

        if (pos >= json.size() || json[pos] != ':')
        {
            // Not a key (a value, or text): look again just after this occurrence.
            searchFrom = match + 1;
            continue;
        }

        ++pos;
        while (pos < json.size() && isSpace (json[pos]))
            ++pos;

        if (pos >= json.size())
            return {};

        if (json[pos] == '"')
        {
            const auto end = json.find ('"', pos + 1);
            return end == std::string::npos ? std::string() : json.substr (pos + 1, end - pos - 1);
        }

        const auto end = json.find_first_of ("\n,}", pos);
        return trimCopy (json.substr (pos, end == std::string::npos ? std::string::npos : end - pos));
    }
}

std::string trimCopy (const std::string& s)
{
    size_t start = 0, end = s.size();

    while (start < end && isSpace (s[start]))
        ++start;
    while (end > start && isSpace (s[end - 1]))
        --end;

    return s.substr (start, end - start);
}

bool parseSemver (const std::string& s, int& major, int& minor, int& patch)
{
    const auto t = trimCopy (s);
    std::vector<std::string> parts;
    size_t start = 0;

    for (;;)
    {
        const auto dot = t.find ('.', start);
        parts.push_back (t.substr (start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos)
            break;
        start = dot + 1;
    }

    if (parts.size() < 3)
        return false;

    major = std::atoi (parts[0].c_str());
    minor = std::atoi (parts[1].c_str());
    patch = std::atoi (parts[2].c_str());
    return true;
}

bool isWebAddress (const std::string& address)
{
    return startsWithIgnoringCase (address, "https://") || startsWithIgnoringCase (address, "http://");
}

bool isPlainVersion (const std::string& version)
{
    if (version.empty() || version.size() > 27)
        return false;

    int parts = 1, digits = 0;
    for (const char c : version)
    {
        if (c == '.')
        {
            if (digits == 0)
                return false;
            ++parts;
            digits = 0;
        }
        else if (c >= '0' && c <= '9')
        {
            if (++digits > 6)
                return false;
        }
        else
        {
            return false;
        }
    }

    return digits > 0 && (parts == 3 || parts == 4);
}

bool isPlainWebAddress (const std::string& address)
{
    constexpr size_t maxLength = 2048;
    if (address.size() > maxLength || ! isWebAddress (address))
        return false;

    const auto hostStart = address.find ("://") + 3;
    if (hostStart >= address.size() || address[hostStart] == '/')
        return false;

    for (const char c : address)
    {
        const auto byte = (unsigned char) c;
        if (byte <= 0x20 || byte >= 0x7f)
            return false;
        if (std::string ("\"<>\\^`{|}").find (c) != std::string::npos)
            return false;
    }

    return true;
}
} // namespace tuvo::update
