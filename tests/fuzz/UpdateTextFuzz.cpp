// The update check's text helpers, over what the update service answers.
#include "FuzzInput.h"
#include "engine/update/UpdateText.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto text = tuvo::fuzz::asText (data, size);

    // Whatever the reader accepts is passed to the version and address helpers, which must cope
    // with any accepted text.
    if (const auto answer = tuvo::update::readReleaseAnswer (text))
    {
        // A field longer than the whole input could not have come from it, so the fuzzer traps.
        if (answer->version.size() > text.size() || answer->downloadUrl.size() > text.size())
            __builtin_trap();

        int major = 0, minor = 0, patch = 0;
        tuvo::update::parseSemver (answer->version, major, minor, patch);
        tuvo::update::isPlainVersion (answer->version);
        tuvo::update::isPlainWebAddress (answer->downloadUrl);
    }

    tuvo::update::trimCopy (text);
    return 0;
}
