/*
 * TakeFailure keeps the first reason a take's writing failed, guarded by a critical section, with
 * an atomic flag that other threads poll without the lock. TakeStream wraps a FileOutputStream for
 * the WAV writer. Once the shared TakeFailure is set, writes refuse, seeks report success without
 * moving and flush does nothing, so the file stops changing. A byte limit makes writes fail as a
 * full disk would. trimTakeToWhatWasWritten then rewrites a failed take's RIFF and data sizes in
 * place from the file's real length and returns its duration.
 */
#include "TakeStream.h"

#include <cstring>

namespace tuvo
{
juce::String TakeFailure::getReason() const
{
    const juce::ScopedLock sl (lock);
    return firstReason;
}

void TakeFailure::set (const juce::String& reason)
{
    {
        const juce::ScopedLock sl (lock);
        // Only the first reason is kept; later failures only confirm the flag.
        if (firstReason.isEmpty())
            firstReason = reason.isNotEmpty() ? reason : juce::String ("the file could not be written");
    }
    // The flag is stored after the reason is in place, so a thread that sees it set gets that
    // reason from getReason.
    failed.store (true);
}

void TakeFailure::clear()
{
    const juce::ScopedLock sl (lock);
    firstReason.clear();
    failed.store (false);
}

//==============================================================================
TakeStream::TakeStream (const juce::File& file, TakeFailure& failureToReport, int bufferBytes, std::uint64_t byteLimit)
    : inner (file, (size_t) bufferBytes),
      failure (failureToReport),
      limit (byteLimit)
{
    if (inner.openedOk())
    {
        // FileOutputStream opens an existing file at its end, so it is rewound and truncated to
        // start the take empty.
        inner.setPosition (0);
        inner.truncate();
    }
}

TakeStream::~TakeStream()
{
    // Buffered bytes reach the file when the WAV writer deletes this stream at the end of a take.
    flush();
}

void TakeStream::flush()
{
    if (failure.hasFailed())
        return;

    inner.flush();
    if (inner.getStatus().failed())
        failure.set (inner.getStatus().getErrorMessage());
}

bool TakeStream::setPosition (juce::int64 newPosition)
{
    // After a failure the header is mended from what the file holds, not rewritten here:
    // the writer may still go back to its header (JUCE's expects a stream that can), but
    // nothing it writes there is taken.
    if (failure.hasFailed())
        return true;

    return inner.setPosition (newPosition);
}

bool TakeStream::write (const void* data, size_t numBytes)
{
    if (failure.hasFailed())
        return false;

    const auto position = (std::uint64_t) inner.getPosition();
    // With a limit of 1000 at position 990, a 20-byte write puts 10 bytes in and then fails.
    if (position + numBytes > limit)
    {
        // As a full disk does: what fits goes in, then no more.
        if (position < limit)
            inner.write (data, (size_t) (limit - position));
        inner.flush();
        failure.set ("No space left on device");
        return false;
    }

    if (! inner.write (data, numBytes))
    {
        failure.set (inner.getStatus().getErrorMessage());
        return false;
    }

    return true;
}

//==============================================================================
namespace
{
std::uint32_t readLE32 (const char* p)
{
    // WAV header fields are little-endian.
    return (std::uint32_t) (std::uint8_t) p[0] | ((std::uint32_t) (std::uint8_t) p[1] << 8)
        | ((std::uint32_t) (std::uint8_t) p[2] << 16) | ((std::uint32_t) (std::uint8_t) p[3] << 24);
}

std::uint16_t readLE16 (const char* p)
{
    return (std::uint16_t) ((std::uint8_t) p[0] | ((std::uint8_t) p[1] << 8));
}

void writeLE32 (char* p, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        p[i] = (char) ((v >> (8 * i)) & 0xff);
}
} // namespace

double trimTakeToWhatWasWritten (const juce::File& file)
{
    const auto size = (std::uint64_t) file.getSize();
    juce::MemoryBlock head;

    {
        juce::FileInputStream in (file);
        // A canonical WAV header is 44 bytes, the least a file needs before its sizes can be
        // mended.
        if (! in.openedOk() || size < 44)
            return -1.0;
        // Only the first 64 KiB are read, so the chunks before "data" must fit there.
        in.readIntoMemoryBlock (head, (::ssize_t) std::min<std::uint64_t> (size, 65536));
    }

    const auto* bytes = static_cast<const char*> (head.getData());
    if (std::memcmp (bytes, "RIFF", 4) != 0 || std::memcmp (bytes + 8, "WAVE", 4) != 0)
        return -1.0;

    // Walk the chunks to the format and to the start of the samples.
    std::uint64_t pos = 12, dataStart = 0;
    std::uint32_t frameBytes = 0, rate = 0;

    while (pos + 8 <= head.getSize())
    {
        const auto chunkSize = readLE32 (bytes + pos + 4);

        if (std::memcmp (bytes + pos, "fmt ", 4) == 0 && pos + 8 + 16 <= head.getSize())
        {
            // Within the fmt body, the sample rate sits at byte 4 and the bytes per frame (block
            // align) at byte 12.
            rate = readLE32 (bytes + pos + 8 + 4);
            frameBytes = readLE16 (bytes + pos + 8 + 12);
        }
        else if (std::memcmp (bytes + pos, "data", 4) == 0)
        {
            dataStart = pos + 8;
            break;
        }

        // Chunks of odd size are followed by one pad byte.
        pos += 8 + chunkSize + (chunkSize & 1);
    }

    if (dataStart == 0 || frameBytes == 0 || rate == 0 || dataStart > size)
        return -1.0;

    // For example, with 24-bit stereo (6 bytes per frame) and 1003 sample bytes, this gives 167
    // frames and 1002 bytes, and the last byte is cut.
    const auto frames = (size - dataStart) / frameBytes;
    const auto dataBytes = frames * frameBytes;

    char riffSize[4], dataSize[4];
    // The RIFF size counts everything after the file's first 8 bytes, and the data size field sits
    // just before dataStart.
    writeLE32 (riffSize, (std::uint32_t) (dataStart + dataBytes - 8));
    writeLE32 (dataSize, (std::uint32_t) dataBytes);

    // In place: mending the header needs no room on a full disk; a partial frame at the
    // end is cut off.
    juce::FileOutputStream out (file);
    if (! out.openedOk() || ! out.setPosition (4) || ! out.write (riffSize, 4)
        || ! out.setPosition ((juce::int64) dataStart - 4) || ! out.write (dataSize, 4)
        || ! out.setPosition ((juce::int64) (dataStart + dataBytes)) || out.truncate().failed())
        return -1.0;

    out.flush();
    if (out.getStatus().failed())
        return -1.0;

    // For example, 48000 frames at 48000 Hz gives 1.0 second.
    return (double) frames / (double) rate;
}
} // namespace tuvo
