// The mapping text reader: the shared mapping file and the table inside a saved state.
#include "FuzzInput.h"
#include "engine/learn/MidiLearnEngine.h"

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    tuvo::MidiLearnEngine engine;
    tuvo::MidiLearnEngine::LoadReport report;
    const int count = engine.deserialize (tuvo::fuzz::asText (data, size), &report);

    // What was read writes out and reads back as the same list.
    const auto text = engine.serialize();
    tuvo::MidiLearnEngine again;
    if (again.deserialize (text) != count || again.serialize() != text)
        __builtin_trap();

    return 0;
}
