// The update check's text helpers, over what the update service answers.
#include "FuzzInput.h"
#include "engine/update/UpdateText.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = tuvo::fuzz::asText (data, size);

    for (const char* key : { "version", "download_url", "" })
    {
        const auto value = tuvo::update::extractJsonString (text, key);
        if (value.size() > text.size())
            __builtin_trap();

        int major = 0, minor = 0, patch = 0;
        tuvo::update::parseSemver (value, major, minor, patch);
        tuvo::update::isWebAddress (value);
    }

    tuvo::update::trimCopy (text);
    return 0;
}
