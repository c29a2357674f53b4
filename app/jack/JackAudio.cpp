/*
 * Gives the app a JACK audio device type of its own. JackDeviceType scans a running server for
 * clients with audio ports, and for a chosen input and output client it makes a JackDevice, which
 * is one JACK client. On open, that client registers a port for each active channel and connects
 * it to the peer client's port; from then on it runs the JUCE callback from the JACK process
 * thread. Its midi_in port feeds the shared JackMidiInput: readCycle collects a cycle's events,
 * showFrames hands them out per block, and clearCycle empties it. The atomics callback,
 * inCallback, deviceIsOpen and serverGone link the message thread and the JACK threads.
 */
#include "JackAudio.h"

#include "JackLibrary.h"

#include <cerrno>
#include <thread>
#include <vector>

namespace tuvo::jack
{
namespace
{
/** The short names ("capture_1") of `client`'s audio ports with the flags, in JACK's order. */
juce::StringArray portsOf (const JackLibrary& jack, jack_client_t* c, const juce::String& client, unsigned long flags)
{
    // A full name such as "system:capture_1" counts only when the part before the first colon
    // equals `client`; the part after it is kept.
    juce::StringArray names;
    // A null list means no matching port; a non-null one is handed back to JACK with free once
    // read.
    if (const char** ports = jack.getPorts (c, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
        {
            const auto full = juce::String (juce::CharPointer_UTF8 (ports[i]));
            if (full.upToFirstOccurrenceOf (":", false, false) == client)
                names.add (full.fromFirstOccurrenceOf (":", false, false));
        }
        jack.free (ports);
    }
    return names;
}

/** The clients with audio ports of the flags, first seen first. */
juce::StringArray clientsOf (const JackLibrary& jack, jack_client_t* c, unsigned long flags)
{
    // Ports "system:capture_1" and "system:capture_2" give the one client "system";
    // addIfNotAlreadyThere keeps the first-seen order.
    juce::StringArray clients;
    if (const char** ports = jack.getPorts (c, nullptr, JACK_DEFAULT_AUDIO_TYPE, flags))
    {
        for (int i = 0; ports[i] != nullptr; ++i)
            clients.addIfNotAlreadyThere (juce::String (juce::CharPointer_UTF8 (ports[i])).upToFirstOccurrenceOf (":", false, false));
        jack.free (ports);
    }
    return clients;
}
} // namespace

//==============================================================================
JackMidiInput::JackMidiInput()
{
    // Room is made here, before any cycle runs; readCycle stops adding once capacityBytes is
    // reached, counted with its per-event overhead.
    cycle.ensureSize ((size_t) capacityBytes);
    block.ensureSize ((size_t) capacityBytes);
}

void JackMidiInput::readCycle (void* portBuffer, std::uint32_t numFrames) noexcept
{
    // Without the JACK library or a port buffer nothing is added for this cycle.
    const auto* jack = JackLibrary::get();
    if (jack == nullptr || portBuffer == nullptr)
        return;

    // Each event costs its bytes and a small header in the buffer; past the room that was
    // made for it, the rest of the cycle's events are dropped rather than allocated for.
    constexpr int eventOverhead = 8;
    int used = 0;
    const auto count = jack->midiGetEventCount (portBuffer);

    for (std::uint32_t i = 0; i < count; ++i)
    {
        jack_midi_event_t event {};
        // Events that fail to read, carry no bytes, or are stamped at or past the cycle's frame
        // count are skipped, so every kept time lies in 0 to numFrames - 1.
        if (jack->midiEventGet (&event, portBuffer, i) != 0 || event.size == 0 || event.time >= numFrames)
            continue;

        // Example: 3-byte messages cost 11 each; the first event that takes the total past
        // capacityBytes is dropped, and so is every later one.
        used += (int) event.size + eventOverhead;
        if (used > capacityBytes)
            break;

        cycle.addEvent (event.buffer, (int) event.size, (int) event.time);
    }
}

void JackMidiInput::showFrames (int start, int length) noexcept
{
    block.clear();

    // Events in [start, start + length) are copied with their time made relative to start. With
    // start 128 and length 128, an event at frame 200 lands at 72, and one at 100 is left out.
    for (const auto event : cycle)
        if (event.samplePosition >= start && event.samplePosition < start + length)
            block.addEvent (event.data, event.numBytes, event.samplePosition - start);
}

void JackMidiInput::clearCycle() noexcept
{
    // Called at the end of each process cycle, so no event carries over into the next cycle.
    cycle.clear();
    block.clear();
}

//==============================================================================
/** One JACK client with the ports of the active channels and the MIDI input. */
class JackDevice final : public juce::AudioIODevice,
                         private juce::AsyncUpdater
{
public:
    JackDevice (const juce::String& clientName, const juce::String& inputClient, const juce::String& outputClient,
                JackMidiInput& midiInput)
        : juce::AudioIODevice (outputClient.isNotEmpty() ? outputClient : inputClient, "JACK"),
          jack (JackLibrary::get()),
          inputName (inputClient),
          outputName (outputClient),
          midi (midiInput)
    {
        // With no library, or later with no server, the device stays without a client: queries
        // give empty lists or zero, and open returns lastError.
        if (jack == nullptr)
        {
            lastError = "JACK is not installed";
            return;
        }

        jack_status_t status {};
        // JackNoStartServer: only a server that is already running is joined.
        client = jack->clientOpen (clientName.toRawUTF8(), JackNoStartServer, &status);
        if (client == nullptr)
        {
            lastError = "No JACK server is running";
            return;
        }

        // The callbacks get this object as their argument; the destructor closes the client only
        // after close().
        jack->setProcessCallback (client, processCallback, this);
        jack->setBufferSizeCallback (client, bufferSizeCallback, this);
        jack->onInfoShutdown (client, shutdownCallback, this);
        // The MIDI port is registered at once, outside open, and lives as long as the client; a
        // null port leaves MIDI unread in process.
        midiPort = jack->portRegister (client, "midi_in", JACK_DEFAULT_MIDI_TYPE, JackPortIsInput, 0);
    }

    ~JackDevice() override
    {
        // A pending buffer-size update would reach handleAsyncUpdate on a destroyed object, so it
        // is cancelled first.
        cancelPendingUpdate();
        close();
        if (client != nullptr)
            jack->clientClose (client); // also after the server went: it only frees
    }

    juce::StringArray getInputChannelNames() override
    {
        // Input channels are the peer's output ports and output channels are its input ports. Once
        // the server is gone no JACK call is made and the list is empty.
        return client != nullptr && ! serverGone.load() ? portsOf (*jack, client, inputName, JackPortIsOutput) : juce::StringArray();
    }

    juce::StringArray getOutputChannelNames() override
    {
        return client != nullptr && ! serverGone.load() ? portsOf (*jack, client, outputName, JackPortIsInput) : juce::StringArray();
    }

    juce::Array<double> getAvailableSampleRates() override
    {
        // Only the server's one rate and one buffer size are offered; open ignores the rate and
        // size it is asked for.
        return client != nullptr ? juce::Array<double> { (double) jack->getSampleRate (client) } : juce::Array<double>();
    }

    juce::Array<int> getAvailableBufferSizes() override
    {
        return client != nullptr ? juce::Array<int> { (int) jack->getBufferSize (client) } : juce::Array<int>();
    }

    int getDefaultBufferSize() override { return client != nullptr ? (int) jack->getBufferSize (client) : 0; }

    juce::String open (const juce::BigInteger& inputChannels, const juce::BigInteger& outputChannels, double, int) override
    {
        // The ports and activation of an earlier open are undone before anything new is made.
        close();

        // Without a client, the constructor's error is kept. With a client whose server quit, the
        // error says it stopped.
        if (client == nullptr || serverGone.load())
            return lastError = client == nullptr ? lastError : juce::String ("The JACK server stopped");

        const auto inputPorts = getInputChannelNames();
        const auto outputPorts = getOutputChannelNames();

        activeInputs = inputChannels;
        // Bits past the peer's port count are cleared. With 2 ports and channels 0 to 3 asked for,
        // the highest bit is 3, so setRange (2, 2, false) leaves channels 0 and 1. With no bits
        // set, the length is jmax (0, -2) = 0.
        activeInputs.setRange (inputPorts.size(), juce::jmax (0, activeInputs.getHighestBit() + 1 - inputPorts.size()), false);
        activeOutputs = outputChannels;
        activeOutputs.setRange (outputPorts.size(), juce::jmax (0, activeOutputs.getHighestBit() + 1 - outputPorts.size()), false);

        // Ports for the active channels only: Chordwell takes one input, so it has one.
        for (int bit = activeInputs.findNextSetBit (0); bit >= 0; bit = activeInputs.findNextSetBit (bit + 1))
            ins.push_back ({ jack->portRegister (client, ("in_" + juce::String ((int) ins.size() + 1)).toRawUTF8(),
                                                 JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0),
                             inputName + ":" + inputPorts[bit] });
        // The n-th active channel gets port in_n or out_n in bit order, paired with the peer port
        // at that channel's index.
        for (int bit = activeOutputs.findNextSetBit (0); bit >= 0; bit = activeOutputs.findNextSetBit (bit + 1))
            outs.push_back ({ jack->portRegister (client, ("out_" + juce::String ((int) outs.size() + 1)).toRawUTF8(),
                                                  JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0),
                              outputName + ":" + outputPorts[bit] });

        // The pointer arrays are sized here on the message thread, so process only writes into
        // them.
        inBuffers.assign (ins.size(), nullptr);
        outBuffers.assign (outs.size(), nullptr);
        inBlock.assign (ins.size(), nullptr);
        outBlock.assign (outs.size(), nullptr);

        // Until it is open, close() has nothing of the device's to undo but its ports.
        const auto fail = [this] (const juce::String& why) {
            // deviceIsOpen is set first because close() undoes nothing while it is false; close
            // then unregisters the ports made so far and clears the flag again.
            deviceIsOpen = true;
            close();
            return lastError = why;
        };

        // Channels asked for whose peers are gone (the client left since the scan) give
        // no port at all: a device that would be silent is not open.
        if ((! inputChannels.isZero() && ins.empty()) || (! outputChannels.isZero() && outs.empty()))
            return fail ("The JACK ports of " + (ins.empty() && ! inputChannels.isZero() ? inputName : outputName) + " are gone");

        // A null port from portRegister means the server refused it.
        for (const auto* ports : { &ins, &outs })
            for (const auto& port : *ports)
                if (port.port == nullptr)
                    return fail ("The JACK server refused a port for " + port.peer);

        // The client is activated before any connect; a failed activation still unregisters the
        // ports through fail.
        if (jack->activate (client) != 0)
            return fail ("The JACK client could not be activated");

        // A connection that already exists (made by the player or a session manager) is fine.
        const auto connected = [] (int result) { return result == 0 || result == EEXIST; };

        // Each connect takes the source port first: peer to ours for inputs, ours to peer for
        // outputs.
        for (const auto& port : ins)
            if (! connected (jack->connect (client, port.peer.toRawUTF8(), jack->portName (port.port))))
                return fail ("JACK could not connect " + port.peer + " to Chordwell's input");
        for (const auto& port : outs)
            if (! connected (jack->connect (client, jack->portName (port.port), port.peer.toRawUTF8())))
                return fail ("JACK could not connect Chordwell's output to " + port.peer);

        // The device counts as open only here, with every port made and connected.
        deviceIsOpen = true;
        lastError.clear();
        return {};
    }

    void close() override
    {
        // stop() waits for a running callback to return before the ports are unregistered.
        stop();

        // exchange makes close act once: a second call, or a call on a device never opened,
        // returns at once.
        if (! deviceIsOpen.exchange (false) || client == nullptr)
            return;

        // With the server gone no JACK call is made; only the port lists are cleared.
        if (! serverGone.load())
        {
            jack->deactivate (client);
            for (const auto* ports : { &ins, &outs })
                for (const auto& port : *ports)
                    if (port.port != nullptr)
                        jack->portUnregister (client, port.port);
        }

        ins.clear();
        outs.clear();
    }

    // A device whose server quit reads as closed, and so isPlaying is false as well.
    bool isOpen() override { return deviceIsOpen.load() && ! serverGone.load(); }

    void start (juce::AudioIODeviceCallback* newCallback) override
    {
        // A device that is not open, a null callback, or the callback already running changes
        // nothing.
        if (! isOpen() || newCallback == nullptr || newCallback == callback.load())
            return;

        stop();
        // The size the callback is prepared for is kept, so process can cut longer cycles into
        // blocks of that size.
        preparedSize.store (getCurrentBufferSizeSamples());
        newCallback->audioDeviceAboutToStart (this);
        // The callback is published only after audioDeviceAboutToStart, so process never calls one
        // that is not yet prepared.
        callback.store (newCallback);
    }

    void stop() override
    {
        // Clearing the callback first makes process find null from its next cycle on.
        auto* old = callback.exchange (nullptr);

        // The JACK thread may be inside the old callback: it returns before it is told.
        while (inCallback.load())
            std::this_thread::yield();

        // audioDeviceStopped is called once, and only when a callback was set.
        if (old != nullptr)
            old->audioDeviceStopped();
    }

    bool isPlaying() override { return isOpen() && callback.load() != nullptr; }
    juce::String getLastError() override { return lastError; }

    int getCurrentBufferSizeSamples() override { return client != nullptr && ! serverGone.load() ? (int) jack->getBufferSize (client) : 0; }
    double getCurrentSampleRate() override { return client != nullptr && ! serverGone.load() ? (double) jack->getSampleRate (client) : 0.0; }
    int getCurrentBitDepth() override { return 32; }

    juce::BigInteger getActiveOutputChannels() const override { return activeOutputs; }
    juce::BigInteger getActiveInputChannels() const override { return activeInputs; }

    int getOutputLatencyInSamples() override { return latencyOf (outs, JackPlaybackLatency); }
    int getInputLatencyInSamples() override { return latencyOf (ins, JackCaptureLatency); }

    const juce::String& getInputName() const noexcept { return inputName; }
    const juce::String& getOutputName() const noexcept { return outputName; }

private:
    struct Port
    {
        jack_port_t* port = nullptr;
        juce::String peer; // the server's port it is connected to
    };

    // The first port's latency stands for every port of that direction; range.max is the larger
    // end of JACK's range.
    int latencyOf (const std::vector<Port>& ports, jack_latency_callback_mode_t mode) const
    {
        if (ports.empty() || ! deviceIsOpen.load() || serverGone.load())
            return 0;

        jack_latency_range_t range {};
        jack->portGetLatencyRange (ports.front().port, mode, &range);
        return (int) range.max;
    }

    static int processCallback (jack_nframes_t numFrames, void* device)
    {
        // Runs on the JACK process thread each cycle; 0 is JACK's success value.
        static_cast<JackDevice*> (device)->process ((int) numFrames);
        return 0;
    }

    void process (int numFrames) noexcept
    {
        // Port buffers are fetched each cycle for that cycle's frame count.
        for (size_t i = 0; i < ins.size(); ++i)
            inBuffers[i] = static_cast<float*> (jack->portGetBuffer (ins[i].port, (jack_nframes_t) numFrames));
        for (size_t i = 0; i < outs.size(); ++i)
            outBuffers[i] = static_cast<float*> (jack->portGetBuffer (outs[i].port, (jack_nframes_t) numFrames));

        // MIDI is read before the callback so its blocks can see this cycle's events; with the
        // input switched off they stay empty.
        if (midiPort != nullptr && midi.isEnabled())
            midi.readCycle (jack->portGetBuffer (midiPort, (jack_nframes_t) numFrames), (std::uint32_t) numFrames);

        // inCallback spans the whole dispatch, so stop() can wait it out.
        inCallback.store (true);
        if (auto* current = callback.load())
        {
            // The callback was prepared for the buffer size of its start; a cycle that grew
            // since (until it is prepared again) is given to it in blocks of that size, each
            // with its own stretch of the MIDI.
            const int blockSize = juce::jmax (1, preparedSize.load());

            // Example: a callback prepared for 128 and a cycle of 300 frames gives blocks of 128,
            // 128 and 44, starting at 0, 128 and 256. A prepared size of 0 becomes 1 through jmax,
            // so the loop always advances.
            for (int start = 0; start < numFrames; start += blockSize)
            {
                const int length = juce::jmin (blockSize, numFrames - start);
                for (size_t i = 0; i < ins.size(); ++i)
                    inBlock[i] = inBuffers[i] + start;
                for (size_t i = 0; i < outs.size(); ++i)
                    outBlock[i] = outBuffers[i] + start;

                midi.showFrames (start, length);
                current->audioDeviceIOCallbackWithContext (inBlock.data(), (int) inBlock.size(), outBlock.data(),
                                                           (int) outBlock.size(), length, {});
            }
        }
        else
        {
            // With no callback the outputs are zeroed, so the cycle plays silence.
            for (auto* out : outBuffers)
                juce::FloatVectorOperations::clear (out, numFrames);
        }
        inCallback.store (false);

        // The cycle's MIDI is dropped at its end, whether or not a callback took it.
        midi.clearCycle();
    }

    static int bufferSizeCallback (jack_nframes_t, void* device)
    {
        // A new size: the callback is prepared again, on the message thread.
        static_cast<JackDevice*> (device)->triggerAsyncUpdate();
        return 0;
    }

    void handleAsyncUpdate() override
    {
        // stop() clears the callback, so start (current) is not taken for a repeat. The callback
        // gets audioDeviceStopped and then audioDeviceAboutToStart, and preparedSize is refreshed
        // to the new size.
        if (auto* current = callback.load())
        {
            stop();
            start (current);
        }
    }

    static void shutdownCallback (jack_status_t, const char*, void* device)
    {
        // The server is gone: no JACK call may be made for this client any more. The
        // device reads as closed; the app replaces it when a server is back.
        static_cast<JackDevice*> (device)->serverGone.store (true);
    }

    const JackLibrary* const jack;
    const juce::String inputName, outputName;
    JackMidiInput& midi;
    // Null when the constructor could not join a server; the methods that call JACK check it
    // first.
    jack_client_t* client = nullptr;
    jack_port_t* midiPort = nullptr;
    std::vector<Port> ins, outs;
    std::vector<float*> inBuffers, outBuffers;
    std::vector<const float*> inBlock;
    std::vector<float*> outBlock;
    // Written by start on the message thread and read by process on the JACK thread.
    std::atomic<int> preparedSize { 0 };
    juce::BigInteger activeInputs, activeOutputs;
    std::atomic<juce::AudioIODeviceCallback*> callback { nullptr };
    // inCallback is set by process, deviceIsOpen by open and close, and serverGone by
    // shutdownCallback; serverGone is never cleared, so the device is replaced rather than reused.
    std::atomic<bool> inCallback { false }, deviceIsOpen { false }, serverGone { false };
    juce::String lastError;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (JackDevice)
};

//==============================================================================
JackDeviceType::JackDeviceType (juce::String name) : juce::AudioIODeviceType ("JACK"),
                                                     clientName (std::move (name)) {}

bool JackDeviceType::isAvailable()
{
    // True whenever JackLibrary::get() gives a library, whether or not a server runs.
    return JackLibrary::get() != nullptr;
}

void JackDeviceType::scanForDevices()
{
    inputNames.clear();
    outputNames.clear();

    const auto* jack = JackLibrary::get();
    if (jack == nullptr)
        return;

    jack_status_t status {};
    // A short-lived client named clientName plus "-scan" reads the port list; with no server
    // running, both lists stay empty.
    auto* probe = jack->clientOpen ((clientName + "-scan").toRawUTF8(), JackNoStartServer, &status);
    if (probe == nullptr)
        return;

    // Every client with audio ports but ours; "system" (the sound card) first.
    const auto probeName = juce::String (juce::CharPointer_UTF8 (jack->getClientName (probe)));
    // Input devices are clients with output ports (sources); output devices are clients with input
    // ports.
    for (auto* list : { &inputNames, &outputNames })
    {
        *list = clientsOf (*jack, probe, list == &inputNames ? JackPortIsOutput : JackPortIsInput);
        list->removeString (probeName);
        // Clients named clientName, or clientName followed by a dash, are removed too, so no
        // client carrying the app's name is listed.
        for (int i = list->size(); --i >= 0;)
            if ((*list)[i] == clientName || (*list)[i].startsWith (clientName + "-"))
                list->remove (i);
        // Example: [player, system] becomes [system, player].
        if (list->contains ("system"))
            list->move (list->indexOf ("system"), 0);
    }

    jack->clientClose (probe);
}

juce::StringArray JackDeviceType::getDeviceNames (bool wantInputNames) const
{
    return wantInputNames ? inputNames : outputNames;
}

int JackDeviceType::getDefaultDeviceIndex (bool) const
{
    // Index 0 is "system" when it exists, since scanForDevices moves it there.
    return 0;
}

int JackDeviceType::getIndexOfDevice (juce::AudioIODevice* device, bool asInput) const
{
    // Only JackDevices are found; any other device gives -1, and so does a name no longer in the
    // lists.
    if (auto* d = dynamic_cast<JackDevice*> (device))
        return asInput ? inputNames.indexOf (d->getInputName()) : outputNames.indexOf (d->getOutputName());
    return -1;
}

juce::AudioIODevice* JackDeviceType::createDevice (const juce::String& outputDeviceName, const juce::String& inputDeviceName)
{
    // A device is made when either name is known. The unknown side has no ports, so open fails if
    // channels were asked of it.
    if (! inputNames.contains (inputDeviceName) && ! outputNames.contains (outputDeviceName))
        return nullptr;

    // Each device joins the server as its own client under clientName and shares the type's
    // midiInput.
    return new JackDevice (clientName, inputDeviceName, outputDeviceName, midiInput);
}
} // namespace tuvo::jack
