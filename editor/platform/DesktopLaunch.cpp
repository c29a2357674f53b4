/*
 * Starts programs without a shell and hands web addresses and folders to the desktop. On Linux,
 * openInBrowser and revealInFileManager both pass xdg-open to startDetached, which spawns through
 * PATH and reaps the child on a detached thread. On macOS, JUCE's own calls do the work.
 */
#include "DesktopLaunch.h"

#include <juce_events/juce_events.h>

#if ! JUCE_MAC
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <vector>

extern char** environ;
#endif

namespace tuvo::platform
{
bool startDetached (const juce::String& program, const juce::StringArray& arguments)
{
#if JUCE_MAC
    juce::StringArray command (program);
    command.addArray (arguments);
    juce::ChildProcess child;
    return child.start (command, 0);
#else
    // The strings stay in storage until the call returns, so each char* in argv remains valid
    // while posix_spawnp reads it.
    std::vector<std::string> storage { program.toStdString() };
    for (const auto& a : arguments)
        storage.push_back (a.toStdString());

    std::vector<char*> argv;
    for (auto& s : storage)
        argv.push_back (s.data());
    // The argument array has to end in a null pointer.
    argv.push_back (nullptr);

    pid_t pid = 0;
    if (posix_spawnp (&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return false;

    // Reaped in the background, so a finished launcher leaves no zombie behind.
    std::thread ([pid] { int status = 0; waitpid (pid, &status, 0); }).detach();
    return true;
#endif
}

bool openInBrowser (const juce::String& address)
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! (address.startsWithIgnoreCase ("https://") || address.startsWithIgnoreCase ("http://")))
        return false;

#if JUCE_MAC
    return juce::URL (address).launchInDefaultBrowser();
#else
    return startDetached ("xdg-open", { address });
#endif
}

bool revealInFileManager (const juce::File& file)
{
    JUCE_ASSERT_MESSAGE_THREAD
#if JUCE_MAC
    file.revealToUser();
    return true;
#else
    // A plain file, or a path that is not an existing directory, opens its parent folder instead.
    const auto folder = file.isDirectory() ? file : file.getParentDirectory();
    return folder.isDirectory() && startDetached ("xdg-open", { folder.getFullPathName() });
#endif
}
} // namespace tuvo::platform
