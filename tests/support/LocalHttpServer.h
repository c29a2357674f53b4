#pragma once

#include <juce_core/juce_core.h>

#include <atomic>

namespace tuvo::test
{
/** A tiny HTTP server on 127.0.0.1 for one test: answers every request with the status
    and body given, or, when told to hang, accepts and never answers until it stops. */
class LocalHttpServer final : private juce::Thread
{
public:
    LocalHttpServer (int status, juce::String body, bool hang = false);
    ~LocalHttpServer() override;

    /** "http://127.0.0.1:<port>" */
    juce::String baseUrl() const;

    /** Requests received so far, and the path of the last one. */
    int requestCount() const noexcept { return requests.load(); }
    juce::String lastPath() const;

private:
    void run() override;

    const int status;
    const juce::String body;
    const bool hang;
    juce::StreamingSocket listener;
    std::atomic<int> requests { 0 };
    juce::CriticalSection pathLock;
    juce::String path;
    juce::OwnedArray<juce::StreamingSocket> heldConnections;
};
} // namespace tuvo::test
