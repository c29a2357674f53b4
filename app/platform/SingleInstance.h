#pragma once

#include <juce_core/juce_core.h>

#include <functional>
#include <memory>

namespace tuvo::platform
{
/*  One running app per user. The first start of a user holds a lock file in that user's
    own folder for as long as it runs, and listens on a socket beside it; a later start
    by the same user finds the lock taken, asks the running app to bring its window
    forward and leaves. Other users have their own folders, so their running copies do
    not stop this one. (JUCE's own lock is one file for the whole machine.)

    The socket accepts only peers of the same user. Everything is POSIX; the folder is
    $XDG_RUNTIME_DIR when it is a private folder of this user, else the app's own
    settings folder.
*/
class SingleInstance final
{
public:
    /** How the start went. */
    enum class Outcome
    {
        first,            // this is the user's running app now
        anotherIsRunning, // the user's app already runs
        unavailable       // the lock could not be made: go on without one
    };

    /** Takes the lock in `folder` (created as needed). While this object lives as the
        first instance, each later start calls `onAnotherStart` on the message thread. */
    SingleInstance (const juce::File& folder, std::function<void()> onAnotherStart);
    ~SingleInstance();

    SingleInstance (const SingleInstance&) = delete;
    SingleInstance& operator= (const SingleInstance&) = delete;

    Outcome getOutcome() const noexcept { return outcome; }

    /** Asks the user's running app to bring its window forward; true when it took the
        request. Only for anotherIsRunning. */
    bool askRunningInstanceToComeForward() const;

    /** The folder for this user's lock: $XDG_RUNTIME_DIR when it is an absolute path to
        a folder owned by this user that nobody else may enter, else `fallback`. */
    static juce::File lockFolder (const juce::File& fallback);

private:
    class Listener;

    Outcome outcome = Outcome::unavailable;
    int lockDescriptor = -1;
    juce::File socketFile;
    std::unique_ptr<Listener> listener;
};
} // namespace tuvo::platform
