/*
 * Drives the plugin processor as a host would. Construction fixes the output channel count and
 * calls prepareToPlay once with the given rate and block size. run() splits the input into blocks
 * and builds each block's MIDI with block-relative times. It then calls processBlock and gathers
 * channel 0 of each block into one output. sendMidi, set and get build on run and the processor's
 * parameter tree.
 */
#include "ProcessorHarness.h"

namespace tuvo::test
{
ProcessorHarness::ProcessorHarness (double rate, int block, juce::File mappingFile, juce::File takesFolder,
                                    tuvo::UpdateEndpoints updateEndpoints)
    : processor (std::move (mappingFile), std::move (takesFolder), std::move (updateEndpoints)),
      sampleRate (rate),
      blockSize (block)
{
    // At least one channel, so the input always has channel 0 to go into.
    outputChannels = std::max (1, processor.getTotalNumOutputChannels());
    processor.prepareToPlay (sampleRate, blockSize);
}

std::vector<float> ProcessorHarness::run (const std::vector<float>& input, const std::vector<TimedMidi>& events)
{
    std::vector<float> output (input.size());
    const int total = (int) input.size();

    for (int start = 0; start < total; start += blockSize)
    {
        const int n = std::min (blockSize, total - start);
        // The last block can be shorter: 300 samples at block size 128 run as 128, 128 and 44, and
        // the buffer is resized without reallocating.
        lastBuffer.setSize (outputChannels, n, false, false, true);
        lastBuffer.clear();
        lastBuffer.copyFrom (0, 0, input.data() + start, n);

        juce::MidiBuffer midi;
        // An event at sample 200 with block size 128 falls in the second block at offset 72;
        // events outside the input's length are never delivered.
        for (const auto& e : events)
            if (e.sample >= start && e.sample < start + n)
                midi.addEvent (e.message, e.sample - start);

        processor.processBlock (lastBuffer, midi);
        std::copy (lastBuffer.getReadPointer (0), lastBuffer.getReadPointer (0) + n, output.begin() + start);
    }

    return output;
}

void ProcessorHarness::sendMidi (const std::vector<juce::MidiMessage>& messages)
{
    std::vector<TimedMidi> events;
    for (const auto& m : messages)
        events.push_back ({ 0, m });
    // Exactly one block long, so every message reaches a single processBlock call at offset 0.
    run (std::vector<float> ((size_t) blockSize, 0.0f), events);
}

void ProcessorHarness::set (const char* id, float value)
{
    auto* parameter = processor.apvts.getParameter (id);
    parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
}

float ProcessorHarness::get (const char* id) const
{
    return processor.apvts.getRawParameterValue (id)->load();
}
} // namespace tuvo::test
