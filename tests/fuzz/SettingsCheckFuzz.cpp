// The settings pre-check: what decides whether JUCE's parser may read a settings file or
// a saved state. Whatever it lets through must parse without trouble.
#include "FuzzInput.h"
#include "engine/SafeXml.h"
#include "engine/platform/SettingsFileCheck.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = juce::String::fromUTF8 (reinterpret_cast<const char*> (data), (int) size);

    if (tuvo::xml::isSafeToParse (text.toRawUTF8(), text.getNumBytesAsUTF8()))
        juce::parseXML (text);

    tuvo::xml::parseSafely (text);

    const tuvo::fuzz::MemoryFile file (data, size);
    tuvo::platform::inspectSettingsFile (file.file());
    return 0;
}
