#include "EditorEnvironment.h"

namespace tuvo::ui
{
namespace
{
std::function<juce::AudioDeviceManager*()>& standaloneLookup()
{
    static std::function<juce::AudioDeviceManager*()> lookup;
    return lookup;
}
} // namespace

EditorEnvironment EditorEnvironment::detect (const juce::AudioProcessor& processor)
{
    EditorEnvironment environment;
    environment.standalone = processor.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    if (environment.standalone)
        environment.deviceManager = [] { return standaloneLookup() ? standaloneLookup()() : nullptr; };
    else
        environment.daw = dawOf (juce::PluginHostType().type);

    return environment;
}

void EditorEnvironment::setStandaloneDeviceManagerLookup (std::function<juce::AudioDeviceManager*()> lookup)
{
    standaloneLookup() = std::move (lookup);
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
