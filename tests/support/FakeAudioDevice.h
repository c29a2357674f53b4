#pragma once

#include <juce_audio_devices/juce_audio_devices.h>

namespace tuvo::test
{
/** A device type of our own for an AudioDeviceManager under test: it offers devices
    with the given names, which open at 48 kHz with buffers of 64, 128 or 256 samples
    (except a refused size, if given) and run no audio thread. */
class FakeAudioDeviceType final : public juce::AudioIODeviceType
{
public:
    explicit FakeAudioDeviceType (juce::StringArray deviceNames, int refusedBufferSize = 0);

    void scanForDevices() override {}
    juce::StringArray getDeviceNames (bool) const override { return names; }
    int getDefaultDeviceIndex (bool) const override { return 0; }
    int getIndexOfDevice (juce::AudioIODevice* device, bool) const override;
    bool hasSeparateInputsAndOutputs() const override { return false; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

private:
    juce::StringArray names;
    int refusedBufferSize;
};

/** An AudioDeviceManager whose only device type is a FakeAudioDeviceType, with the
    named device open. */
std::unique_ptr<juce::AudioDeviceManager> makeFakeDeviceManager (const juce::String& deviceName, int refusedBufferSize = 0);
} // namespace tuvo::test
