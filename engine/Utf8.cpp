/*
 * Checks UTF-8 in one forward pass: ASCII bytes pass alone, each lead byte fixes how many
 * continuation bytes follow and the range of the first, and false comes from any bad byte or
 * cut-off sequence.
 */
#include "Utf8.h"

namespace tuvo
{
bool isValidUtf8 (const char* text, std::size_t numBytes) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text);
    const auto* end = p + numBytes;

    while (p < end)
    {
        const unsigned char lead = *p++;
        if (lead < 0x80)
            continue;

        int continuation = 0;
        unsigned char low = 0x80, high = 0xbf; // the range of the first continuation byte

        if (lead >= 0xc2 && lead <= 0xdf)
            continuation = 1;
        else if (lead >= 0xe0 && lead <= 0xef)
        {
            continuation = 2;
            // An E0 lead needs A0 or above so no overlong three-byte form passes, and ED stops at
            // 9F so no surrogate does.
            low = lead == 0xe0 ? 0xa0 : 0x80;
            high = lead == 0xed ? 0x9f : 0xbf;
        }
        else if (lead >= 0xf0 && lead <= 0xf4)
        {
            continuation = 3;
            // F0 needs 90 or above, and F4 stops at 8F, so nothing above U+10FFFF passes.
            low = lead == 0xf0 ? 0x90 : 0x80;
            high = lead == 0xf4 ? 0x8f : 0xbf;
        }
        else
            return false;

        // The length test comes first so p[0] is never read past the end, e.g. a lone E2 as the
        // last byte returns false.
        if (end - p < continuation || p[0] < low || p[0] > high)
            return false;

        for (int i = 1; i < continuation; ++i)
            if (p[i] < 0x80 || p[i] > 0xbf)
                return false;

        p += continuation;
    }

    return true;
}
} // namespace tuvo
