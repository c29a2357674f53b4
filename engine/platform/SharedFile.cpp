#include "SharedFile.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuvo::platform
{
namespace
{
FileStamp stampFrom (const struct stat& info)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.device = (std::uint64_t) info.st_dev;
    stamp.inode = (std::uint64_t) info.st_ino;
    stamp.size = (std::uint64_t) info.st_size;
#if JUCE_MAC
    stamp.modifiedNs = (std::int64_t) info.st_mtimespec.tv_sec * 1000000000 + info.st_mtimespec.tv_nsec;
#else
    stamp.modifiedNs = (std::int64_t) info.st_mtim.tv_sec * 1000000000 + info.st_mtim.tv_nsec;
#endif
    return stamp;
}

bool writeAll (int fd, const char* data, std::size_t size)
{
    while (size > 0)
    {
        const auto n = ::write (fd, data, size);

        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;

        data += n;
        size -= (std::size_t) n;
    }

    return true;
}
} // namespace

FileStamp stampOf (const juce::File& file)
{
    struct stat info = {};
    if (::stat (file.getFullPathName().toRawUTF8(), &info) != 0)
        return {};

    return stampFrom (info);
}

FolderLock::FolderLock (const juce::File& folder)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        busy = errno == EWOULDBLOCK;
        ::close (fd);
        return;
    }

    descriptor = fd;
}

FolderLock::~FolderLock()
{
    if (descriptor >= 0)
        ::close (descriptor); // closing releases the lock
}

juce::File linkedTarget (const juce::File& file)
{
    char resolved[PATH_MAX];
    if (::realpath (file.getFullPathName().toRawUTF8(), resolved) != nullptr)
        return juce::File (juce::CharPointer_UTF8 (resolved));

    // A link to a file that is not there yet: where it points, link by link.
    auto target = file;
    for (int depth = 0; depth < 16 && target.isSymbolicLink(); ++depth)
        target = target.getLinkedTarget();

    return target;
}

juce::Result replaceFileAtomically (const juce::File& path, const std::string& bytes, FileStamp* written)
{
    const auto file = linkedTarget (path);

    // A name of its own for every write of every process.
    static std::atomic<unsigned> counter { 0 };
    const auto temporary = file.getSiblingFile ("." + file.getFileName() + "." + juce::String ((int) ::getpid()) + "."
                                                + juce::String (++counter) + ".tmp");
    const auto* temporaryPath = temporary.getFullPathName().toRawUTF8();

    const auto failure = [] { return juce::Result::fail (std::strerror (errno)); };

    const int fd = ::open (temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure();

    struct stat info = {};
    const bool ok = writeAll (fd, bytes.data(), bytes.size()) && ::fstat (fd, &info) == 0;
    const auto result = ok ? juce::Result::ok() : failure();
    ::close (fd);

    if (! ok)
    {
        ::unlink (temporaryPath);
        return result;
    }

    if (::rename (temporaryPath, file.getFullPathName().toRawUTF8()) != 0)
    {
        const auto renameFailure = failure();
        ::unlink (temporaryPath);
        return renameFailure;
    }

    if (written != nullptr)
        *written = stampFrom (info);

    return juce::Result::ok();
}
} // namespace tuvo::platform
