#pragma once

#include <juce_core/juce_core.h>

#include <cstddef>
#include <cstdint>

namespace tuvo::render
{
/*  Where chordwell-render writes, as a Unix tool does:

    - a regular file (new or existing) is written to a temporary file beside it, which
      replaces it only once everything was written, keeping the old file's mode (and,
      for root, its owner); a read-only file is refused; Ctrl-C or SIGTERM during the
      write removes the temporary file;
    - a symbolic link is followed: the file it leads to is the one replaced;
    - a character device or a FIFO (/dev/null, /dev/stdout, a named pipe) is written in
      place, and "-" is standard output;
    - anything else (a directory, a block device, a socket) is refused.
*/
class OutputTarget final
{
public:
    /** The path as given on the command line ("-" for standard output). */
    explicit OutputTarget (const juce::String& argument);
    ~OutputTarget();

    OutputTarget (const OutputTarget&) = delete;
    OutputTarget& operator= (const OutputTarget&) = delete;

    /** Resolves the path and opens what is to be written; returns a one-line error, or
        empty when writing can begin. */
    juce::String open();

    /** The file that will be written once links are followed, for comparing with the
        input (empty for standard output). Valid after open(). */
    const juce::File& getResolvedFile() const noexcept { return resolved; }

    /** Writes bytes where the output stands; returns a one-line error, or empty. */
    juce::String write (const void* data, std::size_t numBytes);

    /** Moves where the next bytes go, for a writer that finishes its header last (FLAC);
        returns false where the output cannot go back (a pipe, a terminal). */
    bool seek (std::uint64_t offset);
    /** Where the next bytes go; the bytes written so far on an output that cannot seek. */
    std::uint64_t tell() const noexcept { return position; }
    /** The furthest any write reached. */
    std::uint64_t length() const noexcept { return end; }

    /** Puts the written file in place (regular files); returns a one-line error, or
        empty. Without it, the destructor removes the temporary file. */
    juce::String commit();

private:
    juce::String describe() const;

    const juce::String argument;
    juce::File resolved;
    int descriptor = -1;
    std::uint64_t position = 0, end = 0;
    bool inPlace = false;
    bool targetExisted = false;
    unsigned int targetMode = 0;
    unsigned int targetOwner = 0, targetGroup = 0;
    juce::File temporary;
};
} // namespace tuvo::render
