#include "UpdateChecker.h"

#include "UpdateText.h"

#include <chrono>

namespace tuvo
{
namespace
{
constexpr juce::int64 dayMs = 86400000;
constexpr int connectionTimeoutMs = 10000;
constexpr int maxRedirects = 5;
constexpr int stopTimeoutMs = 3000;
constexpr size_t maxBodyBytes = 65536;

juce::int64 wallClockMs()
{
    using namespace std::chrono;
    return duration_cast<milliseconds> (system_clock::now().time_since_epoch()).count();
}
} // namespace

UpdateChecker::UpdateChecker (UpdateEndpoints endpointsToUse)
    : juce::Thread ("Tuvo UpdateChecker"), endpoints (std::move (endpointsToUse))
{
}

UpdateChecker::~UpdateChecker()
{
    signalThreadShouldExit();

    // Cancelling wakes a request blocked in the network within a second; keep cancelling
    // in case the request was being opened at that moment. The thread is never killed.
    const auto deadline = juce::Time::getMillisecondCounter() + (juce::uint32) stopTimeoutMs;
    while (isThreadRunning())
    {
        cancelRequest();
        waitForThreadToExit (juce::Time::getMillisecondCounter() < deadline ? 50 : 200);
    }
}

void UpdateChecker::triggerCheck()
{
    const auto now = wallClockMs();

    {
        const juce::ScopedLock sl (lock);
        if (lastCheckMs != 0 && now - lastCheckMs < dayMs)
            return;
        lastCheckMs = now;
    }

    if (! isThreadRunning())
        startThread (juce::Thread::Priority::low);
}

juce::String UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (lock);
    return downloadUrl;
}

void UpdateChecker::cancelRequest()
{
    const juce::ScopedLock sl (requestLock);
    if (request != nullptr)
        request->cancel();
}

void UpdateChecker::run()
{
    juce::WebInputStream* stream = nullptr;

    {
        const juce::ScopedLock sl (requestLock);
        if (threadShouldExit())
            return;

        request = std::make_unique<juce::WebInputStream> (juce::URL (endpoints.serviceBase + "/api/plugin/latest"), false);
        request->withConnectionTimeout (connectionTimeoutMs).withNumRedirectsToFollow (maxRedirects);
        stream = request.get();
    }

    std::string body;

    if (stream->connect (nullptr) && ! threadShouldExit() && stream->getStatusCode() == 200)
    {
        char chunk[4096];
        while (! threadShouldExit() && body.size() < maxBodyBytes)
        {
            const int got = stream->read (chunk, (int) sizeof (chunk));
            if (got <= 0)
                break;
            body.append (chunk, (size_t) got);
        }
    }

    {
        const juce::ScopedLock sl (requestLock);
        request.reset();
    }

    if (! threadShouldExit() && ! body.empty())
        finishCheck (body);
}

void UpdateChecker::finishCheck (const std::string& body)
{
    const auto latest = update::extractJsonString (body, "version");
    const auto url = update::extractJsonString (body, "download_url");

    if (latest.empty() || latest == "null")
        return;

    int runningMajor = 0, runningMinor = 0, runningPatch = 0;
    int major = 0, minor = 0, patch = 0;

    if (! update::parseSemver (endpoints.currentVersion.toStdString(), runningMajor, runningMinor, runningPatch)
        || ! update::parseSemver (latest, major, minor, patch))
        return;

    const bool newer = major != runningMajor ? major > runningMajor
                     : minor != runningMinor ? minor > runningMinor
                                             : patch > runningPatch;
    if (! newer)
        return;

    {
        const juce::ScopedLock sl (lock);

        // Only a web address may reach the browser; anything else counts as missing.
        if (url.empty() || url == "null" || ! update::isWebAddress (url))
            downloadUrl = endpoints.downloadBase + "releases/v" + juce::String (latest) + "/Chordwell-v" + juce::String (latest) + ".pkg";
        else
            downloadUrl = juce::String (url);
    }

    updateAvailable.store (true);
}
} // namespace tuvo
