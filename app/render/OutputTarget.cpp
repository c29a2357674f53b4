#include "OutputTarget.h"

#include "engine/Utf8.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace tuvo::render
{
namespace
{
// The temporary file a signal must not leave behind. Written before the handlers are
// installed and read only by them, so a plain buffer is enough.
char pendingTemporary[PATH_MAX + 1] = {};
volatile std::sig_atomic_t havePendingTemporary = 0;
constexpr int cleanedSignals[] = { SIGINT, SIGTERM, SIGHUP };

extern "C"
{
static void removeTemporaryAndDie (int signalNumber)
{
    if (havePendingTemporary != 0)
        ::unlink (pendingTemporary);

    std::signal (signalNumber, SIG_DFL);
    std::raise (signalNumber);
}
}

void watchTemporary (const juce::File& file)
{
    const auto* path = file.getFullPathName().toRawUTF8();
    std::strncpy (pendingTemporary, path, PATH_MAX);
    havePendingTemporary = 1;

    for (const int s : cleanedSignals)
        std::signal (s, removeTemporaryAndDie);
}

void forgetTemporary()
{
    for (const int s : cleanedSignals)
        std::signal (s, SIG_DFL);

    havePendingTemporary = 0;
}

juce::String systemError() { return juce::String (std::strerror (errno)); }

mode_t currentUmask()
{
    const mode_t mask = ::umask (022);
    ::umask (mask);
    return mask;
}
} // namespace

OutputTarget::OutputTarget (const juce::String& argumentGiven) : argument (argumentGiven) {}

OutputTarget::~OutputTarget()
{
    if (descriptor >= 0 && ! (inPlace && descriptor == STDOUT_FILENO))
        ::close (descriptor);

    if (temporary != juce::File())
    {
        ::unlink (temporary.getFullPathName().toRawUTF8());
        forgetTemporary();
    }
}

juce::String OutputTarget::describe() const
{
    return argument == "-" ? juce::String ("standard output") : "\"" + argument + "\"";
}

juce::String OutputTarget::open()
{
    if (argument == "-")
    {
        if (::isatty (STDOUT_FILENO))
            return "standard output is a terminal; give an output file or redirect it";

        descriptor = STDOUT_FILENO;
        inPlace = true;
        return {};
    }

    const auto given = juce::File::getCurrentWorkingDirectory().getChildFile (argument);
    struct stat info = {};

    // A device or a pipe is written in place, like any Unix tool writes it, opened by the
    // name given: the kernel follows links such as /dev/stdout to it, even where they
    // do not read as a path (a pipe).
    if (::stat (given.getFullPathName().toRawUTF8(), &info) == 0 && (S_ISCHR (info.st_mode) || S_ISFIFO (info.st_mode)))
    {
        descriptor = ::open (given.getFullPathName().toRawUTF8(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
        if (descriptor < 0)
            return "cannot write output " + describe() + ": " + systemError();
        inPlace = true;
        return {};
    }

    // Follow symbolic links to the file they lead to; that is the one replaced.
    juce::File path = given;
    bool exists = false;

    for (int hops = 0;; ++hops)
    {
        if (::lstat (path.getFullPathName().toRawUTF8(), &info) != 0)
        {
            if (errno != ENOENT)
                return "cannot write output " + describe() + ": " + systemError();
            break;
        }

        if (! S_ISLNK (info.st_mode))
        {
            exists = true;
            break;
        }

        if (hops == 40)
            return "cannot write output " + describe() + ": too many symbolic links";

        char target[PATH_MAX + 1] = {};
        const auto length = ::readlink (path.getFullPathName().toRawUTF8(), target, PATH_MAX);
        if (length < 0)
            return "cannot write output " + describe() + ": " + systemError();

        if (! isValidUtf8 (target, (std::size_t) length))
            return "cannot write output " + describe() + ": a symbolic link on the way is not UTF-8 text";

        path = path.getParentDirectory().getChildFile (juce::String::fromUTF8 (target, (int) length));
    }

    resolved = path;

    if (exists && S_ISDIR (info.st_mode))
        return "output " + describe() + " is a directory";

    if (exists && ! S_ISREG (info.st_mode))
        return "output " + describe() + " is not a regular file, character device or FIFO";

    if (exists && (::access (path.getFullPathName().toRawUTF8(), W_OK) != 0 || (info.st_mode & 0222) == 0))
        return "output " + describe() + " is read-only";

    if (! path.getParentDirectory().isDirectory())
        return "cannot write output " + describe() + ": its folder does not exist";

    targetExisted = exists;
    targetMode = exists ? (unsigned int) (info.st_mode & 07777) : (unsigned int) (0666 & ~currentUmask());
    targetOwner = (unsigned int) info.st_uid;
    targetGroup = (unsigned int) info.st_gid;

    // Everything goes to a temporary file beside the target first, so that a failed or
    // interrupted run never leaves half a file in its place.
    auto pattern = path.getParentDirectory().getChildFile ("." + path.getFileName() + ".XXXXXX").getFullPathName().toStdString();
    descriptor = ::mkstemp (pattern.data());
    if (descriptor < 0)
        return "cannot write output " + describe() + ": " + systemError();

    ::fcntl (descriptor, F_SETFD, FD_CLOEXEC);
    temporary = juce::File (juce::String::fromUTF8 (pattern.c_str()));
    watchTemporary (temporary);
    return {};
}

juce::String OutputTarget::write (const void* data, std::size_t numBytes)
{
    const auto* bytes = static_cast<const char*> (data);

    while (numBytes > 0)
    {
        const auto written = ::write (descriptor, bytes, numBytes);

        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return "cannot write output " + describe() + ": " + systemError();

        bytes += written;
        numBytes -= (std::size_t) written;
        position += (std::uint64_t) written;
        end = std::max (end, position);
    }

    return {};
}

bool OutputTarget::seek (std::uint64_t offset)
{
    if (inPlace || descriptor < 0 || ::lseek (descriptor, (off_t) offset, SEEK_SET) < 0)
        return false;

    position = offset;
    return true;
}

juce::String OutputTarget::commit()
{
    if (inPlace)
        return {};

    // The new file takes the old one's place with its mode (and owner, when root may).
    ::fchmod (descriptor, (mode_t) targetMode);
    if (targetExisted && ::geteuid() == 0)
    {
        [[maybe_unused]] const auto ignored = ::fchown (descriptor, (uid_t) targetOwner, (gid_t) targetGroup);
    }

    const bool closed = ::close (descriptor) == 0;
    descriptor = -1;

    if (! closed || ::rename (temporary.getFullPathName().toRawUTF8(), resolved.getFullPathName().toRawUTF8()) != 0)
        return "cannot write output " + describe() + ": " + systemError();

    temporary = juce::File();
    forgetTemporary();
    return {};
}
} // namespace tuvo::render
