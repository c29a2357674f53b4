/*
 * Runs the update check on the checker's own low-priority thread. triggerCheck, on the message
 * thread, allows one check a day and starts the thread. run calls the installed fetch and passes a
 * completed 200 answer with a body to finishCheck, which checks the JSON, version and address and
 * compares versions. Results reach other threads through the locked downloadUrl and the atomic
 * updateAvailable flag. checkEnded is reset before each start and signalled as run's last step.
 */
#include "UpdateChecker.h"

#include "UpdateText.h"

#include <juce_events/juce_events.h>

#include <chrono>

namespace tuvo
{
namespace
{
constexpr juce::int64 dayMs = 86400000;

juce::int64 wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}
} // namespace

UpdateChecker::UpdateChecker (UpdateEndpoints endpointsToUse)
    : juce::Thread ("Tuvo UpdateChecker"),
      endpoints (std::move (endpointsToUse))
{
    // Starts signalled, so waitForCheck returns at once before any check has run.
    checkEnded.signal();
}

UpdateChecker::~UpdateChecker()
{
    // The request sees this within a twentieth of a second, whatever it is waiting for.
    cancelled = true;
    signalThreadShouldExit();
    // A negative timeout waits without limit, so the thread is never killed.
    stopThread (-1);
}

bool UpdateChecker::isBuiltIn() noexcept
{
    return CHORDWELL_UPDATE_CHECK != 0;
}

void UpdateChecker::triggerCheck()
{
    JUCE_ASSERT_MESSAGE_THREAD
    if (! isBuiltIn() || installedFetch.load() == nullptr)
        return;

    const auto now = wallClockMs();

    {
        const juce::ScopedLock sl (lock);
        // A lastCheckMs of 0 means never checked. A trigger 23 hours after the last stamp is
        // skipped, and one after 24 hours goes ahead. The stamp is taken before the thread starts,
        // so a failed check also waits a day.
        if (lastCheckMs != 0 && now - lastCheckMs < dayMs)
            return;
        lastCheckMs = now;
    }

    if (! isThreadRunning())
    {
        checkEnded.reset();
        startThread (juce::Thread::Priority::low);
    }
}

bool UpdateChecker::waitForCheck (int timeoutMs) const
{
    // The check signals as its last step; the thread is gone a moment later.
    return checkEnded.wait (timeoutMs) && waitForThreadToExit (timeoutMs);
}

juce::String UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (lock);
    return downloadUrl;
}

void UpdateChecker::run()
{
    update::FetchLimits limits;
    limits.certificateAuthorities = endpoints.certificateAuthorities;
    const auto answer = installedFetch.load() (endpoints.serviceBase + "/api/plugin/latest", cancelled, limits);

    // threadShouldExit is raised by the destructor, so an answer arriving during destruction is
    // dropped.
    if (! threadShouldExit() && answer.completed && answer.status == 200 && ! answer.body.empty())
        finishCheck (answer.body);

    checkEnded.signal();
}

void UpdateChecker::finishCheck (const std::string& body)
{
    const auto answer = update::readReleaseAnswer (body);
    if (! answer.has_value())
        return;

    const auto& latest = answer->version;
    const auto& url = answer->downloadUrl;

    // Only plain answers count: a version of digits and dots, and an address that is
    // missing (the store's own is used) or a plain web address.
    if (! update::isPlainVersion (latest))
        return;

    const bool noAddress = url.empty() || url == "null";
    if (! noAddress && ! update::isPlainWebAddress (url))
        return;

    int runningMajor = 0, runningMinor = 0, runningPatch = 0;
    int major = 0, minor = 0, patch = 0;

    if (! update::parseSemver (endpoints.currentVersion.toStdString(), runningMajor, runningMinor, runningPatch)
        || ! update::parseSemver (latest, major, minor, patch))
        return;

    // Running 1.6.0 against 1.10.0 compares the minors 6 and 10 as numbers, so 1.10.0 is newer. An
    // equal version is not newer.
    const bool newer = major != runningMajor ? major > runningMajor
        : minor != runningMinor              ? minor > runningMinor
                                             : patch > runningPatch;
    if (! newer)
        return;

    {
        const juce::ScopedLock sl (lock);
        // With no address, latest "1.7.0" gives
        // <downloadBase>releases/v1.7.0/Chordwell-v1.7.0.pkg.
        downloadUrl = noAddress ? endpoints.downloadBase + "releases/v" + juce::String (latest) + "/Chordwell-v"
                + juce::String (latest) + ".pkg"
                                : juce::String (url);
    }

    updateAvailable.store (true);
}
} // namespace tuvo
