#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tuvo
{
/*  Brings the app's audio device back after it stopped underneath it: a JACK server that
    quit and came back, an interface unplugged and plugged in again. Once a second, when
    the device that ran last is not running, it is opened again with the setup it ran
    with; until that works, the window says the device stopped. With no device ever
    running, nothing is opened. Message thread.
*/
class DeviceReopener final : private juce::Timer
{
public:
    /** Watches the manager every `intervalMs` (1 s), for as long as this object lives. */
    explicit DeviceReopener (juce::AudioDeviceManager& deviceManager, int intervalMs = 1000);
    ~DeviceReopener() override;

    /** One look: reopens the chosen device when it is not running. Returns true when it
        tried. */
    bool reopenIfStopped();

private:
    void timerCallback() override { reopenIfStopped(); }

    juce::AudioDeviceManager& manager;
    juce::AudioDeviceManager::AudioDeviceSetup lastRunningSetup;
    juce::String lastRunningType;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DeviceReopener)
};
} // namespace tuvo
