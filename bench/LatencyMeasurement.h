#pragma once

#include <deque>
#include <functional>
#include <vector>

/*  The latency of a pitch-shifting engine as a listener meets it: a tone starts after
    silence, the engine is played block by block in real time (what it has produced is
    queued and one block is played out per block, silence while the queue is short), and
    the lag is the time from the input's onset to the output's onset. An onset is the
    first moment the level (RMS over 5 ms) reaches half of its steady level.
*/
namespace tuvo::bench
{
/** An engine played in real time: given one block of input, writes one block of what a
    listener hears. */
using RealtimeEngine = std::function<void (const float* input, float* output, int numSamples)>;

/** What an engine has produced, played out one block at a time: it holds back nothing
    once enough has come, and plays silence before that. */
class Playout
{
public:
    void push (const float* produced, int count) { queue.insert (queue.end(), produced, produced + count); }
    /** Adds (not writes) the next `count` samples to `output`. */
    void addNext (float* output, int count);

private:
    std::deque<float> queue;
};

/** The lag in milliseconds of a tone's onset through the engine, at 48 kHz. */
double measuredLatencyMs (const RealtimeEngine& engine, int blockSize);
} // namespace tuvo::bench
