/*
 * Keeps one running copy of the app per user with an exclusive flock on a lock file and a Unix
 * socket beside it. The constructor tries each folder in turn through tryFolder, which sets the
 * outcome and the socket path. Only the first instance binds that socket, and its Listener thread
 * accepts connections and posts the callback to the message thread. A later start only connects to
 * the socket. The destructor stops the listener before removing the socket, then releases the lock
 * by closing its descriptor.
 */
#include "SingleInstance.h"

#include <juce_events/juce_events.h>

#include <atomic>
#include <memory>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace tuvo::platform
{
namespace
{
// The >= test leaves room for the terminating zero that memset supplies; with a 108-byte sun_path,
// as on Linux, paths of up to 107 bytes fit.
bool addressFor (const juce::File& file, sockaddr_un& address) noexcept
{
    const auto* path = file.getFullPathName().toRawUTF8();
    const auto length = std::strlen (path);

    // A path too long for a socket address leaves the app without the wake-up call.
    if (length >= sizeof (address.sun_path))
        return false;

    std::memset (&address, 0, sizeof (address));
    address.sun_family = AF_UNIX;
    std::memcpy (address.sun_path, path, length);
    return true;
}

/** Only the user's own later starts may bring the window forward. */
bool peerIsThisUser (int connection) noexcept
{
#if defined(SO_PEERCRED)
    // SO_PEERCRED reports the uid of the process at the other end, and getpeereid gives the same
    // where that option is absent. A failed query counts as another user.
    ucred credentials {};
    socklen_t size = sizeof (credentials);
    return ::getsockopt (connection, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 && credentials.uid == ::getuid();
#else
    uid_t uid = 0;
    gid_t gid = 0;
    return ::getpeereid (connection, &uid, &gid) == 0 && uid == ::getuid();
#endif
}
} // namespace

/** Waits for later starts on the socket and passes each one to the message thread. */
class SingleInstance::Listener final : private juce::Thread
{
public:
    Listener (int listeningSocket, std::function<void()> onConnection)
        : juce::Thread ("Chordwell instance"),
          socket (listeningSocket),
          callback (std::move (onConnection)),
          pending (std::make_shared<std::atomic<bool>> (false))
    {
        // The pipe only exists to wake poll() from the destructor, and the thread is started only
        // when the pipe was made.
        if (::pipe (wake) == 0)
        {
            ::fcntl (wake[0], F_SETFD, FD_CLOEXEC);
            ::fcntl (wake[1], F_SETFD, FD_CLOEXEC);
            startThread();
        }
    }

    ~Listener() override
    {
        // The flag is set first and a byte is written next, so that a poll() with no timeout
        // returns. stopThread then waits up to two seconds for run() to see either.
        signalThreadShouldExit();
        if (wake[1] >= 0)
        {
            const char byte = 0;
            [[maybe_unused]] const auto written = ::write (wake[1], &byte, 1);
        }
        stopThread (2000);

        // The listening socket belongs to the Listener from construction, so it is closed here,
        // after the thread has stopped using it.
        for (const int fd : { wake[0], wake[1], socket })
            if (fd >= 0)
                ::close (fd);
    }

private:
    void run() override
    {
        // Slot 0 is the listening socket and slot 1 is the pipe's read end.
        pollfd watched[2] = { { socket, POLLIN, 0 }, { wake[0], POLLIN, 0 } };

        while (! threadShouldExit())
        {
            // The wait has no timeout. A signal only makes it wait again; any other poll error
            // ends the thread.
            if (::poll (watched, 2, -1) < 0)
            {
                if (errno == EINTR)
                    continue;
                return;
            }

            // Any event on the pipe, data or hang-up, means the destructor wants the thread gone.
            if (watched[1].revents != 0)
                return;

            if ((watched[0].revents & POLLIN) == 0)
                continue;

            const int connection = ::accept (socket, nullptr, nullptr);
            if (connection < 0)
                continue;

            // One call on the message thread answers every start that came before it runs:
            // a flood of connections queues one message, not one each.
            if (peerIsThisUser (connection) && ! pending->exchange (true))
                juce::MessageManager::callAsync ([flag = pending, call = callback] {
                    // The flag is cleared before the callback runs, so a start that arrives during
                    // the callback queues a new call instead of being lost.
                    flag->store (false);
                    call();
                });

            ::close (connection);
        }
    }

    const int socket;
    const std::function<void()> callback;
    const std::shared_ptr<std::atomic<bool>> pending; // a call is queued and has not run yet
    // These stay -1 until pipe() succeeds, and the destructor skips negative ends.
    int wake[2] = { -1, -1 };
};

// The loop stops at the first folder where tryFolder returns true, whether it took the lock or
// found it taken. The reasons of the folders before it become the note.
SingleInstance::SingleInstance (const juce::Array<juce::File>& folders, std::function<void()> onAnotherStart)
{
    juce::StringArray passedOver;

    for (const auto& folder : folders)
    {
        juce::String whyNot;
        if (tryFolder (folder, whyNot))
        {
            if (! passedOver.isEmpty())
                note = passedOver.joinIntoString ("; ") + "; the instance lock is in " + folder.getFullPathName() + " instead";
            break;
        }
        passedOver.add (folder.getFullPathName() + " cannot hold the instance lock (" + whyNot + ")");
    }

    // When no folder worked, every folder's reason was gathered, joined with "; ".
    if (outcome == Outcome::unavailable)
        note = passedOver.joinIntoString ("; ");

    if (outcome != Outcome::first)
        return;

    // The lock is ours, so a socket left here is a crashed run's.
    sockaddr_un address {};
    // bind refuses a path that already exists, which is why the leftover file is unlinked first.
    addressFor (socketFile, address); // checked to fit in tryFolder
    ::unlink (address.sun_path);
    const int listening = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (listening < 0)
        return;

    ::fcntl (listening, F_SETFD, FD_CLOEXEC);
    // chmod 0600 keeps other users from connecting at all, and peerIsThisUser still checks each
    // connection. listen keeps up to 4 unaccepted connections waiting.
    if (::bind (listening, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) != 0
        || ::chmod (address.sun_path, 0600) != 0
        || ::listen (listening, 4) != 0)
    {
        ::close (listening);
        // The outcome stays first even without a socket; later starts then get false from
        // askRunningInstanceToComeForward.
        return;
    }

    listener = std::make_unique<Listener> (listening, std::move (onAnotherStart));
}

bool SingleInstance::tryFolder (const juce::File& folder, juce::String& whyNot)
{
    if (! folder.isDirectory() && folder.createDirectory().failed())
    {
        whyNot = "the folder cannot be made";
        return false;
    }

    const auto lockFile = folder.getChildFile ("chordwell.lock");
    sockaddr_un address {};
    if (! addressFor (folder.getChildFile ("chordwell.socket"), address))
    {
        whyNot = "its path is too long for a socket";
        return false;
    }

    // Only a plain file holds the lock: a folder or a link there (placed by mistake or on
    // purpose) must not silently leave the app without one.
    const int fd = ::open (lockFile.getFullPathName().toRawUTF8(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0)
    {
        whyNot = juce::String (std::strerror (errno)) + " at " + lockFile.getFileName();
        return false;
    }

    struct stat info = {};
    if (::fstat (fd, &info) != 0 || ! S_ISREG (info.st_mode))
    {
        ::close (fd);
        whyNot = lockFile.getFileName() + " is not a plain file";
        return false;
    }

    // This is set before the lock attempt, so that both first and anotherIsRunning know where the
    // socket is.
    socketFile = folder.getChildFile ("chordwell.socket");

    // LOCK_NB makes a held lock fail at once with EWOULDBLOCK, which means another copy is
    // running; any other error passes the folder over.
    if (::flock (fd, LOCK_EX | LOCK_NB) != 0)
    {
        const bool taken = errno == EWOULDBLOCK;
        ::close (fd);
        if (! taken)
        {
            whyNot = "it cannot be locked";
            return false;
        }
        outcome = Outcome::anotherIsRunning;
        return true;
    }

    // The open descriptor is the lock: it is held until the destructor closes it, and the kernel
    // releases it if the process dies.
    lockDescriptor = fd;
    outcome = Outcome::first;
    return true;
}

SingleInstance::~SingleInstance()
{
    if (outcome == Outcome::first)
    {
        // The listener goes first, so its thread has stopped accepting before the socket file is
        // removed.
        listener.reset();
        ::unlink (socketFile.getFullPathName().toRawUTF8());
    }

    if (lockDescriptor >= 0)
        ::close (lockDescriptor);
}

bool SingleInstance::askRunningInstanceToComeForward() const
{
    sockaddr_un address {};
    if (outcome != Outcome::anotherIsRunning || ! addressFor (socketFile, address))
        return false;

    const int connection = ::socket (AF_UNIX, SOCK_STREAM, 0);
    if (connection < 0)
        return false;

    // A successful connect is the whole message: the listener acts on the accept and sends nothing
    // back.
    const bool connected = ::connect (connection, reinterpret_cast<const sockaddr*> (&address), sizeof (address)) == 0;
    ::close (connection);
    return connected;
}

juce::Array<juce::File> SingleInstance::lockFolders (const juce::File& settingsFolder)
{
    juce::Array<juce::File> folders;
    const char* runtime = std::getenv ("XDG_RUNTIME_DIR");
    struct stat info = {};

    // The folder is used only when it is an absolute path to a directory owned by this user with
    // no group or other permission bits, for example mode 0700.
    if (runtime != nullptr && juce::File::isAbsolutePath (runtime) && ::stat (runtime, &info) == 0
        && S_ISDIR (info.st_mode) && info.st_uid == ::getuid() && (info.st_mode & 077) == 0)
        folders.add (juce::File (runtime));

    folders.add (settingsFolder);

    // Last, a short path of this user's own: made private, and used only when it is.
    const juce::File temporary ("/tmp/chordwell-" + juce::String ((int) ::getuid()));
    ::mkdir (temporary.getFullPathName().toRawUTF8(), 0700);
    if (::lstat (temporary.getFullPathName().toRawUTF8(), &info) == 0 && S_ISDIR (info.st_mode) && info.st_uid == ::getuid()
        && (info.st_mode & 077) == 0)
        folders.add (temporary);

    return folders;
}
} // namespace tuvo::platform
