/*
 * Opens and reads a file only when it is a regular file, and sorts each way that can fail into a
 * ReadProblem that describe turns into words. RegularFileInput owns a POSIX descriptor from
 * construction to destruction, and read and seek report failure while it is not open.
 * readRegularFile builds one, checks its size against the caller's limit before allocating, and
 * reads it whole in one call.
 */
#include "RegularFile.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuvo::platform
{
juce::String describe (ReadProblem problem)
{
    switch (problem)
    {
        case ReadProblem::none: return {};
        case ReadProblem::missing: return "no such file";
        case ReadProblem::directory: return "it is a directory";
        case ReadProblem::notARegularFile: return "it is not a regular file (a FIFO, device or socket)";
        case ReadProblem::unreadable: return "it cannot be read";
        case ReadProblem::tooLarge: return "it is too large";
    }
    return {};
}

RegularFileInput::RegularFileInput (const juce::File& file)
{
    // Without blocking: opening a FIFO for reading would otherwise wait for a writer.
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);

    if (fd < 0)
    {
        // ENOTDIR counts as missing, since a path that runs through a plain file, such as a.txt/b,
        // names nothing.
        openProblem = errno == ENOENT || errno == ENOTDIR ? ReadProblem::missing : ReadProblem::unreadable;
        return;
    }

    struct stat info = {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        // If fstat itself fails, info stays zeroed, so the problem is reported as notARegularFile.
        openProblem = S_ISDIR (info.st_mode) ? ReadProblem::directory : ReadProblem::notARegularFile;
        ::close (fd);
        return;
    }

    // Reads of a regular file never block; the flag only matters for other kinds.
    ::fcntl (fd, F_SETFL, ::fcntl (fd, F_GETFL) & ~O_NONBLOCK);
    descriptor = fd;
    fileSize = (std::uint64_t) info.st_size;
}

RegularFileInput::~RegularFileInput()
{
    if (descriptor >= 0)
        ::close (descriptor);
}

std::int64_t RegularFileInput::read (void* destination, std::size_t numBytes) noexcept
{
    if (descriptor < 0)
        return -1;

    auto* out = static_cast<char*> (destination);
    std::size_t done = 0;

    // ::read may return fewer bytes than asked, so the loop goes on until the buffer is full, the
    // file ends or an error occurs; a read interrupted by a signal is simply retried.
    while (done < numBytes)
    {
        const auto n = ::read (descriptor, out + done, numBytes - done);

        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;

        done += (std::size_t) n;
    }

    return (std::int64_t) done;
}

bool RegularFileInput::seek (std::uint64_t position) noexcept
{
    return descriptor >= 0 && ::lseek (descriptor, (off_t) position, SEEK_SET) == (off_t) position;
}

std::optional<std::string> readRegularFile (const juce::File& file, std::uint64_t maxBytes, ReadProblem* problem)
{
    const auto fail = [problem] (ReadProblem why) -> std::optional<std::string> {
        if (problem != nullptr)
            *problem = why;
        return std::nullopt;
    };

    RegularFileInput input (file);

    if (! input.isOpen())
        return fail (input.problem());
    // Checked before the string is allocated, so an oversized file never costs memory; a maxBytes
    // of 0 admits only empty files.
    if (input.size() > maxBytes)
        return fail (ReadProblem::tooLarge);

    std::string content ((std::size_t) input.size(), '\0');
    const auto n = input.read (content.data(), content.size());

    if (n < 0)
        return fail (ReadProblem::unreadable);

    // A file that shrank while it was read gives what it still held.
    content.resize ((std::size_t) n);

    if (problem != nullptr)
        *problem = ReadProblem::none;

    return content;
}
} // namespace tuvo::platform
