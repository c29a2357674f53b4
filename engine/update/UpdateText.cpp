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

/** What JUCE's parser must not be given: how deep arrays and objects nest (brackets
    inside strings not counted), whether an object has an empty key (which it takes for
    an invalid name), wherever the key's colon is or is not, a minus sign that starts no
    number (which it takes for one), and a number with more digits than its integers hold
    (which it overflows: 18 in a row, 9 in an exponent). */
struct JsonShape
{
    int deepest = 0;
    bool emptyKey = false;
    bool signWithoutDigit = false; // a '-' that no digit follows (no JSON number)
    bool longNumber = false;       // more digits in a row than a 64-bit integer holds
};

JsonShape shapeOf (const std::string& json)
{
    JsonShape shape;
    std::vector<bool> inObject; // per open bracket: an object (true) or an array
    bool inString = false, escaped = false, keyNext = false, stringIsKey = false, stringEmpty = false;
    int digitsInARow = 0;

    for (size_t i = 0; i < json.size(); ++i)
    {
        const char c = json[i];
        digitsInARow = (! inString && c >= '0' && c <= '9') ? digitsInARow + 1 : 0;
        if (digitsInARow > 0)
        {
            // An exponent's digits are read into an int, the rest into a 64-bit integer.
            const auto before = i + 1 - (size_t) digitsInARow;
            const auto isE = [&] (size_t at) { return json[at] == 'e' || json[at] == 'E'; };
            const bool exponent = before > 0
                && (isE (before - 1) || (before > 1 && (json[before - 1] == '+' || json[before - 1] == '-') && isE (before - 2)));
            shape.longNumber = shape.longNumber || digitsInARow > (exponent ? 9 : 18);
        }

        if (escaped)
        {
            escaped = false;
        }
        else if (inString)
        {
            escaped = c == '\\';
            inString = c != '"';
            shape.emptyKey = shape.emptyKey || (! inString && stringIsKey && stringEmpty);
            stringEmpty = false;
        }
        else if (c == '"')
        {
            inString = true;
            stringIsKey = keyNext;
            stringEmpty = true;
            keyNext = false;
        }
        else if (c == '{' || c == '[')
        {
            inObject.push_back (c == '{');
            shape.deepest = std::max (shape.deepest, (int) inObject.size());
            keyNext = c == '{';
            if (inObject.size() > (size_t) maxJsonNesting)
                break; // refused anyway
        }
        else if (c == '}' || c == ']')
        {
            if (! inObject.empty())
                inObject.pop_back();
            keyNext = false;
        }
        else if (c == ',')
        {
            keyNext = ! inObject.empty() && inObject.back();
        }
        else if (c == '-')
        {
            shape.signWithoutDigit = shape.signWithoutDigit || i + 1 == json.size() || json[i + 1] < '0' || json[i + 1] > '9';
            keyNext = false;
        }
        else if (c > ' ' && c < 0x7f)
        {
            keyNext = false; // (anything else may be white space to the parser)
        }
    }

    return shape;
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
    if (! isValidUtf8 (json.data(), json.size()))
        return std::nullopt;

    if (const auto shape = shapeOf (json);
        shape.deepest > maxJsonNesting || shape.emptyKey || shape.signWithoutDigit || shape.longNumber)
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
