#include "SafeXml.h"

#include "Utf8.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tuvo::xml
{
namespace
{
/** A cursor over the text that refuses anything outside the plain form. */
class Scanner final
{
public:
    /** With `rewrittenText`, line breaks and tabs written as references inside attribute
        values are copied there as the characters themselves, and cost nothing. */
    Scanner (const char* textToScan, std::size_t numBytes, Limits limitsToKeep, std::string* rewrittenText = nullptr)
        : text (textToScan),
          size (numBytes),
          limits (limitsToKeep),
          rewritten (rewrittenText)
    {
        attributeNames.reserve (maxAttributes);
    }

    bool run()
    {
        while (pos < size)
        {
            const char c = text[pos];

            if (c == '<')
            {
                if (! markup())
                    return false;
            }
            else if (c == '&')
            {
                if (! entity())
                    return false;
            }
            else
            {
                ++pos;
            }
        }

        if (rewritten != nullptr)
            rewritten->append (text + copiedUpTo, size - copiedUpTo);

        // Elements left open only make the parser report an error.
        return true;
    }

private:
    bool startsWith (const char* prefix) const noexcept
    {
        const auto length = std::strlen (prefix);
        return size - pos >= length && std::memcmp (text + pos, prefix, length) == 0;
    }

    /** Moves past the next occurrence of the terminator; false when there is none. */
    bool skipPast (const char* terminator) noexcept
    {
        const auto length = std::strlen (terminator);

        for (; pos + length <= size; ++pos)
        {
            if (std::memcmp (text + pos, terminator, length) == 0)
            {
                pos += length;
                return true;
            }
        }

        return false;
    }

    // Names as JUCE writes them: ASCII, starting with a letter, '_' or ':'. (The parser
    // takes other names too, but makes elements and attributes of them that JUCE itself
    // holds to be invalid.)
    static bool isNameStartChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || u == '_' || u == ':';
    }

    static bool isNameChar (char c) noexcept
    {
        const auto u = (unsigned char) c;
        return isNameStartChar (c) || (u >= '0' && u <= '9') || u == '-' || u == '.';
    }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    bool name() noexcept
    {
        if (pos >= size || ! isNameStartChar (text[pos]))
            return false;
        while (pos < size && isNameChar (text[pos]))
            ++pos;
        return true;
    }

    bool skipSpace() noexcept
    {
        const auto start = pos;
        while (pos < size && isSpace (text[pos]))
            ++pos;
        return pos > start;
    }

    /** Whether a processing instruction names no encoding, or a UTF one, read as the
        parser reads the header's: what stands between the first two double quotes after
        "encoding" (any case) and the next "=". Every file is read as UTF-8 whatever it
        declares. */
    static bool declaresUtf8 (std::string_view instruction) noexcept
    {
        const auto lower = [] (char c) { return (char) std::tolower ((unsigned char) c); };
        std::string folded (instruction.size(), ' ');
        std::transform (instruction.begin(), instruction.end(), folded.begin(), lower);

        auto at = folded.find ("encoding");
        if (at == std::string::npos)
            return true;
        at = folded.find ('=', at + 8);
        if (at == std::string::npos)
            return true;
        const auto open = folded.find ('"', at + 1);
        if (open == std::string::npos)
            return true;
        const auto close = folded.find ('"', open + 1);
        auto value = std::string_view (folded).substr (open + 1, close == std::string::npos ? std::string::npos : close - open - 1);

        while (! value.empty() && (unsigned char) value.front() <= ' ')
            value.remove_prefix (1);
        while (! value.empty() && (unsigned char) value.back() <= ' ')
            value.remove_suffix (1);
        return value.empty() || value.substr (0, 4) == "utf-";
    }

    bool expect (char c) noexcept
    {
        if (pos >= size || text[pos] != c)
            return false;
        ++pos;
        return true;
    }

    bool markup()
    {
        if (startsWith ("<!--"))
            return skipPast ("-->");
        if (startsWith ("<![CDATA["))
            return skipPast ("]]>");
        // A processing instruction followed by text inside an element sends the parser
        // round the same text for ever; before the document element it is the header.
        if (startsWith ("<?"))
        {
            const auto start = pos;
            return depth == 0 && skipPast ("?>") && declaresUtf8 (std::string_view (text + start, pos - start));
        }
        if (startsWith ("<!"))
            return false; // a DOCTYPE: its entities can expand into elements

        if (startsWith ("</"))
        {
            pos += 2;
            if (! name())
                return false;
            skipSpace();
            if (! expect ('>') || depth == 0)
                return false;
            --depth;
            return true;
        }

        ++pos;
        if (! name())
            return false;

        attributeNames.clear();

        for (;;)
        {
            const bool spaced = skipSpace();

            if (startsWith ("/>"))
            {
                pos += 2;
                return true;
            }

            if (pos < size && text[pos] == '>')
            {
                ++pos;
                return ++depth <= limits.maxDepth;
            }

            if (! spaced || ! attribute())
                return false;
        }
    }

    /** An attribute; no element has one twice (the parser would keep both, and the value
        tree built from it the last), nor more than a few. */
    bool attribute()
    {
        const auto nameStart = pos;
        if (! name())
            return false;

        const std::string_view attributeName (text + nameStart, pos - nameStart);
        if (attributeNames.size() == maxAttributes
            || std::find (attributeNames.begin(), attributeNames.end(), attributeName) != attributeNames.end())
            return false;
        attributeNames.push_back (attributeName);

        skipSpace();
        if (! expect ('='))
            return false;
        skipSpace();
        if (pos >= size || (text[pos] != '"' && text[pos] != '\''))
            return false;

        const char quote = text[pos++];
        const auto start = pos;
        std::uint64_t references = 0;

        while (pos < size && text[pos] != quote)
        {
            const char c = text[pos];

            if (c == '<')
                return false;

            if (c == '&')
            {
                if (rewritten != nullptr && inlineWhitespaceReference())
                    continue;
                if (! entity())
                    return false;
                ++references;
            }
            else
            {
                ++pos;
            }
        }

        // The parser copies the value so far once per reference.
        cost += references * (pos - start);
        return cost <= limits.maxReferenceCost && expect (quote);
    }

    /** A line feed, carriage return or tab reference, copied out as the character. */
    bool inlineWhitespaceReference()
    {
        for (const auto& [reference, character] : { std::pair { "&#10;", '\n' }, std::pair { "&#13;", '\r' }, std::pair { "&#9;", '\t' },
                                                    std::pair { "&#xA;", '\n' }, std::pair { "&#xD;", '\r' }, std::pair { "&#x9;", '\t' } })
        {
            if (startsWith (reference))
            {
                rewritten->append (text + copiedUpTo, pos - copiedUpTo);
                rewritten->push_back (character);
                pos += std::strlen (reference);
                copiedUpTo = pos;
                return true;
            }
        }

        return false;
    }

    /** The five named entities and numeric character references only: the parser looks
        any other name up as far as the next ';' in the whole document. */
    bool entity() noexcept
    {
        for (const char* named : { "&amp;", "&lt;", "&gt;", "&quot;", "&apos;" })
        {
            if (startsWith (named))
            {
                pos += std::strlen (named);
                return true;
            }
        }

        if (! startsWith ("&#"))
            return false;

        pos += 2;
        const bool hex = pos < size && (text[pos] == 'x' || text[pos] == 'X');
        if (hex)
            ++pos;

        const auto start = pos;
        while (pos < size && (hex ? std::isxdigit ((unsigned char) text[pos]) : std::isdigit ((unsigned char) text[pos])))
            ++pos;

        const auto digits = pos - start;
        return digits > 0 && digits <= (hex ? 6u : 7u) && expect (';');
    }

    static constexpr size_t maxAttributes = 64;

    const char* const text;
    const std::size_t size;
    const Limits limits;
    std::vector<std::string_view> attributeNames;
    std::string* const rewritten;
    std::size_t pos = 0, copiedUpTo = 0;
    int depth = 0;
    std::uint64_t cost = 0;
};
/** Within the size limit, well-formed UTF-8, and without a NUL byte, which would end the
    text JUCE reads before the text that was checked. */
bool isPlainText (const char* text, std::size_t numBytes, Limits limits) noexcept
{
    return numBytes <= limits.maxBytes && isValidUtf8 (text, numBytes) && std::memchr (text, '\0', numBytes) == nullptr;
}
} // namespace

bool isSafeToParse (const char* text, std::size_t numBytes, Limits limits)
{
    return isPlainText (text, numBytes, limits) && Scanner (text, numBytes, limits).run();
}

std::unique_ptr<juce::XmlElement> parseSafely (const juce::String& text, Limits limits)
{
    return parseSafely (text.toRawUTF8(), text.getNumBytesAsUTF8(), limits);
}

std::unique_ptr<juce::XmlElement> parseSafely (const char* text, std::size_t numBytes, Limits limits)
{
    if (! isPlainText (text, numBytes, limits))
        return nullptr;

    std::string plain;
    plain.reserve (numBytes);

    if (! Scanner (text, numBytes, limits, &plain).run())
        return nullptr;

    return juce::parseXML (juce::String::fromUTF8 (plain.data(), (int) plain.size()));
}
} // namespace tuvo::xml
