#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include <optional>

/*  The workstations the setup guide walks a player through, as this platform has them:
    Ableton Live and Logic Pro on macOS; Ardour, Reaper, Bitwig Studio, Carla and any
    other LV2 or VST3 host on Linux. Each has four steps that are true for it, and a
    chapter of the online guide.
*/
namespace tuvo::ui
{
/** The workstations the setup guides cover; stored as an integer under "setupDaw".
    Which of them this platform offers: guidedHosts(). */
enum class Daw
{
    abletonLive = 0,
    logicPro = 1,
    ardour = 2,
    reaper = 3,
    bitwig = 4,
    carla = 5,
    anyHost = 6 // any other LV2 or VST3 host
};

/** The hosts offered here, in the order they are offered. */
juce::Array<Daw> guidedHosts();

/** "Ardour", "Bitwig Studio", "Any LV2/VST3 host", ... */
juce::String hostName (Daw daw);

/** The online guide's chapter ("ardour", "any-host", ...). */
juce::String guideAnchor (Daw daw);

/** The four setup steps for a host. */
juce::StringArray setupSteps (Daw daw);

/** The host as JUCE reports it: its guide (when it is one of ours, or for a host it
    knows without a guide of its own, the generic one) and the name to say. */
struct DetectedHost
{
    std::optional<Daw> daw;
    juce::String name;
};

/** What the host type (and, for hosts JUCE does not name, the host's path) tells. */
DetectedHost detectHost (juce::PluginHostType::HostType hostType, const juce::String& hostPath);
} // namespace tuvo::ui
