#include "DeviceReopener.h"

namespace tuvo
{
DeviceReopener::DeviceReopener (juce::AudioDeviceManager& deviceManager, int intervalMs) : manager (deviceManager)
{
    reopenIfStopped(); // notes what runs now
    startTimer (intervalMs);
}

DeviceReopener::~DeviceReopener()
{
    stopTimer();
}

bool DeviceReopener::reopenIfStopped()
{
    auto* device = manager.getCurrentAudioDevice();

    if (device != nullptr && device->isOpen() && device->isPlaying())
    {
        // What to bring back later: a failed reopening makes the manager forget it.
        lastRunningSetup = manager.getAudioDeviceSetup();
        lastRunningType = manager.getCurrentAudioDeviceType();
        return false;
    }

    if (lastRunningSetup.inputDeviceName.isEmpty() && lastRunningSetup.outputDeviceName.isEmpty())
        return false; // nothing ever ran: nothing to bring back

    // The device object of a stopped device is spent (JACK's client is gone): a new one is
    // made from the same setup. When it cannot open yet, the manager holds none, and the
    // next look tries again.
    if (device != nullptr)
        manager.closeAudioDevice();

    if (manager.getCurrentAudioDeviceType() != lastRunningType)
        manager.setCurrentAudioDeviceType (lastRunningType, false);

    manager.setAudioDeviceSetup (lastRunningSetup, true);
    return true;
}
} // namespace tuvo
