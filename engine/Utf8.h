#pragma once

#include <cstddef>

namespace tuvo
{
/** True for well-formed UTF-8 (RFC 3629: no overlong forms, no surrogates, nothing above
    U+10FFFF). Text from outside (a file, a saved state, a command line, the environment)
    is checked before it becomes a juce::String: JUCE's text iterators trust the lead
    byte of each sequence and walk past the end of text that lies. Any thread. */
bool isValidUtf8 (const char* text, std::size_t numBytes) noexcept;
} // namespace tuvo
