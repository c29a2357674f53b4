/*
 * Loads libjack at run time and fills the JackLibrary table of function pointers by looking up
 * each symbol by name. get() runs the load once, on its first call, and gives every caller the
 * same pointer. That pointer is the filled table, or null when the library cannot be opened or any
 * one of its functions is missing.
 */
#include "JackLibrary.h"

#include <dlfcn.h>

namespace tuvo::jack
{
namespace
{
template <typename Function>
bool find (void* handle, const char* name, Function& function)
{
    // dlsym returns an untyped pointer; the cast gives it the member's exact type, which is
    // declared from the JACK header's own prototype, so calls through it are checked against that
    // signature.
    function = reinterpret_cast<Function> (::dlsym (handle, name));
    return function != nullptr;
}

JackLibrary* load()
{
    void* handle = ::dlopen ("libjack.so.0", RTLD_NOW | RTLD_LOCAL);
    if (handle == nullptr)
        return nullptr;

    static JackLibrary library;
    auto& l = library;
    // The && chain stops at the first name not found, so a library that lacks any function gives
    // null rather than a table with gaps.
    const bool complete = find (handle, "jack_client_open", l.clientOpen) && find (handle, "jack_client_close", l.clientClose)
        && find (handle, "jack_activate", l.activate) && find (handle, "jack_deactivate", l.deactivate)
        && find (handle, "jack_get_client_name", l.getClientName)
        && find (handle, "jack_port_register", l.portRegister)
        && find (handle, "jack_port_unregister", l.portUnregister)
        && find (handle, "jack_port_get_buffer", l.portGetBuffer) && find (handle, "jack_port_name", l.portName)
        && find (handle, "jack_port_get_latency_range", l.portGetLatencyRange)
        && find (handle, "jack_port_by_name", l.portByName)
        && find (handle, "jack_set_process_callback", l.setProcessCallback)
        && find (handle, "jack_set_buffer_size_callback", l.setBufferSizeCallback)
        && find (handle, "jack_on_info_shutdown", l.onInfoShutdown)
        && find (handle, "jack_get_sample_rate", l.getSampleRate)
        && find (handle, "jack_get_buffer_size", l.getBufferSize) && find (handle, "jack_get_ports", l.getPorts)
        && find (handle, "jack_free", l.free) && find (handle, "jack_connect", l.connect)
        && find (handle, "jack_midi_get_event_count", l.midiGetEventCount)
        && find (handle, "jack_midi_event_get", l.midiEventGet);

    // The library stays loaded for the life of the process: JACK's own threads run its code.
    return complete ? &library : nullptr;
}
} // namespace

const JackLibrary* JackLibrary::get()
{
    // A function-local static runs load() once, even when several threads call first, and keeps
    // its result, null included: a failed load is not tried again.
    static const JackLibrary* const library = load();
    return library;
}
} // namespace tuvo::jack
