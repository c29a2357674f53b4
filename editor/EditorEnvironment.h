#pragma once

#include "status/StatusSnapshot.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>

namespace tuvo::ui
{
/*  What the editor needs to know about where it runs: inside the standalone app or a
    plug-in host, which workstation hosts it, and (standalone only) the app's audio
    device manager. detect() asks JUCE; tests build their own to take either path.
*/
struct EditorEnvironment
{
    /** The standalone app (Rec button, "Audio & MIDI", headphone warning), or a host. */
    bool standalone = false;
    /** The workstation hosting the plug-in, when it is one the setup guides cover. */
    std::optional<Daw> daw;
    /** The standalone app's device manager, or null (no app, or not yet running). */
    std::function<juce::AudioDeviceManager*()> deviceManager;
    /** Stores the device manager's state in the app's settings (standalone only). */
    std::function<void()> saveDeviceState;

    /** Where this processor runs, as JUCE reports it. Message thread. */
    static EditorEnvironment detect (const juce::AudioProcessor& processor);

    /** How editors reach the standalone app's audio devices: its device manager (or
        null) and a way to save the manager's state. The app sets them while it runs and
        clears them (empty functions) before its window goes. Message thread. */
    static void setStandaloneDevices (std::function<juce::AudioDeviceManager*()> lookup, std::function<void()> save);
};

/** The workstation a JUCE host type names: Ableton Live (6 to 11, or any other Live),
    Logic Pro, or none. */
std::optional<Daw> dawOf (juce::PluginHostType::HostType hostType);
} // namespace tuvo::ui
