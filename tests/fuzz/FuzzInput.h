#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/mman.h>
#include <unistd.h>

// libFuzzer's entry point, defined by each target.
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);

namespace tuvo::fuzz
{
/** The fuzzer's bytes as a file that the readers open by path, kept in memory. */
class MemoryFile final
{
public:
    MemoryFile (const std::uint8_t* data, std::size_t size)
        : descriptor (::memfd_create ("chordwell-fuzz", 0))
    {
        for (std::size_t done = 0; descriptor >= 0 && done < size;)
        {
            const auto n = ::write (descriptor, data + done, size - done);
            if (n <= 0)
                break;
            done += (std::size_t) n;
        }
    }

    ~MemoryFile()
    {
        if (descriptor >= 0)
            ::close (descriptor);
    }

    MemoryFile (const MemoryFile&) = delete;
    MemoryFile& operator= (const MemoryFile&) = delete;

    juce::File file() const { return juce::File ("/proc/self/fd/" + juce::String (descriptor)); }

private:
    const int descriptor;
};

inline std::string asText (const std::uint8_t* data, std::size_t size)
{
    return std::string (reinterpret_cast<const char*> (data), size);
}
} // namespace tuvo::fuzz
