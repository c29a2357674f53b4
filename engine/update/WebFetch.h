#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <string>

/*  One GET of a small text over the web for the update check, with libcurl: cancelled
    within a twentieth of a second in every phase (name lookup included, which runs on
    libcurl's own resolver thread and is left to end by itself), never redirected from
    https to anything else, and never longer than the limits say. Any thread but the
    message thread.
*/
namespace tuvo::update
{
struct FetchLimits
{
    int connectTimeoutMs = 10000;
    int totalTimeoutMs = 30000;
    int maxRedirects = 5;
    std::size_t maxBodyBytes = 65536;
    /** A PEM file of the certificate authorities to trust; empty for the system's. */
    juce::String certificateAuthorities;
};

struct FetchResult
{
    bool completed = false; // an answer came (whatever its status)
    int status = 0;         // the HTTP status of the last answer
    std::string body;       // at most maxBodyBytes; empty when the answer was larger
};

/** Gets `address` (http or https; redirects may not leave https once there) until it
    ends, fails, times out or `cancel` becomes true. */
FetchResult fetch (const juce::String& address, const std::atomic<bool>& cancel, const FetchLimits& limits = {});
} // namespace tuvo::update
