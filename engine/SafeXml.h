#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <memory>

/*  XML from outside (a saved plug-in state, a settings file) is checked before JUCE's
    parser sees it. The parser recurses once per level of nesting, so a document nested
    tens of thousands of levels deep overflows the stack; and its handling of unknown
    entities and of malformed tags can nest elements the text does not show. So only
    plain, well-formed XML of the kind JUCE itself writes is handed on: start and end
    tags that match in number, double- or single-quoted attributes, the five named
    entities and numeric character references, comments, CDATA and processing
    instructions, and no DOCTYPE. Anything else, anything deeper than the limit and
    anything larger than the size limit is refused.
*/
namespace tuvo::xml
{
/** How large and how deep a document may be. */
struct Limits
{
    std::size_t maxBytes;
    int maxDepth;
};

/** Far beyond anything the program writes (its documents are four levels deep and a
    few kilobytes, or megabytes with a huge mapping list), far below what overflows a
    host thread's stack. */
inline constexpr Limits defaultLimits { std::size_t (256) << 20, 64 };

/** True when the UTF-8 text is within the limits and of the plain form above, so that
    JUCE's parser may read it. Any thread; never throws. */
bool isSafeToParse (const char* text, std::size_t numBytes, Limits limits = defaultLimits) noexcept;

/** The document element of the text, or null when the text is not safe to parse (as
    above) or does not parse. */
std::unique_ptr<juce::XmlElement> parseSafely (const juce::String& text, Limits limits = defaultLimits);
} // namespace tuvo::xml
