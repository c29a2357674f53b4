#include "UpdateText.h"

#include "engine/Utf8.h"

#include <juce_core/juce_core.h>

#include <algorithm>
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

/** How deep arrays and objects nest, brackets inside strings not counted. */
int nestingDepth (const std::string& json)
{
    int depth = 0, deepest = 0;
    bool inString = false, escaped = false;

    for (const char c : json)
    {
        if (escaped)
            escaped = false;
        else if (inString)
        {
            escaped = c == '\\';
            inString = c != '"';
        }
        else if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
            deepest = std::max (deepest, ++depth);
        else if (c == ']' || c == '}')
            --depth;
    }

    return deepest;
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

std::optional<ReleaseAnswer> readReleaseAnswer (const std::string& json)
{
    if (! isValidUtf8 (json.data(), json.size()) || nestingDepth (json) > maxJsonNesting)
        return std::nullopt;

    const auto parsed = juce::JSON::parse (juce::String::fromUTF8 (json.data(), (int) json.size()));
    const auto* object = parsed.getDynamicObject();
    if (object == nullptr || ! parsed.isObject())
        return std::nullopt;

    const auto& version = object->getProperty ("version");
    const auto& address = object->getProperty ("download_url");
    if (! version.isString() || ! (address.isString() || address.isVoid()))
        return std::nullopt;

    return ReleaseAnswer { version.toString().toStdString(), address.toString().toStdString() };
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
