#include "SharedFile.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <signal.h>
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

/** What every temporary file written beside `file` is named with first. */
juce::String temporaryPrefixFor (const juce::File& file)
{
    return "." + file.getFileName() + ".";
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

FolderLock::FolderLock (const juce::File& folder, int waitMs)
{
    const int fd = ::open (folder.getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);

    if (fd < 0)
        return;

    // Another process holds the lock only for one read-change-write: a short wait in
    // small steps gets it, and a lock held for good costs no more than the wait.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) std::max (0, waitMs);

    while (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        busy = errno == EWOULDBLOCK;

        if (! busy || (juce::int32) (juce::Time::getMillisecondCounter() - deadline) >= 0)
        {
            ::close (fd);
            return;
        }

        juce::Thread::sleep (2);
    }

    busy = false;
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
    const auto temporary = file.getSiblingFile (temporaryPrefixFor (file) + juce::String ((int) ::getpid()) + "."
                                                + juce::String (++counter) + ".tmp");
    const auto* temporaryPath = temporary.getFullPathName().toRawUTF8();

    const auto failure = [] { return juce::Result::fail (std::strerror (errno)); };

    const int fd = ::open (temporaryPath, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0)
        return failure();

    struct stat info = {};
    const bool ok = writeAll (fd, bytes.data(), bytes.size()) && ::fsync (fd) == 0 && ::fstat (fd, &info) == 0;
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

    // The rename itself reaches the disk with the folder.
    if (const int folder = ::open (file.getParentDirectory().getFullPathName().toRawUTF8(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        folder >= 0)
    {
        ::fsync (folder);
        ::close (folder);
    }

    if (written != nullptr)
        *written = stampFrom (info);

    return juce::Result::ok();
}

int removeStaleTemporaries (const juce::File& path)
{
    const auto file = linkedTarget (path);
    const auto prefix = temporaryPrefixFor (file);
    int removed = 0;

    for (const auto& entry : juce::RangedDirectoryIterator (file.getParentDirectory(), false, prefix + "*.tmp", juce::File::findFiles))
    {
        // ".<name>.<pid>.<count>.tmp": only a name of that exact form is one of ours.
        const auto middle = entry.getFile().getFileName().substring (prefix.length()).dropLastCharacters (4);
        const auto pidText = middle.upToFirstOccurrenceOf (".", false, false);
        const auto countText = middle.fromFirstOccurrenceOf (".", false, false);

        if (pidText.isEmpty() || countText.isEmpty() || ! pidText.containsOnly ("0123456789")
            || ! countText.containsOnly ("0123456789") || pidText.length() > 9)
            continue;

        // This process finishes or removes its own; another's is stale only once that
        // process is gone.
        const auto pid = (pid_t) pidText.getIntValue();
        if (pid <= 0 || pid == ::getpid() || ::kill (pid, 0) == 0 || errno != ESRCH)
            continue;

        if (entry.getFile().deleteFile())
            ++removed;
    }

    return removed;
}
} // namespace tuvo::platform
