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

    The socket accepts only peers of the same user, and however many connect, the
    window is brought forward once per burst: a flood costs nothing that grows.
    Everything is POSIX. The folder is the first of a list that works: $XDG_RUNTIME_DIR
    when it is a private folder of this user, the app's own settings folder, then a
    private folder of this user in /tmp; one where something other than a plain file sits
    at the lock's place, or whose socket path is too long, is passed over, and the
    instance says so (getNote()).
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

    /** Takes the lock in the first of `folders` that can hold it (created as needed).
        While this object lives as the first instance, later starts call `onAnotherStart`
        on the message thread (once for a burst of them). */
    SingleInstance (const juce::Array<juce::File>& folders, std::function<void()> onAnotherStart);
    ~SingleInstance();

    SingleInstance (const SingleInstance&) = delete;
    SingleInstance& operator= (const SingleInstance&) = delete;

    Outcome getOutcome() const noexcept { return outcome; }

    /** Asks the user's running app to bring its window forward; true when it took the
        request. Only for anotherIsRunning. */
    bool askRunningInstanceToComeForward() const;

    /** When a folder was passed over: which, and why, and where the lock is instead.
        Empty when the first folder was used. */
    const juce::String& getNote() const noexcept { return note; }

    /** The folders to try, in order: $XDG_RUNTIME_DIR when it is an absolute path to a
        folder owned by this user that nobody else may enter, then `settingsFolder`, then
        /tmp/chordwell-<uid>. */
    static juce::Array<juce::File> lockFolders (const juce::File& settingsFolder);

private:
    class Listener;

    /** Tries one folder: true when the lock there was taken or found taken. */
    bool tryFolder (const juce::File& folder, juce::String& whyNot);

    Outcome outcome = Outcome::unavailable;
    int lockDescriptor = -1;
    juce::File socketFile;
    juce::String note;
    std::unique_ptr<Listener> listener;
};
} // namespace tuvo::platform
