#pragma once

#include "UpdateEndpoints.h"

#include <atomic>
#include <memory>

namespace tuvo
{
/*  Asks the update service for the latest release, at most once in 24 hours per
    processor, on a low-priority background thread. When the release is newer than the
    running version it keeps a download address and raises a flag that the editor polls.
    Every failure (no network, a status other than 200, an answer without a usable
    version) ends the check silently. A request still under way when the checker is
    destroyed is cancelled, so destruction takes at most about 3 s.
*/
class UpdateChecker final : private juce::Thread
{
public:
    explicit UpdateChecker (UpdateEndpoints endpoints = UpdateEndpoints::release());
    /** Cancels a running request and waits for the thread to end (it is never killed). */
    ~UpdateChecker() override;

    /** Starts a check unless one started less than 24 hours ago or is still running.
        Message thread (the editor's constructor). */
    void triggerCheck();

    /** True once a check found a newer release; never false again. Any thread. */
    bool isUpdateAvailable() const noexcept { return updateAvailable.load(); }

    /** The address to open for the newer release; empty before one was found.
        Message thread. */
    juce::String getDownloadUrl() const;

    /** True while a check is running. */
    bool isChecking() const { return isThreadRunning(); }

    /** The maker's addresses this checker uses (the setup guides live on the same site). */
    const UpdateEndpoints& getEndpoints() const noexcept { return endpoints; }

private:
    void run() override;
    void finishCheck (const std::string& body);
    void cancelRequest();

    const UpdateEndpoints endpoints;

    std::atomic<bool> updateAvailable { false };
    juce::CriticalSection lock; // downloadUrl, lastCheckMs
    juce::String downloadUrl;
    juce::int64 lastCheckMs = 0;

    juce::CriticalSection requestLock; // request
    std::unique_ptr<juce::WebInputStream> request;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace tuvo
