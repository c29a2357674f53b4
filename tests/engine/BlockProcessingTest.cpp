/*
 * Drives the processor through a ProcessorHarness and compares its output with references built
 * here: the input delayed by the latency, and fresh DelayLineShifters set to the voices'
 * intervals. The tests cover MIDI (controllers 11 to 14 steering voices, learned notes and
 * controllers, ignored messages), the mix (wet level, "Hear me", clamping, stereo), bypass with
 * its fades, independence from block size, a change of rate and what the engine publishes in its
 * status. Fade tests subtract the delayed dry signal from the output and divide the rest by a
 * reference voice, giving the gain the voice was added at, sample by sample.
 */
#include "engine/DelayLineShifter.h"
#include "tests/support/ProcessorFixtures.h"
#include "tests/support/ProcessorHarness.h"
#include "tests/support/Signals.h"

#include <gtest/gtest.h>

#include <cmath>

namespace tuvo
{
namespace
{
using juce::MidiMessage;
using test::ProcessorHarness;

constexpr double rate = 48000.0;
constexpr int latency = 960;     // half of the 40 ms window at 48 kHz
constexpr int fadeSamples = 480; // 10 ms at 48 kHz

std::vector<float> delayed (const std::vector<float>& input, int samples)
{
    // The first samples outputs stay 0; when samples is at least the input's length the result is
    // all zeros.
    std::vector<float> out (input.size(), 0.0f);
    for (size_t i = (size_t) samples; i < input.size(); ++i)
        out[i] = input[i - (size_t) samples];
    return out;
}

std::vector<float> difference (const std::vector<float>& a, const std::vector<float>& b)
{
    // Sized by a, so b must be at least as long as a.
    std::vector<float> out (a.size());
    for (size_t i = 0; i < a.size(); ++i)
        out[i] = a[i] - b[i];
    return out;
}

/** Counts parameter changes reported to the host. */
struct ChangeCounter final : juce::AudioProcessorListener
{
    // Records the index of every change the processor reports, in order, so a test can count how
    // many parameters a recall touched.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override { changed.push_back (index); }
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    std::vector<int> changed;
};

/** The input through a fresh shifter at the interval, as a voice would play it; the
    interval may change once, at sample `from`. */
std::vector<float> shiftedBy (const std::vector<float>& input, int semitones, int from = -1, int laterSemitones = 0)
{
    DelayLineShifter shifter;
    shifter.prepare (rate);
    std::vector<float> out (input.size());
    // With from left at -1 the whole input goes through at the first interval and the second
    // process call gets 0 samples.
    const int split = from < 0 ? (int) input.size() : from;

    // The ratio is 2 to the power semitones/12: 7 gives about 1.498, -5 about 0.749.
    shifter.setTargetRatio (std::pow (2.0, semitones / 12.0));
    shifter.process (input.data(), out.data(), split);
    shifter.setTargetRatio (std::pow (2.0, laterSemitones / 12.0));
    // Processing continues on the same shifter, so the interval change at split keeps its state,
    // as a voice's would.
    shifter.process (input.data() + split, out.data() + split, (int) input.size() - split);
    return out;
}

/** The gain at which the voice was added, sample by sample (NaN where the voice is too
    quiet to tell). */
std::vector<float> fadeCurve (const std::vector<float>& added, const std::vector<float>& voice)
{
    // Every sample starts as NaN and only gets a gain where the voice is loud enough to divide by.
    std::vector<float> gain (added.size(), std::nanf (""));
    for (size_t i = 0; i < added.size(); ++i)
        if (std::abs (voice[i]) > 0.05f)
            gain[i] = added[i] / voice[i];
    return gain;
}

template <typename Expected>
void expectFade (const std::vector<float>& fade, int start, int end, Expected expected)
{
    int checked = 0;
    for (int i = start; i < end; ++i)
    {
        // NaN samples are skipped rather than judged, so quiet stretches of the voice do not fail
        // the check.
        if (std::isnan (fade[(size_t) i]))
            continue;
        // expected gets the offset from start, so a fade over [9600, 10080) sees k from 0 to 479.
        ASSERT_NEAR (fade[(size_t) i], expected (i - start), 2e-4f) << "sample " << i;
        ++checked;
    }
    // More than a quarter of the window must have been judged: over 480 samples that is more than
    // 120.
    EXPECT_GT (checked, (end - start) / 4) << "too few samples to judge the fade in [" << start << ", " << end << ")";
}

/** Brings a fresh harness into the bypassed state with voice B unmuted at unison. */
void settleIntoBypass (ProcessorHarness& h)
{
    // Unmuted voice B at interval 0 is one of the bypass cases below; 4096 samples of silence let
    // the engine reach that state before the test begins.
    h.set ("MUTE_B", 0.0f);
    h.run (std::vector<float> (4096, 0.0f));
    ASSERT_TRUE (h.processor.getStatus().bypassed.load());
}
} // namespace

//==============================================================================
TEST (BlockProcessing, ControlChange12Value71BringsInAFifthAboveAfterTheLatency)
{
    ProcessorHarness h (rate, 128);
    // "Hear me" on with a full wet mix keeps the dry signal in the output, which the fade
    // measurement below subtracts.
    h.set ("HEAR_ME", 1.0f);
    h.set ("DRYWET", 100.0f);
    settleIntoBypass (h);

    constexpr double frequency = 220.0;
    const auto input = test::sine (frequency, rate, 48000, 0.25f);
    // The controller arrives at frame 0 of the first block.
    const auto output = h.run (input, { { 0, MidiMessage::controllerEvent (1, 12, 71) } });

    // CC 12 steers voice B, and value 71 maps to 7 semitones.
    EXPECT_EQ (h.get ("INTERVAL_B"), 7.0f);
    EXPECT_FALSE (h.processor.getStatus().bypassed.load());

    // With "Hear me" at 100 % the output is the delayed dry plus fade x voice B, and
    // voice B is a freshly cleared shifter, like this one.
    const auto voice = shiftedBy (input, 7);
    // Output minus delayed dry leaves only fade times voice B; dividing by the reference voice
    // gives the fade gain.
    const auto fade = fadeCurve (difference (output, delayed (input, latency)), voice);

    // Nothing is added while the cleared voice fills (a warm-up of one latency, counted
    // in whole blocks: 8 blocks of 128 reach 960); then it fades in over 10 ms.
    constexpr int fadeStart = 1024;
    expectFade (fade, 0, fadeStart, [] (int) { return 0.0f; });
    expectFade (fade, fadeStart, fadeStart + fadeSamples, [] (int k) { return (float) (k + 1) / (float) fadeSamples; });
    // After the fade is over the voice stays at full gain to the end of the input.
    expectFade (fade, fadeStart + fadeSamples, (int) input.size(), [] (int) { return 1.0f; });

    // A steady sine then carries the partial a fifth up beside the instrument.
    const double fifth = frequency * std::pow (2.0, 7.0 / 12.0);
    // The second half, from sample 24000, holds the 220 Hz dry tone and the fifth at about 329.6
    // Hz, both at the input's 0.25.
    EXPECT_NEAR (test::toneAmplitude (output, 24000, 48000, fifth, rate), 0.25, 0.02);
    EXPECT_NEAR (test::toneAmplitude (output, 24000, 48000, frequency, rate), 0.25, 0.02);
    // A third up (about 277.2 Hz) must be nearly absent: no voice was set there.
    EXPECT_LT (test::toneAmplitude (output, 24000, 48000, frequency * std::pow (2.0, 4.0 / 12.0), rate), 0.01);
}

TEST (BlockProcessing, MidiFromTheAppsOwnPortTakesEffectAtItsFrame)
{
    // The app's JACK MIDI port hands each block's events to the processor at their frames.
    struct OneBlockSource final : BlockMidiSource
    {
        // Each call counts as one block, so the buffer is handed out only on call number block;
        // blocksSeen is mutable because the getter is const.
        const juce::MidiBuffer& getBlockMidi() const noexcept override { return blocksSeen++ == block ? midi : none; }

        int block = 0;
        juce::MidiBuffer midi, none;
        mutable int blocksSeen = 0;
    };

    // The event lands at frame 3 * 256 + 100 = 868 of the input.
    constexpr int blockSize = 256, eventBlock = 3, eventFrame = 100;
    ProcessorHarness h (rate, blockSize);
    // With "Hear me" off and a full wet mix, voice A is all that is heard, so its output compares
    // directly with one shifter.
    h.set ("HEAR_ME", 0.0f);
    h.set ("DRYWET", 100.0f);
    h.set ("INTERVAL_A", 7.0f);
    h.set ("MUTE_A", 0.0f);

    OneBlockSource source;
    source.block = eventBlock;
    source.midi.addEvent (MidiMessage::controllerEvent (1, 11, 76), eventFrame); // voice A to +12
    // The source is detached before it goes out of scope at the end of the test.
    h.processor.setBlockMidiSource (&source);
    const auto input = test::sine (220.0, rate, blockSize * 8, 0.25f);
    const auto output = h.run (input);
    h.processor.setBlockMidiSource (nullptr);

    EXPECT_EQ (h.get ("INTERVAL_A"), 12.0f);

    // The voice alone is heard: exactly a shifter whose interval changes at that frame,
    // not at the start of its block.
    const int at = eventBlock * blockSize + eventFrame;
    const auto expected = shiftedBy (input, 7, at, 12);
    // The same change, made at frame 768 where its block starts, as the reference the output must
    // not match.
    const auto atBlockStart = shiftedBy (input, 7, eventBlock * blockSize, 12);
    float worst = 0.0f, fromBlockStart = 0.0f;
    for (size_t i = 0; i < input.size(); ++i)
    {
        worst = std::max (worst, std::abs (output[i] - expected[i]));
        fromBlockStart = std::max (fromBlockStart, std::abs (output[i] - atBlockStart[i]));
    }
    EXPECT_LT (worst, 1.0e-5f);
    // Shows that the two references really differ, so passing the first check means the frame was
    // kept.
    EXPECT_GT (fromBlockStart, 1.0e-3f) << "the change would sound different at the block's start";
}

TEST (BlockProcessing, ControlChangeValuesMapToIntervalsOnAnyChannel)
{
    struct Case
    {
        int value;
        float interval;
    };
    // Values map to value minus 64, clamped to plus or minus 24: 41 gives -23, 71 gives 7, and
    // anything from 88 up gives 24.
    const Case table[] = { { 0, -24 }, { 39, -24 }, { 40, -24 }, { 41, -23 }, { 64, 0 }, { 71, 7 }, { 88, 24 }, { 127, 24 } };

    ProcessorHarness h;
    for (const auto& c : table)
    {
        for (const int channel : { 1, 16 })
        {
            // Controller 11 + channel % 4 steers voice channel % 4: channel 1 sends CC 12 to voice
            // B, channel 16 sends CC 11 to voice A.
            h.sendMidi ({ MidiMessage::controllerEvent (channel, 11 + (channel % 4), c.value) });
            EXPECT_EQ (h.get (params::intervals[(size_t) (channel % 4)]), c.interval) << c.value << " on channel " << channel;
        }
    }

    // Controllers other than 11..14 steer nothing.
    h.sendMidi ({ MidiMessage::controllerEvent (1, 15, 127), MidiMessage::controllerEvent (1, 10, 0) });
    // The last row left A and B at 24; a controller 10 at value 0 would put a voice at -24 if it
    // steered one.
    for (const auto* id : params::intervals)
        EXPECT_NE (h.get (id), -24.0f) << id;
}

TEST (BlockProcessing, ALearnedChordIsRecalledByItsNoteSettingOnlyWhatDiffers)
{
    ProcessorHarness h;
    h.set ("INTERVAL_A", 4.0f);
    h.set ("INTERVAL_B", 7.0f);
    h.set ("MUTE_A", 0.0f);
    h.set ("MUTE_B", 0.0f);

    auto& learn = h.processor.getLearnEngine();
    // Arms learning; the next trigger is stored as a chord of the voices as they are.
    learn.toggleArmed();
    // Learning must raise the revision by exactly one.
    const int revision = learn.getRevision();
    h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100) });

    EXPECT_FALSE (learn.isArmed());
    EXPECT_EQ (learn.getRevision(), revision + 1);
    // exchange clears the flag, so the check at the end sees only what the recall sets.
    EXPECT_TRUE (h.processor.getStatus().mappingLearned.exchange (false));
    ASSERT_EQ (learn.getMappings().size(), 1u);
    EXPECT_EQ (learn.getMappings()[0].trigger, (MidiLearnEngine::Trigger { MidiLearnEngine::Trigger::note, 1, 60 }));
    EXPECT_EQ (h.get ("INTERVAL_A"), 4.0f) << "learning does not move the voices";

    // Move away from the chord in two places only.
    h.set ("INTERVAL_B", -5.0f);
    h.set ("MUTE_A", 1.0f);

    ChangeCounter counter;
    h.processor.addListener (&counter);
    // A note on another channel is a different trigger, so nothing is recalled and no change is
    // reported.
    h.sendMidi ({ MidiMessage::noteOn (2, 60, (juce::uint8) 100) }); // another channel: not mapped
    EXPECT_TRUE (counter.changed.empty());

    h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 100) });
    h.processor.removeListener (&counter);

    EXPECT_EQ (h.get ("INTERVAL_A"), 4.0f);
    EXPECT_EQ (h.get ("INTERVAL_B"), 7.0f);
    EXPECT_EQ (h.get ("MUTE_A"), 0.0f);
    EXPECT_EQ (h.get ("MUTE_B"), 0.0f);
    // The recall writes only INTERVAL_B and MUTE_A, which were moved; INTERVAL_A and MUTE_B
    // already matched.
    EXPECT_EQ (counter.changed.size(), 2u) << "only the two differing parameters are set";
    EXPECT_FALSE (h.processor.getStatus().mappingLearned.load());
}

TEST (BlockProcessing, ALearnedControllerOverridesLiveControlOnItsChannelOnly)
{
    ProcessorHarness h;
    auto& learn = h.processor.getLearnEngine();

    // Map CC 12 on channel 1 to a chord with voice D at -12.
    h.set ("INTERVAL_D", -12.0f);
    learn.toggleArmed();
    // Value 127 would move voice B to +24 if it steered; being learned, it must leave B at 0.
    h.sendMidi ({ MidiMessage::controllerEvent (1, 12, 127) });
    ASSERT_EQ (learn.getMappings().size(), 1u);
    EXPECT_EQ (h.get ("INTERVAL_B"), 0.0f) << "a learned controller does not steer its voice";

    h.set ("INTERVAL_D", 0.0f);
    h.sendMidi ({ MidiMessage::controllerEvent (1, 12, 0) });
    EXPECT_EQ (h.get ("INTERVAL_D"), 0.0f) << "value 0 of a mapped controller does nothing";
    EXPECT_EQ (h.get ("INTERVAL_B"), 0.0f);

    h.sendMidi ({ MidiMessage::controllerEvent (1, 12, 100) });
    EXPECT_EQ (h.get ("INTERVAL_D"), -12.0f) << "values above 0 recall the chord";
    EXPECT_EQ (h.get ("INTERVAL_B"), 0.0f);

    // Value 100 is 36 above 64 and clamps to +24, so channel 2 still steers B through the usual
    // table.
    h.sendMidi ({ MidiMessage::controllerEvent (2, 12, 100) });
    EXPECT_EQ (h.get ("INTERVAL_B"), 24.0f) << "the same controller on another channel still steers voice B";
}

TEST (BlockProcessing, WhileArmedValueZeroSteersAndAnyOtherValueIsLearned)
{
    ProcessorHarness h;
    auto& learn = h.processor.getLearnEngine();
    learn.toggleArmed();
    h.sendMidi ({ MidiMessage::controllerEvent (1, 11, 100) }); // maps CC 11 on channel 1
    ASSERT_EQ (learn.getMappings().size(), 1u);

    // Learning disarmed the engine, so this toggle arms it again.
    learn.toggleArmed();
    h.sendMidi ({ MidiMessage::controllerEvent (1, 11, 0) });
    // Value 0 maps to -24, so voice A moves even though CC 11 on channel 1 is mapped.
    EXPECT_EQ (h.get ("INTERVAL_A"), -24.0f) << "value 0 while armed steers, mapping or not";
    EXPECT_TRUE (learn.isArmed()) << "and is not learned";

    // Channel 3 makes a different trigger from the learned channel 1, so it is learned as a second
    // mapping and disarms the engine.
    h.sendMidi ({ MidiMessage::controllerEvent (3, 11, 100) });
    EXPECT_FALSE (learn.isArmed());
    EXPECT_EQ (learn.getMappings().size(), 2u);
    EXPECT_EQ (h.get ("INTERVAL_A"), -24.0f) << "a learned controller does not move the voice";
}

TEST (BlockProcessing, NotesWithVelocityZeroAndOtherMessagesAreIgnored)
{
    ProcessorHarness h;
    auto& learn = h.processor.getLearnEngine();
    auto& status = h.processor.getStatus();
    learn.toggleArmed();

    // A note-on at velocity 0, a note-off, pitch wheel, program change, aftertouch and channel
    // pressure: none of them is a trigger.
    h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 0), MidiMessage::noteOff (1, 60),
                  MidiMessage::pitchWheel (1, 100), MidiMessage::programChange (1, 3),
                  MidiMessage::aftertouchChange (1, 60, 50), MidiMessage::channelPressureChange (1, 20) });

    EXPECT_TRUE (learn.isArmed());
    EXPECT_TRUE (learn.getMappings().empty());
    EXPECT_FALSE (status.midiActivity.load());
    // -1 is the channel the status holds before any message counts.
    EXPECT_EQ (status.lastMidiChannel.load(), -1);
}

TEST (BlockProcessing, TwoTriggersInOneArmedBlockLearnOnlyTheFirst)
{
    ProcessorHarness h;
    auto& learn = h.processor.getLearnEngine();
    learn.toggleArmed();

    // Both notes come in one block; the first learns and disarms, so the second is neither learned
    // nor stored.
    h.sendMidi ({ MidiMessage::noteOn (1, 60, (juce::uint8) 90), MidiMessage::noteOn (1, 64, (juce::uint8) 90) });

    const auto mappings = learn.getMappings();
    ASSERT_EQ (mappings.size(), 1u);
    EXPECT_EQ (mappings[0].trigger.number, 60);
    EXPECT_FALSE (learn.isArmed());
}

//==============================================================================
TEST (BlockProcessing, TwoVoicesAtFullWetWithoutHearMeShareTheLevelAndSilenceTheDry)
{
    ProcessorHarness h (rate, 256);
    h.set ("DRYWET", 100.0f);
    h.set ("HEAR_ME", 0.0f);
    h.set ("INTERVAL_A", 4.0f);
    h.set ("INTERVAL_C", -5.0f);
    h.set ("MUTE_A", 0.0f);
    h.set ("MUTE_C", 0.0f);

    const auto input = test::sine (330.0, rate, 24000, 0.4f);
    const auto output = h.run (input);

    DelayLineShifter a, c;
    a.prepare (rate);
    c.prepare (rate);
    a.setTargetRatio (std::pow (2.0, 4.0 / 12.0));
    c.setTargetRatio (std::pow (2.0, -5.0 / 12.0));
    std::vector<float> va (input.size()), vc (input.size());
    a.process (input.data(), va.data(), (int) input.size());
    c.process (input.data(), vc.data(), (int) input.size());

    // Each fresh shifter already carries the delay, so no delayed() is needed; the two voices are
    // summed at half each and the dry is gone.
    for (size_t i = 0; i < input.size(); ++i)
        ASSERT_NEAR (output[i], 0.5f * (va[i] + vc[i]), 1e-6f) << i;
}

TEST (BlockProcessing, HearMeAtZeroPercentGivesTheDryOnlyWhileVoicesAreMetered)
{
    ProcessorHarness h (rate, 128);
    h.set ("DRYWET", 0.0f);
    h.set ("HEAR_ME", 1.0f);
    h.set ("INTERVAL_A", 12.0f);
    h.set ("MUTE_A", 0.0f);

    const auto input = test::noise (9600, 21, 0.3f);
    const auto output = h.run (input);

    // Exact equality: at 0 % wet the output is the input delayed by 960 samples, while the voices
    // still run for the meters.
    EXPECT_EQ (output, delayed (input, latency));
    EXPECT_GT (h.processor.getStatus().voiceLevels[0].load(), 0.1f);
    // Voice B stays muted here, yet its level is still published.
    EXPECT_GT (h.processor.getStatus().voiceLevels[1].load(), 0.1f) << "muted voices run and are metered too";
    EXPECT_FALSE (h.processor.getStatus().bypassed.load());
}

TEST (BlockProcessing, BypassConditions)
{
    struct Case
    {
        const char* name;
        std::array<float, 4> intervals;
        std::array<float, 4> mutes;
        bool bypass;
    };
    // The cases show that a voice with a nonzero interval keeps the engine out of bypass whether
    // muted or not, and that bypass needs every voice muted or every interval at 0.
    const Case cases[] = {
        { "fresh: all muted", { 0, 0, 0, 0 }, { 1, 1, 1, 1 }, true },
        { "all intervals 0, voices unmuted", { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, true },
        { "intervals set, all muted", { 3, 5, 7, 12 }, { 1, 1, 1, 1 }, true },
        { "one muted voice with an interval", { 0, 0, 0, 7 }, { 0, 0, 0, 1 }, false },
        { "one unmuted voice with an interval", { 0, 0, 0, 7 }, { 1, 1, 1, 0 }, false },
    };

    for (const auto& c : cases)
    {
        ProcessorHarness h (rate, 128);
        h.set ("DRYWET", 70.0f);
        h.set ("INPUT_GAIN", -6.0f);
        // Input and output gains of -6 and +6 dB cancel, so the bypassed output is the delayed
        // input itself.
        h.set ("OUTPUT_GAIN", 6.0f);
        for (size_t v = 0; v < 4; ++v)
        {
            h.set (params::intervals[v], c.intervals[v]);
            h.set (params::mutes[v], c.mutes[v]);
        }

        const auto input = test::noise (4800, 5, 0.3f);
        const auto output = h.run (input);
        EXPECT_EQ (h.processor.getStatus().bypassed.load(), c.bypass) << c.name;

        if (c.bypass)
        {
            // Once the fade-out and the 30 ms gain ramps are over: the delayed input at
            // unity, times the two gains.
            const auto expected = delayed (input, latency);
            for (size_t i = 2600; i < input.size(); ++i)
                ASSERT_NEAR (output[i], expected[i], 1e-5f) << c.name << " @" << i;
            // Bypassed voices publish level 0, unlike the muted voices metered above.
            for (const auto& level : h.processor.getStatus().voiceLevels)
                EXPECT_EQ (level.load(), 0.0f) << c.name;
        }
    }
}

TEST (BlockProcessing, UnisonEverywhereFadesTheVoicesOutOver10msThenBypasses)
{
    // Blocks of 96 divide 9600 into 100, so the interval change falls on a block boundary.
    ProcessorHarness h (rate, 96);
    h.set ("DRYWET", 100.0f);
    h.set ("HEAR_ME", 1.0f);
    h.set ("INTERVAL_A", 12.0f);
    h.set ("MUTE_A", 0.0f);

    const auto input = test::sine (200.0, rate, 19200, 0.2f);
    const std::vector<float> first (input.begin(), input.begin() + 9600), second (input.begin() + 9600, input.end());
    auto output = h.run (first);
    h.set ("INTERVAL_A", 0.0f);
    const auto tail = h.run (second);
    output.insert (output.end(), tail.begin(), tail.end());
    EXPECT_TRUE (h.processor.getStatus().bypassed.load());

    // Voice A keeps sounding, gliding back to unison, while the fade takes it out.
    const auto fade = fadeCurve (difference (output, delayed (input, latency)), shiftedBy (input, 12, 9600, 0));
    expectFade (fade, 2000, 9600, [] (int) { return 1.0f; });
    // The gain falls by 1/480 each sample: at k = 239 it is 0.5.
    expectFade (fade, 9600, 9600 + fadeSamples, [] (int k) { return 1.0f - (float) (k + 1) / (float) fadeSamples; });
    expectFade (fade, 9600 + fadeSamples, (int) input.size(), [] (int) { return 0.0f; });
}

TEST (BlockProcessing, TheMixIsClampedBeforeTheOutputGain)
{
    ProcessorHarness h (rate, 128);
    h.set ("DRYWET", 100.0f);
    h.set ("HEAR_ME", 1.0f);
    h.set ("INTERVAL_A", 12.0f);
    h.set ("MUTE_A", 0.0f);
    h.set ("OUTPUT_GAIN", -6.0f);
    // The first 4800 samples let the -6 dB output gain ramp reach its target before the measured
    // run.
    h.run (test::sine (300.0, rate, 4800, 0.9f)); // let the output gain settle

    const auto output = h.run (test::sine (300.0, rate, 9600, 0.9f));
    // Dry and voice at 0.9 each would go past 1; the mix is clamped to 1 first, so the peak is the
    // -6 dB gain, about 0.501.
    EXPECT_NEAR (test::peak (output, 0, 9600), juce::Decibels::decibelsToGain (-6.0f), 1e-4f);
}

TEST (BlockProcessing, StereoOutputsCarryTheSameSamples)
{
    // In standalone the processor has two output channels, which the next line asserts.
    test::ScopedWrapperType standalone (juce::AudioProcessor::wrapperType_Standalone);
    ProcessorHarness h (rate, 128);
    ASSERT_EQ (h.outputChannels, 2);
    h.set ("INTERVAL_B", 7.0f);
    h.set ("MUTE_B", 0.0f);

    h.run (test::noise (1000, 2));
    for (int i = 0; i < h.lastBuffer.getNumSamples(); ++i)
        ASSERT_EQ (h.lastBuffer.getSample (1, i), h.lastBuffer.getSample (0, i)) << i;
}

TEST (BlockProcessing, OutputDoesNotDependOnTheBlockSize)
{
    // 19968 is 156 blocks of 128, so each block size covers the input evenly.
    const auto input = test::noise (19968, 9, 0.3f);
    std::vector<std::vector<float>> outputs;

    // Prepared for 128; blocks of 1, 128 and one longer than prepared (and than the 4096 scratch).
    for (const int block : { 1, 128, 19968 })
    {
        ProcessorHarness h (rate, 128);
        // Only the harness's block size changes; the processor stays prepared for 128, so a single
        // 19968-sample block is far longer than prepared.
        h.blockSize = block;
        h.set ("DRYWET", 60.0f);
        h.set ("INTERVAL_A", 7.0f);
        h.set ("INTERVAL_D", -12.0f);
        h.set ("MUTE_A", 0.0f);
        h.set ("MUTE_D", 0.0f);
        outputs.push_back (h.run (input));
        EXPECT_EQ (h.processor.getStatus().currentBlockSize.load(), block);
    }

    // Exact equality, not a tolerance: block boundaries must leave no mark on the output.
    EXPECT_EQ (outputs[0], outputs[1]);
    EXPECT_EQ (outputs[1], outputs[2]);
    // Shows the outputs carry sound after the first 2000 samples, so matching silence could not
    // pass.
    EXPECT_GT (test::peak (outputs[0], 2000, 19968), 0.1f);
}

TEST (BlockProcessing, ASecondPrepareAtAnotherRateMovesTheLatency)
{
    ProcessorHarness h (44100.0, 128);
    h.set ("MUTE_A", 0.0f); // bypassed: all intervals 0

    // The harness was prepared at 44100 first; this second prepare must reset everything that
    // depends on the rate.
    h.processor.prepareToPlay (96000.0, 256);
    h.blockSize = 256;
    // 1920 samples are 20 ms at 96 kHz, as 960 are at 48 kHz.
    EXPECT_EQ (h.processor.getLatencySamples(), 1920);
    EXPECT_EQ (h.processor.getStatus().currentSampleRate.load(), 96000.0);

    const auto input = test::noise (9600, 3, 0.3f);
    const auto output = h.run (input);
    const auto expected = delayed (input, 1920);
    // Samples before 1920 are skipped: the delayed reference is 0 there.
    for (size_t i = 1920; i < input.size(); ++i)
        ASSERT_NEAR (output[i], expected[i], 1e-6f) << i;
}

//==============================================================================
TEST (EngineStatus, MidiMessagesArePublished)
{
    ProcessorHarness h;
    auto& status = h.processor.getStatus();
    EXPECT_EQ (status.lastMidiChannel.load(), -1);
    EXPECT_FALSE (status.midiActivity.load());

    struct Case
    {
        juce::MidiMessage message;
        int cc, channel, value;
    };
    const Case cases[] = {
        { MidiMessage::noteOn (3, 64, (juce::uint8) 90), -1, 3, 90 },
        { MidiMessage::controllerEvent (1, 74, 33), 74, 1, 33 },
        { MidiMessage::controllerEvent (16, 11, 0), 11, 16, 0 },
    };

    for (const auto& c : cases)
    {
        h.sendMidi ({ c.message });
        EXPECT_TRUE (status.midiActivity.exchange (false));
        EXPECT_EQ (status.lastMidiCc.load(), c.cc);
        EXPECT_EQ (status.lastMidiChannel.load(), c.channel);
        EXPECT_EQ (status.lastMidiValue.load(), c.value);
    }

    // A note-off leaves everything as it was; the last of several messages wins.
    h.sendMidi ({ MidiMessage::noteOff (5, 64) });
    EXPECT_FALSE (status.midiActivity.load());
    EXPECT_EQ (status.lastMidiChannel.load(), 16);

    h.sendMidi ({ MidiMessage::controllerEvent (2, 1, 5), MidiMessage::noteOn (9, 40, (juce::uint8) 7) });
    // In one block the last message wins: the note-on sets the controller back to -1 with channel
    // 9 and velocity 7.
    EXPECT_EQ (status.lastMidiCc.load(), -1);
    EXPECT_EQ (status.lastMidiChannel.load(), 9);
    EXPECT_EQ (status.lastMidiValue.load(), 7);
}

TEST (EngineStatus, LevelsAndBlockSizeFollowEachBlock)
{
    ProcessorHarness h (rate, 512);
    auto& status = h.processor.getStatus();
    h.set ("INPUT_GAIN", -6.0f);
    h.set ("OUTPUT_GAIN", -6.0f);
    // Preparing again after the gains are set starts their ramps at the target, so the first block
    // is already at -6 dB.
    h.processor.prepareToPlay (rate, 512); // gains settled from the start

    h.blockSize = 100;
    h.run (std::vector<float> (100, 0.5f));
    EXPECT_EQ (status.currentBlockSize.load(), 100);
    // The input level is measured after the input gain: 0.5 at -6 dB is about 0.251.
    EXPECT_NEAR (status.inputLevel.load(), 0.5f * juce::Decibels::decibelsToGain (-6.0f), 1e-5f);
    EXPECT_TRUE (status.bypassed.load());

    h.run (std::vector<float> (3000, 0.5f));
    // Bypassed, the output is the delayed input times both gains, -12 dB in all; 3000 more samples
    // carry the constant past the 960-sample delay.
    EXPECT_NEAR (status.outputLevel.load(), 0.5f * juce::Decibels::decibelsToGain (-12.0f), 1e-5f);
    for (const auto& level : status.voiceLevels)
        EXPECT_EQ (level.load(), 0.0f) << "voices read 0 while bypassed";
}
} // namespace tuvo
