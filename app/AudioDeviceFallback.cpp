#include "AudioDeviceFallback.h"

namespace tuvo
{
namespace
{
bool givesOutput (const juce::AudioIODevice* device)
{
    return device != nullptr && ! device->getActiveOutputChannels().isZero();
}
} // namespace

bool fallBackToDefaultDeviceIfSilent (juce::AudioDeviceManager& manager, int numInputChannels, int numOutputChannels,
                                      const juce::AudioDeviceManager::AudioDeviceSetup& preferredSetup)
{
    JUCE_ASSERT_MESSAGE_THREAD

    if (givesOutput (manager.getCurrentAudioDevice()))
        return false;

    // As if no setup had been saved: the manager forgets the silent one (it is no longer
    // saved back) and opens the default devices, then takes the preferred buffer size.
    manager.initialiseWithDefaultDevices (numInputChannels, numOutputChannels);
    manager.initialise (numInputChannels, numOutputChannels, nullptr, true, {}, &preferredSetup);
    return true;
}
} // namespace tuvo
