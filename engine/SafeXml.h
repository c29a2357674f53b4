#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <memory>

/*  XML from outside (a saved plug-in state, a settings file) is checked before JUCE's
    parser sees it. The parser recurses once per level of nesting, so a document nested
    tens of thousands of levels deep overflows the stack; its handling of unknown
    entities and of malformed tags can nest elements the text does not show; and it
    grows an attribute value one entity at a time, copying the whole value each time,
    so a long value full of references takes time that grows with the square of its
    length; and its text iterators walk past the end of text that is not well-formed
    UTF-8. So only plain, well-formed XML in UTF-8 of the kind JUCE itself writes is
    handed on:
    start and end tags that match in number, with ASCII names that start with a letter,
    '_' or ':', double- or single-quoted attributes (each name once an element, at most
    64), the five named entities and numeric character references, comments, CDATA,
    processing instructions before the document element (declaring no encoding but
    UTF's), and no DOCTYPE; within the limits on size, depth and the cost of the
    attribute values' references.
*/
namespace tuvo::xml
{
/** How large and how deep a document may be, and how much copying its attribute values'
    references may cost the parser (the sum over values of references x value length,
    in bytes). */
struct Limits
{
    std::size_t maxBytes;
    int maxDepth;
    std::uint64_t maxReferenceCost;
};

/** Far beyond anything the program writes (its documents are four levels deep and a
    few kilobytes, or megabytes with a huge mapping list), far below what overflows a
    host thread's stack or keeps the parser busy for more than about a second. */
inline constexpr Limits defaultLimits { std::size_t (256) << 20, 64, std::uint64_t (1) << 30 };

/** True when the UTF-8 text is of the plain form above and within the limits, so that
    JUCE's parser may read it as it is. Any thread. */
bool isSafeToParse (const char* text, std::size_t numBytes, Limits limits = defaultLimits);

/** The document element of the text, or null when it is not of the plain form above,
    not within the limits, or does not parse. Line breaks and tabs written as character
    references inside attribute values are put in as the characters themselves before
    parsing (the values are the same), so that a long multi-line value, such as a
    mapping list, costs nothing in references. */
std::unique_ptr<juce::XmlElement> parseSafely (const juce::String& text, Limits limits = defaultLimits);

/** The same for UTF-8 bytes, which are checked before JUCE reads them as text. */
std::unique_ptr<juce::XmlElement> parseSafely (const char* text, std::size_t numBytes, Limits limits = defaultLimits);
} // namespace tuvo::xml
