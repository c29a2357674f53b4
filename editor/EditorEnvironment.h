#pragma once

#include "panels/HostGuides.h"
#include "status/StatusSnapshot.h"

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_processors/juce_audio_processors.h>

#include <functional>
#include <optional>
#include <vector>

namespace tuvo::ui
{
/** A MIDI input of the app's own beside the system's (its JACK MIDI port). */
struct AppMidiInput
{
    juce::String name, identifier;
    bool enabled = false;
};

/*  What the editor needs to know about where it runs: inside the standalone app or a
    plug-in host, which workstation hosts it, and (standalone only) the app's audio
    device manager. detect() asks JUCE; tests build their own to take either path.
*/
struct EditorEnvironment
{
    /** The standalone app (Rec button, "Audio & MIDI", headphone warning), or a host. */
    bool standalone = false;
    /** The setup guide for the workstation hosting the plug-in, when it has one, and the
        host's name. */
    std::optional<Daw> daw;
    juce::String hostName;
    /** The standalone app's device manager, or null (no app, or not yet running). */
    std::function<juce::AudioDeviceManager*()> deviceManager;
    /** Stores the device manager's state in the app's settings (standalone only). */
    std::function<void()> saveDeviceState;
    /** The app's own MIDI inputs that exist now, and switching one (remembered by the
        app); empty functions without any. */
    std::function<std::vector<AppMidiInput>()> appMidiInputs;
    std::function<void (const juce::String& identifier, bool enabled)> enableAppMidiInput;

    /** Where this processor runs, as JUCE reports it. Message thread. */
    static EditorEnvironment detect (const juce::AudioProcessor& processor);

    /** How editors reach the standalone app's audio devices: its device manager (or
        null) and a way to save the manager's state. The app sets them while it runs and
        clears them (empty functions) before its window goes. Message thread. */
    static void setStandaloneDevices (std::function<juce::AudioDeviceManager*()> lookup, std::function<void()> save);

    /** The app's own MIDI inputs, as the app offers them while it runs (cleared with empty
        functions before its window goes). Message thread. */
    static void setStandaloneMidiInputs (std::function<std::vector<AppMidiInput>()> list,
                                         std::function<void (const juce::String&, bool)> enable);
};

} // namespace tuvo::ui
