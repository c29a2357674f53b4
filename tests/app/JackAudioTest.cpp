/*
 * Runs the JACK-backed audio device against a private jackd started for each test. The tests check
 * which client ports are registered and connected for a channel choice, and that opening fails
 * cleanly when the chosen client's ports vanish. They also check that MIDI from the port reaches
 * the block source at the frame and cycle it was sent in, and that a server going away leaves the
 * device closed. MidiSender is a second JACK client whose process callback writes one MIDI event
 * and a matching audio impulse; MidiRecorder is the device callback that logs both, so comparing
 * their callback numbers shows which block the MIDI was handed over in. portsOf and connectionsOf
 * query the graph through a throwaway client, and waitFor polls because the work happens on JACK's
 * thread.
 */
#include "app/jack/JackAudio.h"
#include "tests/support/PrivateJackServer.h"

#include <jack/jack.h>
#include <jack/midiport.h>

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <vector>

namespace
{
/** A JACK client of the test's own that sends one MIDI message at a frame of a cycle
    and, with it, an impulse at the same frame on an audio port: where the impulse
    arrives tells the cycle (and frame) the message was sent in. */
class MidiSender
{
public:
    // Opens without starting a server, so with none running client stays null: connectTo then
    // returns false and the destructor skips closing. Ports are registered before activation, so
    // the process callback never runs before both ports exist.
    MidiSender()
    {
        jack_status_t status {};
        client = jack_client_open ("midi-sender", JackNoStartServer, &status);
        if (client == nullptr)
            return;
        midiPort = jack_port_register (client, "midi", JACK_DEFAULT_MIDI_TYPE, JackPortIsOutput, 0);
        audioPort = jack_port_register (client, "audio", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        jack_set_process_callback (client, process, this);
        jack_activate (client);
    }

    ~MidiSender()
    {
        if (client != nullptr)
            jack_client_close (client);
    }

    // Both connections must succeed; the && chain stops at the first failure, so the MIDI port can
    // stay connected when only the audio connection fails.
    bool connectTo (const char* midiDestination, const char* audioDestination)
    {
        return client != nullptr && jack_connect (client, jack_port_name (midiPort), midiDestination) == 0
            && jack_connect (client, jack_port_name (audioPort), audioDestination) == 0;
    }

    /** Sends the bytes, and the impulse, at the frame of the next cycle. */
    void send (std::vector<std::uint8_t> bytes, std::uint32_t frame)
    {
        // message and at are written before pending is set, and process reads them only after
        // taking pending, so the atomic store hands them over to JACK's thread. sent is cleared
        // first so hasSent reports on this message, not an earlier one. frame must be below the
        // cycle length (128 frames in these tests) because it indexes the audio buffer directly.
        message = std::move (bytes);
        at = frame;
        sent.store (false);
        pending.store (true);
    }

    bool hasSent() const { return sent.load(); }

private:
    // Runs on JACK's thread once per cycle. Both buffers are cleared every cycle, so the event and
    // the impulse appear in one cycle only. exchange(false) takes the pending flag, so a message
    // is written once.
    static int process (jack_nframes_t frames, void* self)
    {
        auto& sender = *static_cast<MidiSender*> (self);
        auto* midi = jack_port_get_buffer (sender.midiPort, frames);
        auto* audio = static_cast<float*> (jack_port_get_buffer (sender.audioPort, frames));
        jack_midi_clear_buffer (midi);
        std::fill (audio, audio + frames, 0.0f);

        if (sender.pending.exchange (false))
        {
            jack_midi_event_write (midi, sender.at, sender.message.data(), sender.message.size());
            audio[sender.at] = 1.0f;
            sender.sent.store (true);
        }
        return 0;
    }

    jack_client_t* client = nullptr;
    jack_port_t* midiPort = nullptr;
    jack_port_t* audioPort = nullptr;
    std::vector<std::uint8_t> message;
    std::uint32_t at = 0;
    std::atomic<bool> pending { false }, sent { false };
};

/** Records, per callback, the block MIDI the device offers and where an impulse is in
    the input. */
struct MidiRecorder final : juce::AudioIODeviceCallback
{
    // One logged item: position is the frame within the block, bytes the MIDI data (empty for an
    // impulse), and callback the index of the callback it was seen in.
    struct Seen
    {
        int position;
        std::vector<std::uint8_t> bytes;
        int callback;
    };

    explicit MidiRecorder (const tuvo::BlockMidiSource& source) : midi (source) {}

    void audioDeviceIOCallbackWithContext (const float* const* ins, int numIns, float* const* outs, int numOuts, int numSamples,
                                           const juce::AudioIODeviceCallbackContext&) override
    {
        inputs = numIns;
        // The index is read before logging and bumped only at the end, so everything from this
        // block carries the same number and the callbacks count means finished blocks.
        const int now = callbacks.load();
        for (int c = 0; c < numOuts; ++c)
            juce::FloatVectorOperations::fill (outs[c], 0.25f, numSamples);

        const std::scoped_lock lock (seenLock); // the test's own bookkeeping, not the app's
        for (const auto event : midi.getBlockMidi())
            seen.push_back ({ event.samplePosition, { event.data, event.data + event.numBytes }, now });
        // Only the first input channel is scanned, and each sample above 0.5 is logged as one
        // impulse entry.
        for (int i = 0; numIns > 0 && i < numSamples; ++i)
            if (ins[0][i] > 0.5f)
                impulses.push_back ({ i, {}, now });
        callbacks.store (now + 1);
    }

    void audioDeviceAboutToStart (juce::AudioIODevice*) override { ++starts; }
    void audioDeviceStopped() override { ++stops; }

    size_t count()
    {
        const std::scoped_lock lock (seenLock);
        return seen.size();
    }

    // Swaps both logs out under the lock, returning what was gathered and leaving them empty for
    // the next case.
    std::pair<std::vector<Seen>, std::vector<Seen>> take()
    {
        const std::scoped_lock lock (seenLock);
        return { std::exchange (seen, {}), std::exchange (impulses, {}) };
    }

    const tuvo::BlockMidiSource& midi;
    std::mutex seenLock;
    std::vector<Seen> seen, impulses;
    // inputs starts at -1, so a value of 0 means a callback ran with no inputs rather than that no
    // callback ran.
    std::atomic<int> callbacks { 0 }, starts { 0 }, stops { 0 }, inputs { -1 };
};

// Lists the ports whose full name starts with the client name and a colon; flags filter by port
// kind, and 0 takes all. Returns an empty list when no server can be reached.
juce::StringArray portsOf (const char* client, unsigned long flags = 0)
{
    jack_status_t status {};
    auto* probe = jack_client_open ("port-lister", JackNoStartServer, &status);
    juce::StringArray names;
    if (probe == nullptr)
        return names;
    if (const char** ports = jack_get_ports (probe, (juce::String ("^") + client + ":").toRawUTF8(), nullptr, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            names.add (ports[i]);
        jack_free (ports);
    }
    jack_client_close (probe);
    return names;
}

// Names every port connected to the given one; empty when no server is reachable or there are no
// connections.
juce::StringArray connectionsOf (const char* port)
{
    jack_status_t status {};
    auto* probe = jack_client_open ("port-lister", JackNoStartServer, &status);
    juce::StringArray names;
    if (probe == nullptr)
        return names;
    if (const char** ports = jack_port_get_all_connections (probe, jack_port_by_name (probe, port)))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            names.add (ports[i]);
        jack_free (ports);
    }
    jack_client_close (probe);
    return names;
}

// Polls every 10 ms up to the timeout, then checks once more so a condition that turns true during
// the last sleep still counts; 5000 ms gives up to 500 polls and the final check.
bool waitFor (const std::function<bool()>& condition, int timeoutMs = 5000)
{
    for (int waited = 0; waited < timeoutMs; waited += 10)
    {
        if (condition())
            return true;
        juce::Thread::sleep (10);
    }
    return condition();
}

// Creates the device for the "system" client on both sides and opens it at 48 kHz with 128 frames.
// error stays "no device" when creation returns null, so checking for an empty error catches both
// kinds of failure.
struct OpenDevice
{
    OpenDevice (tuvo::jack::JackDeviceType& type, int inputMask, int outputMask)
    {
        type.scanForDevices();
        device.reset (type.createDevice ("system", "system"));
        if (device != nullptr)
            error = device->open (juce::BigInteger (inputMask), juce::BigInteger (outputMask), 48000.0, 128);
    }

    std::unique_ptr<juce::AudioIODevice> device;
    juce::String error = "no device";
};
} // namespace

TEST (JackAudio, TheClientHasThePortsItUsesConnectedToTheChosenChannels)
{
    tuvo::test::PrivateJackServer jack (2, 2);
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    tuvo::jack::JackDeviceType type ("ChordwellTest");
    type.scanForDevices();
    EXPECT_EQ (type.getDeviceNames (true), juce::StringArray ("system"));
    EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("system"));

    {
        // One input (the second capture channel) and two outputs: no unused input port.
        OpenDevice open (type, 0b10, 0b11);
        ASSERT_EQ (open.error, "");
        EXPECT_EQ (open.device->getInputChannelNames(), juce::StringArray ("capture_1", "capture_2"));
        EXPECT_EQ (open.device->getOutputChannelNames(), juce::StringArray ("playback_1", "playback_2"));
        EXPECT_EQ (open.device->getActiveInputChannels().toInteger(), 0b10);
        EXPECT_EQ (open.device->getCurrentSampleRate(), 48000.0);
        EXPECT_EQ (open.device->getCurrentBufferSizeSamples(), 128);

        auto ports = portsOf ("ChordwellTest");
        // Sorting makes the comparison independent of the order JACK lists ports. A single input
        // port exists for the one chosen input, numbered from 1 though it carries capture channel
        // 2.
        ports.sort (false);
        EXPECT_EQ (ports, juce::StringArray ("ChordwellTest:in_1", "ChordwellTest:midi_in", "ChordwellTest:out_1", "ChordwellTest:out_2"));
        EXPECT_EQ (connectionsOf ("ChordwellTest:in_1"), juce::StringArray ("system:capture_2"));
        EXPECT_EQ (connectionsOf ("ChordwellTest:out_2"), juce::StringArray ("system:playback_2"));
        EXPECT_TRUE (connectionsOf ("ChordwellTest:midi_in").isEmpty()) << "MIDI is connected by the player";

        // The scan lists the server's clients but never the app's own.
        type.scanForDevices();
        EXPECT_EQ (type.getDeviceNames (false), juce::StringArray ("system"));
        EXPECT_EQ (type.getIndexOfDevice (open.device.get(), true), 0);
    }

    EXPECT_TRUE (portsOf ("ChordwellTest").isEmpty()) << "the client leaves with its device";
}

TEST (JackAudio, ADeviceWhosePortsCannotBeHadDoesNotOpen)
{
    tuvo::test::PrivateJackServer jack (2, 2);
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    // A client with ports of its own, listed by the scan, then gone before the device opens.
    jack_status_t status {};
    auto* feeder = jack_client_open ("feeder", JackNoStartServer, &status);
    ASSERT_NE (feeder, nullptr);
    jack_port_register (feeder, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
    jack_port_register (feeder, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
    jack_activate (feeder);

    tuvo::jack::JackDeviceType type ("ChordwellGone");
    type.scanForDevices();
    ASSERT_TRUE (type.getDeviceNames (true).contains ("feeder"));
    std::unique_ptr<juce::AudioIODevice> device (type.createDevice ("feeder", "feeder"));
    ASSERT_NE (device, nullptr);
    // The feeder leaves after createDevice and before open, so the device names a client whose
    // ports are gone.
    jack_client_close (feeder);

    const auto error = device->open (juce::BigInteger (0b1), juce::BigInteger (0b1), 48000.0, 128);
    EXPECT_EQ (error, "The JACK ports of feeder are gone");
    EXPECT_FALSE (device->isOpen());
    EXPECT_EQ (device->getLastError(), error);

    auto ports = portsOf ("ChordwellGone");
    // The MIDI port stays registered after the failed open; only the audio ports must not.
    EXPECT_EQ (ports, juce::StringArray ("ChordwellGone:midi_in")) << "no audio port is left behind";
}

TEST (JackAudio, MidiReachesTheBlockItArrivesInAtItsFrameWhileSwitchedOn)
{
    tuvo::test::PrivateJackServer jack (1, 2);
    ASSERT_TRUE (jack.isRunning()) << "jackd did not start";

    tuvo::jack::JackDeviceType type ("ChordwellTest");
    OpenDevice open (type, 0b1, 0b11);
    ASSERT_EQ (open.error, "");

    MidiSender sender;
    ASSERT_TRUE (sender.connectTo ("ChordwellTest:midi_in", "ChordwellTest:in_1"));
    // The recorder reads the type's MIDI input, which the device fills. Waiting for more than four
    // callbacks shows the device is running before any MIDI is sent.
    MidiRecorder recorder (type.getMidiInput());
    open.device->start (&recorder);
    EXPECT_EQ (recorder.starts.load(), 1);
    ASSERT_TRUE (waitFor ([&] { return recorder.callbacks.load() > 4; }));
    EXPECT_EQ (recorder.inputs.load(), 1);
    EXPECT_TRUE (open.device->isPlaying());

    struct Case
    {
        std::vector<std::uint8_t> bytes;
        std::uint32_t frame;
    };
    // Frames 0, 100 and 127 cover the first, a middle and the last frame of a 128-frame block.
    for (const auto& c : { Case { { 0xb0, 11, 76 }, 100 }, Case { { 0x90, 60, 100 }, 0 }, Case { { 0x9f, 72, 1 }, 127 } })
    {
        SCOPED_TRACE (c.frame);
        // Clears anything logged earlier, so the case sees only its own message and impulse.
        recorder.take();
        sender.send (c.bytes, c.frame);
        ASSERT_TRUE (waitFor ([&] { return sender.hasSent() && recorder.count() > 0; }));
        juce::Thread::sleep (50); // a few more cycles: nothing else arrives
        const auto [seen, impulses] = recorder.take();
        ASSERT_EQ (seen.size(), 1u);
        ASSERT_EQ (impulses.size(), 1u);
        EXPECT_EQ (seen[0].bytes, c.bytes);
        EXPECT_EQ (seen[0].position, (int) c.frame);
        // The impulse sent with it came in through the audio input in the same block.
        EXPECT_EQ (seen[0].callback, impulses[0].callback) << "handed over in the block it was sent in";
        EXPECT_EQ (impulses[0].position, (int) c.frame);
    }

    // Switched off, the port's events are dropped; on again, they arrive.
    type.getMidiInput().setEnabled (false);
    sender.send ({ 0xb0, 12, 64 }, 5);
    // With input switched off, only hasSent can show that the event left the sender, since nothing
    // is logged.
    ASSERT_TRUE (waitFor ([&] { return sender.hasSent(); }));
    juce::Thread::sleep (50);
    EXPECT_TRUE (recorder.take().first.empty());

    type.getMidiInput().setEnabled (true);
    sender.send ({ 0xb0, 12, 65 }, 5);
    ASSERT_TRUE (waitFor ([&] { return recorder.count() > 0; }));

    open.device->stop();
    EXPECT_EQ (recorder.stops.load(), 1);
    EXPECT_FALSE (open.device->isPlaying());
    const int after = recorder.callbacks.load();
    juce::Thread::sleep (50);
    EXPECT_EQ (recorder.callbacks.load(), after) << "no callback after stop";
}

TEST (JackAudio, AServerThatGoesAwayLeavesTheDeviceClosed)
{
    auto jack = std::make_unique<tuvo::test::PrivateJackServer> (1, 2);
    ASSERT_TRUE (jack->isRunning()) << "jackd did not start";

    tuvo::jack::JackDeviceType type ("ChordwellTest");
    OpenDevice open (type, 0b1, 0b11);
    ASSERT_EQ (open.error, "");

    struct Silent final : juce::AudioIODeviceCallback
    {
        void audioDeviceIOCallbackWithContext (const float* const*, int, float* const*, int, int,
                                               const juce::AudioIODeviceCallbackContext&) override {}
        void audioDeviceAboutToStart (juce::AudioIODevice*) override {}
        void audioDeviceStopped() override {}
    } callback;
    open.device->start (&callback);
    ASSERT_TRUE (open.device->isOpen());

    // The server's name stays set in this process while the server is gone.
    const auto name = jack->name;
    jack.reset();
    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    // With JACK_NO_START_SERVER set, the reopen and the scan below cannot spawn a server of their
    // own, so they must fail or find nothing.
    setenv ("JACK_NO_START_SERVER", "1", 1);

    EXPECT_TRUE (waitFor ([&] { return ! open.device->isOpen(); })) << "the device should read as closed";
    EXPECT_FALSE (open.device->isPlaying());
    EXPECT_TRUE (open.device->getInputChannelNames().isEmpty());
    EXPECT_NE (open.device->open (1, 3, 48000.0, 128), "") << "no server: it cannot open again";
    open.device->close();
    open.device.reset(); // the spent client is freed without a server

    // No server at all: nothing to list, and no device opens.
    type.scanForDevices();
    EXPECT_TRUE (type.getDeviceNames (false).isEmpty());
    unsetenv ("JACK_DEFAULT_SERVER");
    unsetenv ("JACK_NO_START_SERVER");
}
