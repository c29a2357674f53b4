#include "WebFetch.h"

#include <curl/curl.h>

#include <memory>

namespace tuvo::update
{
namespace
{
constexpr long pollMs = 50;

struct Download
{
    std::string body;
    std::size_t limit = 0;
    bool tooLarge = false;
};

size_t collect (char* data, size_t size, size_t count, void* userData)
{
    auto& download = *static_cast<Download*> (userData);
    const auto bytes = size * count;

    if (download.body.size() + bytes > download.limit)
    {
        download.tooLarge = true;
        return 0; // ends the transfer
    }

    download.body.append (data, bytes);
    return bytes;
}

void initialiseOnce()
{
    static const bool initialised = curl_global_init (CURL_GLOBAL_DEFAULT) == CURLE_OK;
    juce::ignoreUnused (initialised);
}

struct EasyDeleter
{
    void operator() (CURL* c) const { curl_easy_cleanup (c); }
};
struct MultiDeleter
{
    void operator() (CURLM* m) const { curl_multi_cleanup (m); }
};
} // namespace

FetchResult fetch (const juce::String& address, const std::atomic<bool>& cancel, const FetchLimits& limits)
{
    initialiseOnce();
    FetchResult result;

    std::unique_ptr<CURL, EasyDeleter> easy (curl_easy_init());
    std::unique_ptr<CURLM, MultiDeleter> multi (curl_multi_init());
    if (easy == nullptr || multi == nullptr)
        return result;

    // An https address stays on https through every redirect; only a plain http address
    // (a test service on this machine) may be answered over http.
    const bool secure = address.startsWithIgnoreCase ("https://");
    const char* protocols = secure ? "https" : "http,https";

    Download download;
    download.limit = limits.maxBodyBytes;

    // Every option is needed (the protocols above all): a libcurl that refuses one is not
    // used. The build asks for a libcurl that knows them all (7.87.0, for QUICK_EXIT).
    auto* e = easy.get();
    bool set = true;
    const auto option = [&] (CURLoption name, auto value) { set = set && curl_easy_setopt (e, name, value) == CURLE_OK; };

    option (CURLOPT_URL, address.toRawUTF8());
    option (CURLOPT_PROTOCOLS_STR, protocols);
    option (CURLOPT_REDIR_PROTOCOLS_STR, protocols);
    option (CURLOPT_FOLLOWLOCATION, 1L);
    option (CURLOPT_MAXREDIRS, (long) limits.maxRedirects);
    option (CURLOPT_CONNECTTIMEOUT_MS, (long) limits.connectTimeoutMs);
    option (CURLOPT_TIMEOUT_MS, (long) limits.totalTimeoutMs);
    option (CURLOPT_NOSIGNAL, 1L);
    // Cancelled, the handle is cleaned up without waiting for a lookup still under way:
    // its resolver thread is left to end by itself.
    option (CURLOPT_QUICK_EXIT, 1L);
    option (CURLOPT_MAXFILESIZE_LARGE, (curl_off_t) limits.maxBodyBytes);
    option (CURLOPT_WRITEFUNCTION, collect);
    option (CURLOPT_WRITEDATA, &download);
    option (CURLOPT_USERAGENT, "Chordwell/" CHORDWELL_VERSION_STRING);
    if (limits.certificateAuthorities.isNotEmpty())
        option (CURLOPT_CAINFO, limits.certificateAuthorities.toRawUTF8());

    if (! set)
        return result;

    if (curl_multi_add_handle (multi.get(), e) != CURLM_OK)
        return result;

    // Driven here, a twentieth of a second at a time, so that a cancel is seen at once;
    // libcurl's threaded resolver keeps a lookup that never answers off this thread.
    int running = 1;
    while (running > 0 && ! cancel.load())
    {
        if (curl_multi_perform (multi.get(), &running) != CURLM_OK)
            break;
        if (running > 0)
            curl_multi_poll (multi.get(), nullptr, 0, pollMs, nullptr);
    }

    int left = 0;
    while (auto* message = curl_multi_info_read (multi.get(), &left))
    {
        if (message->msg == CURLMSG_DONE && message->easy_handle == e && message->data.result == CURLE_OK)
        {
            long status = 0;
            curl_easy_getinfo (e, CURLINFO_RESPONSE_CODE, &status);
            result.completed = true;
            result.status = (int) status;
        }
    }

    curl_multi_remove_handle (multi.get(), e);

    if (result.completed && ! download.tooLarge)
        result.body = std::move (download.body);

    return result;
}
} // namespace tuvo::update
