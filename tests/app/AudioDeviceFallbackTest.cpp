/*
 * Checks fallBackToDefaultDeviceIfSilent against saved setups on a fake device type. Setups naming
 * no device, an unknown type or no output channel must fall back, and a usable one must not. In
 * every case the manager must end with a device whose two output channels are open at the
 * preferred 128-sample buffer. After a fallback, createStateXml must yield nothing, so the silent
 * setup is not saved.
 */
#include "app/AudioDeviceFallback.h"
#include "tests/support/FakeAudioDevice.h"

#include <gtest/gtest.h>

namespace tuvo
{
TEST (AudioDeviceFallback, ASavedSetupThatGivesNoOutputFallsBackToTheDefaultDevice)
{
    struct Case
    {
        const char* label;
        const char* savedSetup;
        bool fallsBack;
    };
    const Case cases[] = {
        { "no device named", R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="" audioInputDeviceName=""/>)", true },
        { "an unknown device type", R"(<DEVICESETUP deviceType="NoSuchType" audioOutputDeviceName="" audioInputDeviceName=""/>)", true },
        { "no output channel", R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Fake device" audioInputDeviceName="Fake device" audioDeviceOutChans="0"/>)", true },
        { "a usable setup", R"(<DEVICESETUP deviceType="Fake" audioOutputDeviceName="Fake device" audioInputDeviceName="Fake device"/>)", false },
    };

    juce::AudioDeviceManager::AudioDeviceSetup preferred;
    preferred.bufferSize = 128;

    for (const auto& c : cases)
    {
        juce::AudioDeviceManager manager;
        // A fresh manager per case with one fake device, so no state carries over between cases.
        manager.addAudioDeviceType (std::make_unique<test::FakeAudioDeviceType> (juce::StringArray { "Fake device" }));
        const auto saved = juce::parseXML (c.savedSetup);
        // Asks for one input and two outputs, matching the 1 and 2 passed to the fallback below.
        manager.initialise (1, 2, saved.get(), true, {}, &preferred);

        EXPECT_EQ (fallBackToDefaultDeviceIfSilent (manager, 1, 2, preferred), c.fallsBack) << c.label;

        auto* device = manager.getCurrentAudioDevice();
        ASSERT_NE (device, nullptr) << c.label;
        EXPECT_EQ (device->getActiveOutputChannels().countNumberOfSetBits(), 2) << c.label;

        EXPECT_EQ (device->getCurrentBufferSizeSamples(), 128) << c.label;

        // After a fallback nothing is saved ("audioSetup" empty, as on a first run).
        const auto toSave = manager.createStateXml();
        if (c.fallsBack)
            EXPECT_EQ (toSave, nullptr) << c.label << ": the silent setup is not saved back";
        else
            EXPECT_TRUE (toSave != nullptr && toSave->getStringAttribute ("audioOutputDeviceName") == "Fake device") << c.label;
        manager.closeAudioDevice();
    }
}
} // namespace tuvo
