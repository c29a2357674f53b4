/*
 * Fills an EditorEnvironment from the processor's wrapper type. In the standalone app, its device
 * and MIDI functions read one static registry that the app fills and clears through
 * setStandaloneDevices and setStandaloneMidiInputs. In a host, it records the detected workstation
 * and the host's name instead. The lambdas look the registry up on each call, so an environment
 * built before the app registers, or kept after it clears, sees the current entries.
 */
#include "EditorEnvironment.h"

#include "panels/HostGuides.h"

namespace tuvo::ui
{
namespace
{
// Shared by every editor. An empty function means the app has not registered it or has cleared it.
struct StandaloneDevices
{
    std::function<juce::AudioDeviceManager*()> lookup;
    std::function<void()> save;
    std::function<std::vector<AppMidiInput>()> midiInputs;
    std::function<void (const juce::String&, bool)> enableMidiInput;
};

StandaloneDevices& standaloneDevices()
{
    // Function-local static, built on first use.
    static StandaloneDevices devices;
    return devices;
}
} // namespace

EditorEnvironment EditorEnvironment::detect (const juce::AudioProcessor& processor)
{
    EditorEnvironment environment;
    environment.standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    if (environment.standalone)
    {
        // Checked on each call, so a cleared lookup gives null instead of calling an empty
        // function.
        environment.deviceManager = [] {
            const auto& lookup = standaloneDevices().lookup;
            return lookup ? lookup() : nullptr;
        };
        environment.saveDeviceState = [] {
            if (const auto& save = standaloneDevices().save)
                save();
        };
        environment.appMidiInputs = [] {
            const auto& list = standaloneDevices().midiInputs;
            return list ? list() : std::vector<AppMidiInput>();
        };
        environment.enableAppMidiInput = [] (const juce::String& identifier, bool enabled) {
            if (const auto& enable = standaloneDevices().enableMidiInput)
                enable (identifier, enabled);
        };
    }
    else
    {
        // Only the host path sets these, so standalone leaves daw empty and hostName blank.
        const auto host = detectHost (juce::PluginHostType().type, juce::PluginHostType::getHostPath());
        environment.daw = host.daw;
        environment.hostName = host.name;
    }

    return environment;
}

void EditorEnvironment::setStandaloneDevices (std::function<juce::AudioDeviceManager*()> lookup, std::function<void()> save)
{
    standaloneDevices().lookup = std::move (lookup);
    standaloneDevices().save = std::move (save);
}

void EditorEnvironment::setStandaloneMidiInputs (std::function<std::vector<AppMidiInput>()> list,
                                                 std::function<void (const juce::String&, bool)> enable)
{
    standaloneDevices().midiInputs = std::move (list);
    standaloneDevices().enableMidiInput = std::move (enable);
}

} // namespace tuvo::ui
