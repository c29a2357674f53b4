#include "app/DeviceReopener.h"
#include "tests/support/FakeAudioDevice.h"

#include <gtest/gtest.h>

TEST (DeviceReopener, AStoppedDeviceIsOpenedAgainWithTheSameSetup)
{
    auto manager = tuvo::test::makeFakeDeviceManager ("Test Interface");
    auto setup = manager->getAudioDeviceSetup();
    setup.bufferSize = 256;
    ASSERT_EQ (manager->setAudioDeviceSetup (setup, true), "");

    tuvo::DeviceReopener reopener (*manager, 60000); // looks only when asked here
    EXPECT_FALSE (reopener.reopenIfStopped()) << "a running device is left alone";

    // Its server went away: the device closed underneath the manager.
    manager->getCurrentAudioDevice()->close();
    EXPECT_TRUE (reopener.reopenIfStopped());

    auto* device = manager->getCurrentAudioDevice();
    ASSERT_NE (device, nullptr);
    EXPECT_TRUE (device->isOpen());
    EXPECT_EQ (device->getName(), "Test Interface");
    EXPECT_EQ (device->getCurrentBufferSizeSamples(), 256);
    EXPECT_FALSE (reopener.reopenIfStopped());

    // It stays reopenable though a try fails meanwhile (the manager then forgets it).
    manager->getCurrentAudioDevice()->close();
    manager->setAudioDeviceSetup ({}, true);
    EXPECT_TRUE (reopener.reopenIfStopped());
    ASSERT_NE (manager->getCurrentAudioDevice(), nullptr);
    EXPECT_EQ (manager->getCurrentAudioDevice()->getCurrentBufferSizeSamples(), 256);

    // With no device ever running, nothing is opened.
    juce::AudioDeviceManager none;
    tuvo::DeviceReopener idle (none, 60000);
    EXPECT_FALSE (idle.reopenIfStopped());
    EXPECT_EQ (none.getCurrentAudioDevice(), nullptr);
}
