#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>
#include <optional>
#include <string>

/*  Reading files that must be read whole (the mapping file, a MIDI file) or streamed
    from start to end (a WAV file). Only regular files are read: a FIFO, a device or a
    socket where a file is expected would block a read forever, or never end. The file
    is opened without blocking and checked on the open descriptor, so nothing can swap
    it between the check and the read. Symbolic links are followed.
*/
namespace tuvo::platform
{
/** Why a file could not be read. */
enum class ReadProblem
{
    none,
    missing,
    directory,
    notARegularFile, // a FIFO, device or socket
    unreadable,      // no permission, or a read error
    tooLarge
};

/** A phrase for messages: "no such file", "it is a directory", ... */
juce::String describe (ReadProblem problem);

/** An open regular file, read from the start; closed when destroyed. */
class RegularFileInput final
{
public:
    /** Opens the file; problem() says why when it is not open. */
    explicit RegularFileInput (const juce::File& file);
    ~RegularFileInput();

    RegularFileInput (const RegularFileInput&) = delete;
    RegularFileInput& operator= (const RegularFileInput&) = delete;

    bool isOpen() const noexcept { return descriptor >= 0; }
    ReadProblem problem() const noexcept { return openProblem; }

    /** The file's size in bytes when it was opened. */
    std::uint64_t size() const noexcept { return fileSize; }

    /** Reads up to numBytes at the current position; returns how many were read (fewer
        only at the end of the file), or -1 on a read error. */
    std::int64_t read (void* destination, std::size_t numBytes) noexcept;

    /** Moves to an absolute position; false on failure. */
    bool seek (std::uint64_t position) noexcept;

private:
    int descriptor = -1;
    ReadProblem openProblem = ReadProblem::none;
    std::uint64_t fileSize = 0;
};

/** The whole content of a regular file as bytes (NUL bytes included), or nothing with
    the reason in `problem`. Files larger than maxBytes are refused. */
std::optional<std::string> readRegularFile (const juce::File& file, std::uint64_t maxBytes,
                                            ReadProblem* problem = nullptr);
} // namespace tuvo::platform
