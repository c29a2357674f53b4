#include "app/AudioDeviceFallback.h"

#include <gtest/gtest.h>

namespace tuvo
{
namespace
{
/** A device with one input and two outputs that opens whatever it is asked to. */
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice() : AudioIODevice ("Fake device", "Fake") {}

    juce::StringArray getOutputChannelNames() override { return { "out 1", "out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "in 1" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 128 }; }
    int getDefaultBufferSize() override { return 128; }

    juce::String open (const juce::BigInteger& ins, const juce::BigInteger& outs, double, int) override
    {
        inputs = ins;
        outputs = outs;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return 128; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return outputs; }
    juce::BigInteger getActiveInputChannels() const override { return inputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger inputs, outputs;
    bool opened = false, playing = false;
};

class FakeDeviceType final : public juce::AudioIODeviceType
{
public:
    FakeDeviceType() : AudioIODeviceType ("Fake") {}

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return { "Fake device" }; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override { return device != nullptr ? 0 : -1; }
    bool hasSeparateInputsAndOutputs() const override { return true; }

    juce::AudioIODevice* createDevice (const juce::String& output, const juce::String& input) override
    {
        return output == "Fake device" || input == "Fake device" ? new FakeDevice() : nullptr;
    }
};
} // namespace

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
        manager.addAudioDeviceType (std::make_unique<FakeDeviceType>());
        const auto saved = juce::parseXML (c.savedSetup);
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
