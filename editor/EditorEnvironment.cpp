#include "EditorEnvironment.h"

namespace tuvo::ui
{
namespace
{
struct StandaloneDevices
{
    std::function<juce::AudioDeviceManager*()> lookup;
    std::function<void()> save;
};

StandaloneDevices& standaloneDevices()
{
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
        environment.deviceManager = []
        {
            const auto& lookup = standaloneDevices().lookup;
            return lookup ? lookup() : nullptr;
        };
        environment.saveDeviceState = []
        {
            if (const auto& save = standaloneDevices().save)
                save();
        };
    }
    else
        environment.daw = dawOf (juce::PluginHostType().type);

    return environment;
}

void EditorEnvironment::setStandaloneDevices (std::function<juce::AudioDeviceManager*()> lookup, std::function<void()> save)
{
    standaloneDevices() = { std::move (lookup), std::move (save) };
}

std::optional<Daw> dawOf (juce::PluginHostType::HostType hostType)
{
    using H = juce::PluginHostType;

    for (auto live : { H::AbletonLive6, H::AbletonLive7, H::AbletonLive8, H::AbletonLive9, H::AbletonLive10,
                       H::AbletonLive11, H::AbletonLiveGeneric })
        if (hostType == live)
            return Daw::abletonLive;

    if (hostType == H::AppleLogic)
        return Daw::logicPro;

    return std::nullopt;
}
} // namespace tuvo::ui
