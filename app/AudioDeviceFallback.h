#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tuvo
{
/** Called once the devices were opened from the saved setup. When that opened no output
    (a setup naming no device, an unknown device type, no output channel), the app would
    be silent at every start: it goes on as if no setup had been saved, with the default
    devices and the preferred setup, and the silent setup is not written back. Returns
    true when it fell back. Message thread. */
bool fallBackToDefaultDeviceIfSilent (juce::AudioDeviceManager& manager, int numInputChannels, int numOutputChannels,
                                      const juce::AudioDeviceManager::AudioDeviceSetup& preferredSetup);
} // namespace tuvo
