/*
 * Supplies a fake device type and device for AudioDeviceManager tests. FakeAudioDeviceType creates
 * a FakeDevice for any of its listed names. makeFakeDeviceManager registers that type, selects it
 * and sets up the named device for input and output with default channels. FakeDevice records what
 * open receives and flips flags on close, start and stop, but never calls the audio callback, so
 * no audio is processed. Its only failure is refusing one chosen buffer size.
 */
#include "FakeAudioDevice.h"

namespace tuvo::test
{
namespace
{
class FakeDevice final : public juce::AudioIODevice
{
public:
    FakeDevice (const juce::String& deviceName, int refused)
        : AudioIODevice (deviceName, "Fake"),
          refusedBufferSize (refused)
    {
    }

    // Fixed capabilities: two inputs, two outputs, 48 kHz only, buffers of 64, 128 or 256 with 128
    // as default.
    juce::StringArray getOutputChannelNames() override { return { "Out 1", "Out 2" }; }
    juce::StringArray getInputChannelNames() override { return { "In 1", "In 2" }; }
    juce::Array<double> getAvailableSampleRates() override { return { 48000.0 }; }
    juce::Array<int> getAvailableBufferSizes() override { return { 64, 128, 256 }; }
    int getDefaultBufferSize() override { return 128; }

    juce::String open (const juce::BigInteger& inputs, const juce::BigInteger& outputs, double, int bufferSize) override
    {
        // A refusedBufferSize of 0 refuses nothing: a requested size of 0 skips the check, and no
        // nonzero size equals 0.
        if (bufferSize != 0 && bufferSize == refusedBufferSize)
            return "The device refused a buffer of " + juce::String (bufferSize) + " samples";

        activeInputs = inputs;
        activeOutputs = outputs;
        // A size of 0 or less falls back to 128, the same as getDefaultBufferSize.
        currentBufferSize = bufferSize > 0 ? bufferSize : 128;
        opened = true;
        return {};
    }

    void close() override { opened = false; }
    bool isOpen() override { return opened; }
    // The callback is dropped; start only sets the flag that isPlaying reports.
    void start (juce::AudioIODeviceCallback*) override { playing = true; }
    void stop() override { playing = false; }
    bool isPlaying() override { return playing; }
    juce::String getLastError() override { return {}; }
    int getCurrentBufferSizeSamples() override { return currentBufferSize; }
    double getCurrentSampleRate() override { return 48000.0; }
    int getCurrentBitDepth() override { return 32; }
    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }
    int getOutputLatencyInSamples() override { return 0; }
    int getInputLatencyInSamples() override { return 0; }

private:
    juce::BigInteger activeInputs, activeOutputs;
    const int refusedBufferSize;
    int currentBufferSize = 128;
    bool opened = false, playing = false;
};
} // namespace

FakeAudioDeviceType::FakeAudioDeviceType (juce::StringArray deviceNames, int refused)
    : AudioIODeviceType ("Fake"),
      names (std::move (deviceNames)),
      refusedBufferSize (refused)
{
}

int FakeAudioDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool) const
{
    // Matches by name, so a device named like a listed one gets that index; null or an unlisted
    // name gives -1.
    return device != nullptr ? names.indexOf (device->getName()) : -1;
}

juce::AudioIODevice* FakeAudioDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // The output name is preferred and the input name used only when the output name is empty.
    const auto name = outputDeviceName.isNotEmpty() ? outputDeviceName : inputDeviceName;
    // Unlisted names give nullptr; a listed one gets a new FakeDevice carrying the refused size.
    return names.contains (name) ? new FakeDevice (name, refusedBufferSize) : nullptr;
}

std::unique_ptr<juce::AudioDeviceManager> makeFakeDeviceManager (const juce::String& deviceName, int refusedBufferSize)
{
    auto manager = std::make_unique<juce::AudioDeviceManager>();
    manager->addAudioDeviceType (std::make_unique<FakeAudioDeviceType> (juce::StringArray { deviceName }, refusedBufferSize));
    manager->setCurrentAudioDeviceType ("Fake", false);

    juce::AudioDeviceManager::AudioDeviceSetup setup;
    setup.outputDeviceName = deviceName;
    setup.inputDeviceName = deviceName;
    setup.useDefaultInputChannels = true;
    // With default channels on both sides, open receives the channels the manager chooses by
    // default.
    setup.useDefaultOutputChannels = true;
    // The result is not checked, so the manager is returned even if opening the device failed.
    manager->setAudioDeviceSetup (setup, false);
    return manager;
}
} // namespace tuvo::test
