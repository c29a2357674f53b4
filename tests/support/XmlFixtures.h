#pragma once

#include <juce_core/juce_core.h>

namespace tuvo::test
{
/** An element `tag` nested `depth` levels deep, as a hostile file or state holds it. */
inline juce::String nestedXml (const juce::String& tag, int depth)
{
    return juce::String::repeatedString ("<" + tag + ">", depth) + juce::String::repeatedString ("</" + tag + ">", depth);
}
} // namespace tuvo::test
