#pragma once

#include "engine/BlockMidiSource.h"

#include <juce_audio_devices/juce_audio_devices.h>

#include <atomic>

namespace tuvo::jack
{
/*  Chordwell's own JACK back end, in place of JUCE's. One JACK client, named after the
    app, with exactly the ports it uses: one audio input ("in_1") per active input
    channel (Chordwell is mono in: one), an output ("out_1", "out_2") per active output
    channel, and a MIDI input, "midi_in". Its MIDI reaches the processor in the block it
    arrives in, at its frame (through the BlockMidiSource it offers), while the input is
    switched on.

    The device names are JACK's clients with audio ports (usually "system"); the
    channels, their ports, which are connected to ours when the device opens. The JACK
    thread runs the audio callback and fills the block MIDI; the message thread opens,
    starts, stops and closes. A server that goes away leaves the device closed, for the
    app to open a new one when it is back.
*/
class JackMidiInput final : public BlockMidiSource
{
public:
    JackMidiInput();

    /** Whether events from the MIDI port reach the processor. Any thread. */
    void setEnabled (bool shouldBeEnabled) noexcept { enabled.store (shouldBeEnabled); }
    bool isEnabled() const noexcept { return enabled.load(); }

    /** Takes the port's events of this cycle, at their frames (JACK thread). */
    void readCycle (void* portBuffer, std::uint32_t numFrames) noexcept;
    /** Offers the events of the frames [start, start + length) of the cycle, at their
        positions in that stretch: the block the processor is about to be given (JACK
        thread). */
    void showFrames (int start, int length) noexcept;
    /** Forgets the cycle's events once it was processed (JACK thread). */
    void clearCycle() noexcept;

    const juce::MidiBuffer& getBlockMidi() const noexcept override { return block; }

    /** Room for this many bytes of events in one cycle; more are dropped. */
    static constexpr int capacityBytes = 16384;

private:
    std::atomic<bool> enabled { true };
    juce::MidiBuffer cycle, block;
};

class JackDeviceType final : public juce::AudioIODeviceType
{
public:
    /** `clientName`: the JACK client's name ("Chordwell"). */
    explicit JackDeviceType (juce::String clientName);

    void scanForDevices() override;
    juce::StringArray getDeviceNames (bool wantInputNames) const override;
    int getDefaultDeviceIndex (bool forInput) const override;
    int getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const override;
    bool hasSeparateInputsAndOutputs() const override { return true; }
    juce::AudioIODevice* createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName) override;

    /** The MIDI input every device of this type feeds. */
    JackMidiInput& getMidiInput() noexcept { return midiInput; }

    /** Whether libjack is installed. */
    static bool isAvailable();

private:
    const juce::String clientName;
    juce::StringArray inputNames, outputNames;
    JackMidiInput midiInput;
};
} // namespace tuvo::jack
