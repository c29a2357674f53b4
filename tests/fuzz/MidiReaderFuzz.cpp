// chordwell-render's MIDI file reader.
#include "FuzzInput.h"
#include "app/render/MidiFileReader.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    const auto contents = tuvo::render::readMidiFile (tuvo::fuzz::asText (data, size));

    double last = 0.0;
    for (const auto& e : contents.events)
    {
        // Events come in time order, at finite times.
        if (! std::isfinite (e.seconds) || e.seconds < last)
            __builtin_trap();
        last = e.seconds;
    }

    return 0;
}
