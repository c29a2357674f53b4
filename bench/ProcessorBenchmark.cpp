// Real-time factor (seconds of audio per CPU second) of the whole processBlock at
// 48 kHz in 128-sample blocks, beside SoundTouch and Rubber Band (real-time mode) doing
// the same four voices on the same input. Prints Google Benchmark's lines, then a table.

#include "EditorBenchmark.h"
#include "LatencyMeasurement.h"
#include "engine/PluginProcessor.h"
#include "engine/SpliceSearch.h"
#include "engine/pitch/PitchTracker.h"

#include <benchmark/benchmark.h>
#include <rubberband/RubberBandStretcher.h>
#include <soundtouch/SoundTouch.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <ctime>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <thread>

namespace
{
constexpr double sampleRate = 48000.0;
constexpr int blockSize = 128;
// One block is 128 / 48000 ≈ 2.667 ms; iteration counts times this give seconds of audio.
constexpr double blockSeconds = blockSize / sampleRate;

/** A voice-like test signal: a 196 Hz tone with a few harmonics and a slow vibrato. */
std::vector<float> makeInput (int numSamples)
{
    std::vector<float> out ((size_t) numSamples);
    double phase = 0.0;
    for (int i = 0; i < numSamples; ++i)
    {
        // The frequency swings 1 % either way at 5 Hz.
        const double f = 196.0 * (1.0 + 0.01 * std::sin (2.0 * M_PI * 5.0 * i / sampleRate));
        // The phase is accumulated rather than computed from i, so the changing frequency leaves
        // no jumps in the waveform.
        phase += 2.0 * M_PI * f / sampleRate;
        out[(size_t) i] = (float) (0.3 * std::sin (phase) + 0.15 * std::sin (2.0 * phase) + 0.08 * std::sin (3.0 * phase));
    }
    return out;
}

const std::vector<float>& input()
{
    // Built once on first use, four seconds (192,000 samples), and shared by every feeder.
    static const auto signal = makeInput ((int) sampleRate * 4);
    return signal;
}

/** A prepared processor with the listed voices unmuted at their intervals, in Intervals
    mode or in Scale mode (C major). */
std::unique_ptr<ChordwellPluginAudioProcessor> makeProcessor (const std::vector<int>& intervals, bool scale = false)
{
    auto processor = std::make_unique<ChordwellPluginAudioProcessor> (juce::File {});
    // Parameters are set from plain values, converted through each parameter's own range to the
    // 0..1 value the host would send.
    const auto set = [&] (const char* id, float value) {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    // All four voices are always set: those past the end of the list get interval 0 and are muted.
    for (size_t v = 0; v < 4; ++v)
    {
        set (tuvo::params::intervals[v], v < intervals.size() ? (float) intervals[v] : 0.0f);
        set (tuvo::params::mutes[v], v < intervals.size() ? 0.0f : 1.0f);
    }
    set (tuvo::params::dryWet, 60.0f);
    set (tuvo::params::hearMe, 1.0f);
    set (tuvo::params::harmonyMode, scale ? 1.0f : 0.0f);
    // Preparing comes after the parameters so the processor starts with them in place.
    processor->prepareToPlay (sampleRate, blockSize);
    return processor;
}

/** Plays the input in blocks, round and round. */
struct BlockFeeder
{
    juce::AudioBuffer<float> buffer { 1, blockSize };
    juce::MidiBuffer midi;
    size_t position = 0;

    juce::AudioBuffer<float>& next()
    {
        const auto& in = input();
        // Wraps to the start when less than a block is left; 192,000 is exactly 1,500 blocks, so
        // every sample is played before the wrap.
        if (position + blockSize > in.size())
            position = 0;
        // processBlock works in place on this buffer, so each call refills it from the input.
        buffer.copyFrom (0, 0, in.data() + position, blockSize);
        position += blockSize;
        return buffer;
    }
};

void chordwell (benchmark::State& state, std::vector<int> intervals, bool scale = false)
{
    auto processor = makeProcessor (intervals, scale);
    BlockFeeder feeder;
    // 400 blocks is about 1.07 s of audio, run before timing starts.
    for (int i = 0; i < 400; ++i) // past the first glides and splices
        processor->processBlock (feeder.next(), feeder.midi);

    for (auto _ : state)
    {
        processor->processBlock (feeder.next(), feeder.midi);
        // Reading the output keeps the optimiser from dropping the processing.
        benchmark::DoNotOptimize (feeder.buffer.getReadPointer (0)[0]);
    }

    // A rate counter is divided by the run's CPU time, so audio seconds over CPU seconds gives the
    // real-time factor.
    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
    // The latency the processor itself reports, converted from samples to milliseconds.
    state.counters["latency_ms"] = processor->getLatencySamples() / sampleRate * 1000.0;
}

// The four voices' intervals in semitones, shared by every engine the table compares.
const std::vector<int> chord { 4, 7, -5, 12 };

std::vector<std::unique_ptr<soundtouch::SoundTouch>> makeSoundTouchVoices()
{
    std::vector<std::unique_ptr<soundtouch::SoundTouch>> voices;
    for (const int semitones : chord)
    {
        auto st = std::make_unique<soundtouch::SoundTouch>();
        st->setSampleRate ((unsigned) sampleRate);
        st->setChannels (1);
        st->setPitchSemiTones (semitones);
        voices.push_back (std::move (st));
    }
    return voices;
}

std::vector<std::unique_ptr<RubberBand::RubberBandStretcher>> makeRubberBandVoices()
{
    using RubberBand::RubberBandStretcher;
    std::vector<std::unique_ptr<RubberBandStretcher>> voices;
    for (const int semitones : chord)
    {
        // One mono stretcher per voice, in Rubber Band's real-time mode.
        auto rb = std::make_unique<RubberBandStretcher> ((size_t) sampleRate, 1, RubberBandStretcher::OptionProcessRealTime);
        // The semitone interval as a frequency ratio: +12 gives 2.0, -5 gives about 0.749.
        rb->setPitchScale (std::pow (2.0, semitones / 12.0));
        // Tells the stretcher no call will pass more than one block.
        rb->setMaxProcessSize (blockSize);
        voices.push_back (std::move (rb));
    }
    return voices;
}

void soundTouchChord (benchmark::State& state)
{
    auto voices = makeSoundTouchVoices();

    BlockFeeder feeder;
    // A sink for the produced audio; its contents are only kept alive, never checked.
    std::vector<float> out (8192);

    for (auto _ : state)
    {
        const float* block = feeder.next().getReadPointer (0);
        for (auto& st : voices)
        {
            st->putSamples (block, blockSize);
            // Drains every sample ready so the voice's output does not pile up between blocks.
            while (st->receiveSamples (out.data(), (unsigned) out.size()) > 0)
            {
            }
        }
        benchmark::DoNotOptimize (out[0]);
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
    // The first voice's own initial-latency setting, in milliseconds.
    state.counters["latency_ms"] = voices.front()->getSetting (SETTING_INITIAL_LATENCY) / sampleRate * 1000.0;
}

void rubberBandChord (benchmark::State& state)
{
    auto voices = makeRubberBandVoices();

    BlockFeeder feeder;
    std::vector<float> out (8192);
    float* outPointer = out.data();

    for (auto _ : state)
    {
        const float* block = feeder.next().getReadPointer (0);
        for (auto& rb : voices)
        {
            // Not the final block, so the stretcher keeps streaming.
            rb->process (&block, blockSize, false);
            while (rb->available() > 0)
                rb->retrieve (&outPointer, std::min ((size_t) rb->available(), out.size()));
        }
        benchmark::DoNotOptimize (out[0]);
    }

    state.counters["x_realtime"] = benchmark::Counter ((double) state.iterations() * blockSeconds, benchmark::Counter::kIsRate);
    state.counters["latency_ms"] = (double) voices.front()->getLatency() / sampleRate * 1000.0;
}

/** Each engine's latency as heard, the four-voice chord played in real time, harmony only. */
struct MeasuredLatencies
{
    double chordwell, soundTouch, rubberBand;
};

MeasuredLatencies measureLatencies()
{
    using tuvo::bench::measuredLatencyMs;
    MeasuredLatencies result {};

    auto processor = makeProcessor (chord);
    const auto set = [&] (const char* id, float value) {
        auto* p = processor->apvts.getParameter (id);
        p->setValueNotifyingHost (p->convertTo0to1 (value));
    };
    // Fully wet with the singer's own voice off, so the output holds only the harmony; dry signal
    // would give an onset with no lag.
    set (tuvo::params::dryWet, 100.0f);
    set (tuvo::params::hearMe, 0.0f);
    juce::AudioBuffer<float> buffer (1, blockSize);
    juce::MidiBuffer midi;
    // Each block is copied into the processor's buffer, processed in place, and copied back out as
    // what is heard.
    result.chordwell = measuredLatencyMs ([&] (const float* in, float* out, int n) {
        buffer.copyFrom (0, 0, in, n);
        processor->processBlock (buffer, midi);
        std::copy (buffer.getReadPointer (0), buffer.getReadPointer (0) + n, out);
    },
                                          blockSize);

    auto soundTouch = makeSoundTouchVoices();
    // One playout queue per voice; each adds into the same output, so the heard block is the sum
    // of the four voices.
    std::vector<tuvo::bench::Playout> soundTouchOut (soundTouch.size());
    std::vector<float> produced (8192);
    result.soundTouch = measuredLatencyMs ([&] (const float* in, float* out, int n) {
        for (size_t v = 0; v < soundTouch.size(); ++v)
        {
            soundTouch[v]->putSamples (in, (unsigned) n);
            // Pulls samples until the voice has none ready, queueing them all for play-out.
            while (const auto count = soundTouch[v]->receiveSamples (produced.data(), (unsigned) produced.size()))
                soundTouchOut[v].push (produced.data(), (int) count);
            // Nothing is added until a whole block is queued, so a voice's start-up lag shows as
            // silence.
            soundTouchOut[v].addNext (out, n);
        }
    },
                                           blockSize);

    auto rubberBand = makeRubberBandVoices();
    std::vector<tuvo::bench::Playout> rubberBandOut (rubberBand.size());
    // retrieve writes through this pointer into produced, which the queue then copies from.
    float* producedPointer = produced.data();
    result.rubberBand = measuredLatencyMs ([&] (const float* in, float* out, int n) {
        for (size_t v = 0; v < rubberBand.size(); ++v)
        {
            rubberBand[v]->process (&in, (size_t) n, false);
            while (rubberBand[v]->available() > 0)
            {
                const auto count = rubberBand[v]->retrieve (&producedPointer, std::min ((size_t) rubberBand[v]->available(), produced.size()));
                rubberBandOut[v].push (produced.data(), (int) count);
            }
            rubberBandOut[v].addNext (out, n);
        }
    },
                                           blockSize);

    return result;
}

/** CPU time of this thread in microseconds (time the thread was preempted not counted). */
double threadMicroseconds()
{
    timespec now {};
    // The thread's own CPU clock, so time spent preempted does not count against a block.
    clock_gettime (CLOCK_THREAD_CPUTIME_ID, &now);
    return (double) now.tv_sec * 1e6 + (double) now.tv_nsec / 1e3;
}

/** The slowest single block of four voices at +24 over ten seconds of audio, after the
    first second (which holds the glides and the first touches of every buffer). */
void worstBlock (benchmark::State& state)
{
    // Registered with one iteration, so this holds the timings of one run.
    std::vector<double> times;
    for (auto _ : state)
    {
        // A fresh processor each iteration so the run starts from a just-prepared state.
        auto processor = makeProcessor ({ 24, 24, 24, 24 });
        BlockFeeder feeder;
        // About 11 s of blocks (some 4,125); those in the first second (about 375) are run but not
        // timed.
        for (int i = 0; i < (int) (11.0 / blockSeconds); ++i)
        {
            auto& buffer = feeder.next();
            const double start = threadMicroseconds();
            processor->processBlock (buffer, feeder.midi);
            if (i >= (int) (1.0 / blockSeconds))
                times.push_back (threadMicroseconds() - start);
        }
    }
    std::sort (times.begin(), times.end());
    state.counters["worst_block_us"] = times.back();
    // The 99.9th percentile by index: with 3,750 timings this reads index 3,746.
    state.counters["p999_block_us"] = times[times.size() * 999 / 1000];
    // The whole block's duration in microseconds, about 2,666.7, for the table to compare against.
    state.counters["budget_us"] = blockSeconds * 1e6;
}

void spliceSearch (benchmark::State& state, int (*choose) (const tuvo::splice::Frame&) noexcept)
{
    std::vector<float> buffer (8192);
    // A fixed seed, so each splice chooser is timed on the same noise.
    std::mt19937 random (7);
    std::uniform_real_distribution<float> noise (-0.5f, 0.5f);
    for (auto& s : buffer)
        s = noise (random);

    std::vector<float> scratch ((size_t) tuvo::splice::scratchSizeFor (1920));
    // The same frame is handed to every chooser, with scratch sized for 1920 by scratchSizeFor.
    const tuvo::splice::Frame frame { buffer.data(), 8191, 4000.0, 291.5, 2.0, 1920, 288, scratch.data(), (int) scratch.size() };
    for (auto _ : state)
        benchmark::DoNotOptimize (choose (frame));
}

/** The pitch tracker on a sung vowel at 48 kHz, one 128-sample block per iteration. */
void pitchTracker (benchmark::State& state)
{
    std::vector<float> voice (48000);
    double phase = 0.0;
    for (size_t i = 0; i < voice.size(); ++i)
    {
        // Phase in cycles: 220 Hz with a 1 % vibrato at 5.5 Hz.
        phase += 220.0 * (1.0 + 0.01 * std::sin (6.2831853 * 5.5 * (double) i / 48000.0)) / 48000.0;
        // Keeping the phase in 0..1 stops precision being lost over a second of samples.
        phase -= std::floor (phase);
        voice[i] = (float) (0.3 * std::sin (6.2831853 * phase) + 0.2 * std::sin (2 * 6.2831853 * phase) + 0.1 * std::sin (3 * 6.2831853 * phase));
    }

    tuvo::PitchTracker tracker;
    tracker.prepare (48000.0);
    size_t at = 0;
    for (auto _ : state)
    {
        tracker.process (voice.data() + at, 128);
        // Wrapping at size - 128 keeps each 128-sample read inside the buffer; 47,872 is 374
        // blocks, so the position returns exactly to 0.
        at = (at + 128) % (voice.size() - 128);
        benchmark::DoNotOptimize (tracker.getEstimate());
    }
}

/** The text of a mapping list of `count` mappings. */
std::string mappingText (int count)
{
    std::string text = "TUVOMAP v1\n";
    for (int i = 0; i < count; ++i)
        text += "note " + std::to_string (1 + i % 16) + " " + std::to_string (i % 128) + " 4 7 -5 12 0 0 1 0\n";
    return text;
}

/** Reading a mapping list's text (the shared file at start-up). */
void readMappingList (benchmark::State& state)
{
    // The count given by Arg at registration.
    const auto text = mappingText ((int) state.range (0));
    for (auto _ : state)
    {
        // A fresh engine each iteration, so every read starts from an empty list.
        tuvo::MidiLearnEngine engine;
        benchmark::DoNotOptimize (engine.deserialize (text));
    }
}

/** Saving the processor's state with a mapping list (a host saving a song, the app
    quitting), or restoring it (opening the song, the app starting). */
void mappingListState (benchmark::State& state, bool restore)
{
    ChordwellPluginAudioProcessor source (juce::File {});
    source.getLearnEngine().deserialize (mappingText ((int) state.range (0)));
    juce::MemoryBlock block;
    // The state is saved once outside the loop, and the restore runs all read this same block.
    source.getStateInformation (block);

    for (auto _ : state)
    {
        if (restore)
        {
            // Each restore builds a new processor, so its construction is part of the time.
            ChordwellPluginAudioProcessor processor (juce::File {});
            processor.setStateInformation (block.getData(), (int) block.getSize());
        }
        else
        {
            juce::MemoryBlock saved;
            source.getStateInformation (saved);
        }
    }
}

/** The audio thread's longest wait for the learn engine while the message thread copies
    a full list (4096 chords) over and over, as the Maps panel and the shared file do:
    each iteration times one recall on the audio side, and the counters keep the longest
    and the median in microseconds. */
void recallWhileTheListIsCopied (benchmark::State& state, bool copyMeanwhile)
{
    tuvo::MidiLearnEngine engine;
    std::string text = "TUVOMAP v1\n";
    // One mapping for each trigger triggerAt gives, filling the engine's reserved count.
    for (int i = 0; i < (int) tuvo::MidiLearnEngine::reservedMappings; ++i)
    {
        const auto trigger = tuvo::triggerAt ((size_t) i);
        text += std::string (trigger.kind == tuvo::MidiLearnEngine::Trigger::note ? "note " : "cc ")
            + std::to_string (trigger.channel) + " " + std::to_string (trigger.number) + " 4 7 0 0 0 0 1 1\n";
    }
    engine.deserialize (text);

    // When false the thread ends at once, giving the recall time with no copying for comparison.
    std::atomic<bool> copying { copyMeanwhile };
    std::thread messageThread ([&] {
        std::vector<tuvo::MidiLearnEngine::Mapping> list;
        while (copying.load())
        {
            engine.copyMappings (list);
            benchmark::DoNotOptimize (list.data());
        }
    });

    std::vector<double> waits;
    waits.reserve (1 << 20);
    // A control change on channel 16, number 127, which the comment says is found last.
    const tuvo::MidiLearnEngine::Trigger last { tuvo::MidiLearnEngine::Trigger::controlChange, 16, 127 }; // found last
    for (auto _ : state)
    {
        // Wall-clock time, so a wait while blocked by the copying thread is counted.
        const auto start = std::chrono::steady_clock::now();
        benchmark::DoNotOptimize (engine.findMapping (last));
        waits.push_back (std::chrono::duration<double, std::micro> (std::chrono::steady_clock::now() - start).count());
    }

    // The copying thread is stopped and joined before the timings are sorted and read.
    copying.store (false);
    messageThread.join();
    std::sort (waits.begin(), waits.end());
    state.counters["longest_us"] = waits.back();
    state.counters["median_us"] = waits[waits.size() / 2];
    // The 99.9th percentile by index; with 200,000 waits this reads index 199,800.
    state.counters["p999_us"] = waits[(size_t) ((double) waits.size() * 0.999)];
}

/** Keeps every run's counters for the closing table. */
class CollectingReporter final : public benchmark::ConsoleReporter
{
public:
    void ReportRuns (const std::vector<Run>& runs) override
    {
        // Prints the usual console lines first, then keeps the values for the table.
        ConsoleReporter::ReportRuns (runs);
        for (const auto& run : runs)
        {
            // Keyed by the name each benchmark was registered with, which is how the table looks
            // them up.
            auto& entry = results[run.run_name.function_name];
            for (const auto& [name, counter] : run.counters)
                entry[name] = counter.value;
            // CPU time per iteration in the run's unit, scaled to microseconds: 2.5 in a
            // millisecond unit gives 2.5 × 1e6 / 1e3 = 2,500.
            entry["us_per_iteration"] = run.GetAdjustedCPUTime() * 1e6 / benchmark::GetTimeUnitMultiplier (run.time_unit);
        }
    }

    std::map<std::string, std::map<std::string, double>> results;
};

void printTable (const CollectingReporter& reporter, const MeasuredLatencies& latencies)
{
    // A run or counter that is missing gives NaN, so the table still prints when benchmarks were
    // filtered out.
    const auto value = [&] (const std::string& name, const std::string& key) {
        const auto run = reporter.results.find (name);
        if (run == reporter.results.end())
            return std::nan ("");
        const auto counter = run->second.find (key);
        return counter == run->second.end() ? std::nan ("") : counter->second;
    };

    std::cout << "\nChordwell, 48 kHz, 128-sample blocks, whole processBlock (x real time = audio seconds per CPU second)\n";
    std::cout << std::fixed << std::setprecision (1);
    for (const int interval : { -24, -12, -5, 4, 7, 12, 24 })
        std::cout << "  one voice " << std::setw (4) << std::showpos << interval << std::noshowpos << "         "
                  << std::setw (8) << value ("chordwell/one_voice/" + std::to_string (interval), "x_realtime") << " x\n";
    std::cout << "  four voices all +24  " << std::setw (8) << value ("chordwell/all_plus_24", "x_realtime") << " x\n";
    std::cout << "  four voices all -24  " << std::setw (8) << value ("chordwell/all_minus_24", "x_realtime") << " x\n";

    const double ours = value ("chordwell/chord_4_7_-5_12", "x_realtime");
    const double st = value ("soundtouch/chord_4_7_-5_12", "x_realtime");
    const double rb = value ("rubberband_realtime/chord_4_7_-5_12", "x_realtime");

    std::cout << "\nFour-voice chord +4 +7 -5 +12, same input   x real time   latency heard (reported)   Chordwell is\n";
    std::cout << "  Chordwell              " << std::setw (12) << ours << "   " << std::setw (6) << latencies.chordwell
              << " ms (" << std::setw (5) << value ("chordwell/chord_4_7_-5_12", "latency_ms") << " ms)\n";
    std::cout << "  SoundTouch (4x)        " << std::setw (12) << st << "   " << std::setw (6) << latencies.soundTouch
              << " ms (" << std::setw (5) << value ("soundtouch/chord_4_7_-5_12", "latency_ms") << " ms)   "
              << std::setprecision (2) << ours / st << "x as fast (CPU " << st / ours << " of it)\n"
              << std::setprecision (1);
    std::cout << "  Rubber Band RT (4x)    " << std::setw (12) << rb << "   " << std::setw (6) << latencies.rubberBand
              << " ms (" << std::setw (5) << value ("rubberband_realtime/chord_4_7_-5_12", "latency_ms") << " ms)   "
              << std::setprecision (2) << ours / rb << "x as fast\n"
              << std::setprecision (1);
    std::cout << "  (heard: the lag of a tone's onset through each engine played block by block in real time,\n"
                 "   at half its steady level; reported: what the engine's own API says)\n";

    std::cout << "\nFour voices all +24, CPU time per 128-sample block over 10 s: worst "
              << value ("chordwell/worst_block_all_plus_24", "worst_block_us") << " us, 99.9 % under "
              << value ("chordwell/worst_block_all_plus_24", "p999_block_us") << " us, of a " << blockSeconds * 1e6
              << " us block (limit 10 %: " << blockSeconds * 1e5 << " us)\n";
    std::cout << "Splice search (184 candidates at 48 kHz): " << std::setprecision (2)
              << value ("splice_search", "us_per_iteration") << " us per splice ("
              << (tuvo::splice::usesVectorKernel() ? "vector" : "portable") << " estimate), portable estimate "
              << value ("splice_search_portable", "us_per_iteration") << " us, every candidate exactly "
              << value ("splice_search_exhaustive", "us_per_iteration") << " us\n";

    // In Intervals mode (and with no window showing the note) the tracker does not run:
    // the chord's cost there is the voices' own.
    const double tracker = value ("pitch_tracker/block_of_128", "us_per_iteration");
    // CPU microseconds per block for the four-voice chord: a 2,666.7 µs block at 50 × real time is
    // about 53.3 µs.
    const double chordBlock = blockSeconds * 1e6 / ours;
    // The same chord's cost per block in Scale mode, where the pitch tracker also runs.
    const double scaleBlock = blockSeconds * 1e6 / value ("chordwell/chord_4_7_-5_12_scale", "x_realtime");
    std::cout << "Pitch tracker (YIN at 12 kHz, a hop per block): " << std::setprecision (2) << tracker
              << " us per 128-sample block, " << tracker / chordBlock << " of the four voices' " << chordBlock
              << " us (goal under 0.25); the chord in Scale mode " << scaleBlock << " us a block, " << scaleBlock / chordBlock
              << "x Intervals mode (goal 1.25)\n";

    std::cout << "\nMapping lists (ms; linear in the number of mappings):\n"
              << std::setprecision (1);
    for (const int count : { 50000, 200000 })
        std::cout << "  " << std::setw (6) << count << " mappings: read the text " << std::setw (7)
                  << value ("mappings/read/" + std::to_string (count), "us_per_iteration") / 1000.0 << ", save state " << std::setw (7)
                  << value ("mappings/save_state/" + std::to_string (count), "us_per_iteration") / 1000.0 << ", restore state "
                  << std::setw (7) << value ("mappings/restore_state/" + std::to_string (count), "us_per_iteration") / 1000.0 << "\n";

    std::cout << "\nEditor, message thread (ms): whole window painted at 720 x 546 " << std::setprecision (2)
              << value ("editor/full_paint", "us_per_iteration") / 1000.0 << " (goal under 3), one tick with meters and chip moving, "
              << "and its repaint " << value ("editor/moving_meter_tick", "us_per_iteration") / 1000.0 << " (goal under 0.5), "
              << "Maps opened on 389,413 mappings " << value ("editor/open_maps_389413", "us_per_iteration") / 1000.0
              << " (goal under 100)\n";
}
} // namespace

int main (int argc, char** argv)
{
    // Sets up JUCE's GUI runtime and message thread, which the processor and the editor benchmarks
    // need.
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    // Each interval of the table's one-voice rows gets its own benchmark, named with its signed
    // interval.
    for (const int interval : { -24, -12, -5, 4, 7, 12, 24 })
        benchmark::RegisterBenchmark (("chordwell/one_voice/" + std::to_string (interval)).c_str(), chordwell,
                                      std::vector<int> { interval }, false);
    benchmark::RegisterBenchmark ("chordwell/chord_4_7_-5_12", chordwell, chord, false);
    benchmark::RegisterBenchmark ("chordwell/chord_4_7_-5_12_scale", chordwell, chord, true);
    benchmark::RegisterBenchmark ("soundtouch/chord_4_7_-5_12", soundTouchChord);
    benchmark::RegisterBenchmark ("rubberband_realtime/chord_4_7_-5_12", rubberBandChord);
    benchmark::RegisterBenchmark ("chordwell/all_plus_24", chordwell, std::vector<int> { 24, 24, 24, 24 }, false);
    benchmark::RegisterBenchmark ("chordwell/all_minus_24", chordwell, std::vector<int> { -24, -24, -24, -24 }, false);
    // A single iteration, since each one already plays eleven seconds of audio.
    benchmark::RegisterBenchmark ("chordwell/worst_block_all_plus_24", worstBlock)->Iterations (1)->Unit (benchmark::kMillisecond);
    benchmark::RegisterBenchmark ("pitch_tracker/block_of_128", pitchTracker)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("splice_search", spliceSearch, &tuvo::splice::chooseDelay)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("splice_search_portable", spliceSearch, &tuvo::splice::chooseDelayPortable)->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("splice_search_exhaustive", spliceSearch, &tuvo::splice::chooseDelayExhaustively)->Unit (benchmark::kMicrosecond);
    // A fixed number of recalls, so both runs sort the same number of waits.
    benchmark::RegisterBenchmark ("mappings/recall_while_4096_are_copied", recallWhileTheListIsCopied, true)
        ->Iterations (200000)
        ->Unit (benchmark::kMicrosecond);
    benchmark::RegisterBenchmark ("mappings/recall_from_4096_alone", recallWhileTheListIsCopied, false)
        ->Iterations (200000)
        ->Unit (benchmark::kMicrosecond);

    // Each list size is passed as the benchmark's argument and read back through state.range (0).
    for (const int count : { 50000, 200000 })
    {
        const auto suffix = "/" + std::to_string (count);
        benchmark::RegisterBenchmark (("mappings/read" + suffix).c_str(), readMappingList)->Arg (count)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("mappings/save_state" + suffix).c_str(), mappingListState, false)->Arg (count)->Unit (benchmark::kMillisecond);
        benchmark::RegisterBenchmark (("mappings/restore_state" + suffix).c_str(), mappingListState, true)->Arg (count)->Unit (benchmark::kMillisecond);
    }

    registerEditorBenchmarks();

    // Parses Google Benchmark's own command-line flags, such as filters, before running.
    benchmark::Initialize (&argc, argv);
    CollectingReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();

    // The heard latencies are measured after every benchmark has run and are not part of any
    // timing.
    printTable (reporter, measureLatencies());
    return 0;
}
