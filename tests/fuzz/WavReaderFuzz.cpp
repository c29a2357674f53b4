// chordwell-render's WAV reader, as the renderer calls it.
#include "FuzzInput.h"
#include "app/render/WavReader.h"

#include <vector>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const tuvo::fuzz::MemoryFile input (data, size);

    for (const int channel : { -1, 0 })
    {
        tuvo::render::WavReader reader (input.file());
        if (reader.getError().isNotEmpty())
            return 0;

        std::vector<float> block (128);
        std::uint64_t total = 0;
        for (int n; (n = reader.readMono (block.data(), (int) block.size(), channel)) > 0;)
            total += (std::uint64_t) n;

        // The length is what the file holds, never what its header claims.
        if (total != reader.getNumFrames() || total > size)
            __builtin_trap();
    }

    return 0;
}
