#pragma once

#include "UpdateEndpoints.h"
#include "WebFetch.h"

#include <atomic>
#include <memory>

namespace tuvo
{
/*  Asks the update service for the latest release, at most once in 24 hours per
    processor, on a low-priority background thread. When the release is newer than the
    running version it keeps a download address and raises a flag that the editor polls.
    Every failure (no network, a status other than 200, a redirect away from https, an
    answer whose version or address is not plain) ends the check silently, as "no
    update". A request still under way when the checker is destroyed is cancelled in
    whatever it is doing, name lookup included, so destruction takes a twentieth of a
    second or so.
*/
class UpdateChecker final : private juce::Thread
{
public:
    explicit UpdateChecker (UpdateEndpoints endpoints = UpdateEndpoints::release());
    /** Cancels a running request and waits for the thread to end (it is never killed). */
    ~UpdateChecker() override;

    /** Starts a check unless one started less than 24 hours ago or is still running, or
        the check was left out of this build. Message thread (the editor's constructor). */
    void triggerCheck();

    /** False in a build made without the update check (CHORDWELL_UPDATE_CHECK=OFF). */
    static bool isBuiltIn() noexcept;

    /** How every checker asks the service: update::fetch, installed by the programs that
        show a window (with the editor factory). Where none is installed, as in the
        renderer, no check is ever made and no network code is linked. Any thread. */
    using Fetch = update::FetchResult (*) (const juce::String& address, const std::atomic<bool>& cancel,
                                           const update::FetchLimits& limits);
    static void setFetch (Fetch fetch) noexcept { installedFetch.store (fetch); }

    /** True once a check found a newer release; never false again. Any thread. */
    bool isUpdateAvailable() const noexcept { return updateAvailable.load(); }

    /** The address to open for the newer release; empty before one was found.
        Message thread. */
    juce::String getDownloadUrl() const;

    /** True while a check is running. */
    bool isChecking() const { return isThreadRunning(); }

    /** Waits until the running check has ended (at once when none runs); false if it
        has not after `timeoutMs`. For tests and tools; any thread but the check's. */
    bool waitForCheck (int timeoutMs) const;

    /** The maker's addresses this checker uses (the setup guides live on the same site). */
    const UpdateEndpoints& getEndpoints() const noexcept { return endpoints; }

private:
    void run() override;
    void finishCheck (const std::string& body);

    const UpdateEndpoints endpoints;

    std::atomic<bool> updateAvailable { false };
    juce::CriticalSection lock; // downloadUrl, lastCheckMs
    juce::String downloadUrl;
    juce::int64 lastCheckMs = 0;

    std::atomic<bool> cancelled { false };
    juce::WaitableEvent checkEnded { true }; // set while no check runs

    static inline std::atomic<Fetch> installedFetch { nullptr };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
} // namespace tuvo
