// The settings pre-check: what decides whether JUCE's parser may read a settings file or
// a saved state. Whatever it lets through must parse without trouble.
#include "FuzzInput.h"
#include "engine/SafeXml.h"
#include "engine/platform/SettingsFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto* text = reinterpret_cast<const char*> (data);

    if (tuvo::xml::isSafeToParse (text, size))
        juce::parseXML (juce::String::fromUTF8 (text, (int) size));

    tuvo::xml::parseSafely (text, size);

    const tuvo::fuzz::MemoryFile file (data, size);
    tuvo::platform::inspectSettingsFile (file.file());
    return 0;
}
