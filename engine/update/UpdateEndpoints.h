#pragma once

#include <juce_core/juce_core.h>

namespace tuvo
{
/** Where the update check asks, where downloads live and where the setup guides are:
    the one place the maker's addresses are configured. The service answers GET <service>/api/plugin/latest; a release's
    fallback download is <downloads>releases/v<V>/Chordwell-v<V>.pkg. */
struct UpdateEndpoints
{
    juce::String serviceBase;  // no trailing slash
    juce::String downloadBase; // with a trailing slash
    juce::String currentVersion;
    juce::String websiteBase; // the maker's web site, no trailing slash
    /** The certificates the service's is checked against: a PEM file, or empty for the
        system's. */
    juce::String certificateAuthorities;

    /** The maker's service and download store, and this build's version. */
    static UpdateEndpoints release()
    {
        return { "https://api.tuvo.audio", "https://store.tuvo.audio/", CHORDWELL_VERSION_STRING, "https://tuvo.audio", {} };
    }
};
} // namespace tuvo
