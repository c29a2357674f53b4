#pragma once

#include <jack/jack.h>
#include <jack/midiport.h>

namespace tuvo::jack
{
/*  libjack, opened when first asked for: JACK is one of two audio back ends, so the app
    runs (on ALSA) where the library is not installed. The functions are those of
    <jack/jack.h> and <jack/midiport.h>. Any thread once loaded.
*/
struct JackLibrary
{
    /** The library, or null when it is not installed (or lacks a function). */
    static const JackLibrary* get();

    decltype (&::jack_client_open) clientOpen = nullptr;
    decltype (&::jack_client_close) clientClose = nullptr;
    decltype (&::jack_activate) activate = nullptr;
    decltype (&::jack_deactivate) deactivate = nullptr;
    decltype (&::jack_get_client_name) getClientName = nullptr;
    decltype (&::jack_port_register) portRegister = nullptr;
    decltype (&::jack_port_unregister) portUnregister = nullptr;
    decltype (&::jack_port_get_buffer) portGetBuffer = nullptr;
    decltype (&::jack_port_name) portName = nullptr;
    decltype (&::jack_port_get_latency_range) portGetLatencyRange = nullptr;
    decltype (&::jack_port_by_name) portByName = nullptr;
    decltype (&::jack_set_process_callback) setProcessCallback = nullptr;
    decltype (&::jack_set_buffer_size_callback) setBufferSizeCallback = nullptr;
    decltype (&::jack_on_info_shutdown) onInfoShutdown = nullptr;
    decltype (&::jack_get_sample_rate) getSampleRate = nullptr;
    decltype (&::jack_get_buffer_size) getBufferSize = nullptr;
    decltype (&::jack_get_ports) getPorts = nullptr;
    decltype (&::jack_free) free = nullptr;
    decltype (&::jack_connect) connect = nullptr;
    decltype (&::jack_midi_get_event_count) midiGetEventCount = nullptr;
    decltype (&::jack_midi_event_get) midiEventGet = nullptr;
};
} // namespace tuvo::jack
