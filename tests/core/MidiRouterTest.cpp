/*
 * Tests MidiRouter, which reads raw MIDI bytes and either recalls learned chords or moves single
 * voices through a VoiceControls, reporting what it heard in a MidiHeard. Voices records every
 * chord it is given, so each case can compare it with the expected Snapshot, and a fresh Voices
 * starts each case at unison. The second test covers learning through the router while the engine
 * is armed.
 */
#include "engine/learn/MidiRouter.h"

#include <gtest/gtest.h>

#include <vector>

namespace tuvo
{
namespace
{
/** The voices as plain values. */
struct Voices final : VoiceControls
{
    Snapshot chord;
    Snapshot currentChord() const noexcept override { return chord; }
    void setChord (const Snapshot& c) noexcept override { chord = c; }
    // Only the one interval changes; the mutes and the other voices keep what chord already held.
    void setInterval (int voice, int semitones) noexcept override { chord.intervals[(size_t) voice] = (std::int8_t) semitones; }
};

Snapshot triad()
{
    Snapshot s;
    s.intervals = { 4, 7, 0, 0 };
    s.mutes = { false, false, true, true };
    return s;
}

Snapshot octaves()
{
    Snapshot s;
    s.intervals = { 12, -12, 0, 0 };
    s.mutes = { false, false, true, true };
    return s;
}
} // namespace

TEST (MidiRouter, RoutesEachMessageToTheVoices)
{
    struct Case
    {
        const char* what;
        std::vector<std::uint8_t> message;
        Snapshot expected;
        MidiHeard heard;
    };

    const auto unison = Snapshot {};
    const auto voiceAt = [] (int voice, int semitones) {
        Snapshot s;
        s.intervals[(size_t) voice] = (std::int8_t) semitones;
        return s;
    };

    // Status bytes follow MIDI: 0x9n is note-on, 0x8n note-off, 0xBn control change and 0xEn pitch
    // bend, with n being the channel less one, which is why 0xb5 is heard as channel 6. Unlearned
    // CC 11 to 14 set voices A to D. The expected intervals fit the value minus 64, clamped to
    // -24..24: 76 gives 12, 52 gives -12, 3 gives -24 and 127 gives 24. Notes are reported with
    // controller -1.
    const Case cases[] {
        { "a learned note recalls its chord", { 0x90, 60, 100 }, triad(), { true, 1, -1, 100, false } },
        { "on its channel only", { 0x91, 60, 100 }, unison, { true, 2, -1, 100, false } },
        { "a note-on without velocity is a note-off", { 0x90, 60, 0 }, unison, {} },
        { "a note-off recalls nothing", { 0x80, 60, 64 }, unison, {} },
        { "CC 11 moves voice A: 76 is an octave up", { 0xb0, 11, 76 }, voiceAt (0, 12), { true, 1, 11, 76, false } },
        { "CC 14 on any channel moves voice D", { 0xb5, 14, 52 }, voiceAt (3, -12), { true, 6, 14, 52, false } },
        { "40 and below give -24", { 0xb0, 12, 3 }, voiceAt (1, -24), { true, 1, 12, 3, false } },
        { "88 and above give +24", { 0xb0, 13, 127 }, voiceAt (2, 24), { true, 1, 13, 127, false } },
        { "a learned CC 12 recalls instead of moving voice B", { 0xb2, 12, 90 }, octaves(), { true, 3, 12, 90, false } },
        { "and at 0 does neither", { 0xb2, 12, 0 }, unison, { true, 3, 12, 0, false } },
        { "other controllers pass by", { 0xb0, 7, 100 }, unison, { true, 1, 7, 100, false } },
        { "pitch bend passes by", { 0xe0, 0, 64 }, unison, {} },
        { "a short message passes by", { 0x90, 60 }, unison, {} },
    };

    MidiLearnEngine learn;
    // The engine holds a note 60 on channel 1 and a CC 12 on channel 3, so CC 12 on channel 1
    // still moves voice B.
    learn.load ({ { { Trigger::note, 1, 60 }, triad() }, { { Trigger::controlChange, 3, 12 }, octaves() } });
    MidiRouter router (learn);

    for (const auto& c : cases)
    {
        Voices voices;
        const auto heard = router.handle (c.message.data(), (int) c.message.size(), voices);
        EXPECT_EQ (voices.chord, c.expected) << c.what;
        EXPECT_EQ (heard.counted, c.heard.counted) << c.what;
        EXPECT_EQ (heard.channel, c.heard.channel) << c.what;
        EXPECT_EQ (heard.controller, c.heard.controller) << c.what;
        EXPECT_EQ (heard.value, c.heard.value) << c.what;
    }
}

TEST (MidiRouter, WhileArmedAPressLearnsTheCurrentChordAndAKnobAtZeroDoesNot)
{
    MidiLearnEngine learn;
    MidiRouter router (learn);
    Voices voices;
    voices.chord = triad();

    learn.setArmed (true);
    const std::uint8_t knobAtZero[] { 0xb0, 20, 0 };
    // A control change at value 0 neither learns nor disarms, so the engine stays armed for the
    // next message.
    EXPECT_FALSE (router.handle (knobAtZero, 3, voices).learned);
    EXPECT_TRUE (learn.isArmed());

    const std::uint8_t knob[] { 0xb0, 20, 99 };
    // Value 99 learns the chord the voices hold now, the triad, reports learned and disarms the
    // engine.
    EXPECT_TRUE (router.handle (knob, 3, voices).learned);
    EXPECT_FALSE (learn.isArmed());

    voices.chord = {};
    EXPECT_FALSE (router.handle (knob, 3, voices).learned);
    EXPECT_EQ (voices.chord, triad()) << "the knob now recalls it";

    learn.setArmed (true);
    voices.chord = octaves();
    const std::uint8_t cc11[] { 0xb0, 11, 100 };
    // The router stores the current chord under CC 11 and does not also treat the message as a
    // move of voice A.
    EXPECT_TRUE (router.handle (cc11, 3, voices).learned);
    EXPECT_EQ (voices.chord, octaves()) << "learning CC 11 does not move voice A";
}
} // namespace tuvo
