/*
 * Checks the pure text and value helpers behind the status area: gain and mix formatting, MIDI and
 * note names, the three status chips, the live check rows, the status line's priority order, the
 * record button label, meter scaling and speaker detection. Each helper takes plain values, a
 * StatusSnapshot or StatusLineInputs, and returns text plus a colour and flags. The tests
 * therefore build inputs by hand and compare results with no editor running. One test measures
 * every chip value in the chips' font against the width its chip leaves for the value.
 */
#include "editor/status/StatusText.h"
#include "editor/Layout.h"
#include "editor/theme/Theme.h"

#include <gtest/gtest.h>

namespace
{
namespace colour = tuvo::theme::colour;
using namespace tuvo::ui;

TEST (StatusText, GainAndMixConversions)
{
    // One decimal place with a plus sign for positive gains. ±0.04 rounds to zero and prints with
    // no sign at all.
    EXPECT_EQ (gainText (3.0), "+3.0 dB");
    EXPECT_EQ (gainText (0.0), "0.0 dB");
    EXPECT_EQ (gainText (0.04), "0.0 dB");
    EXPECT_EQ (gainText (-0.04), "0.0 dB");
    EXPECT_EQ (gainText (-6.0), "-6.0 dB");
    EXPECT_EQ (gainText (12.0), "+12.0 dB");

    // Mix rounds to a whole percent, so 49.6 gives 50%.
    EXPECT_EQ (dryWetText (75.0), "75%");
    EXPECT_EQ (dryWetText (49.6), "50%");

    const struct
    {
        const char* text;
        double value;
    } typed[] = { { " 40 %", 40.0 }, { "150%", 100.0 }, { "-5", 0.0 }, { "abc", 0.0 }, { "", 0.0 }, { "12.5%%", 12.5 }, { "70", 70.0 } };
    for (const auto& t : typed)
        EXPECT_DOUBLE_EQ (dryWetValue (t.text), t.value) << t.text;
}

TEST (StatusText, MidiTexts)
{
    // The arguments are channel, controller number and value. A controller of -1 means a note,
    // shown with its velocity instead.
    EXPECT_EQ (midiText (1, 12, 64), juce::String::fromUTF8 ("CH 1  \xc2\xb7  CC 12  \xc2\xb7  64"));
    EXPECT_EQ (midiText (3, -1, 100), juce::String::fromUTF8 ("CH 3  \xc2\xb7  note  \xc2\xb7  vel 100"));
    // All -1 means nothing was received, which gives empty text.
    EXPECT_TRUE (midiText (-1, -1, -1).isEmpty());
}

TEST (StatusText, ChipsSayWhatEachPlaceHas)
{
    StatusSnapshot s;
    s.lastMidiText = "CH 1";

    // The app names its Audio & MIDI panel, its input and its device; a plug-in its
    // Setup guide, the track and the host.
    const struct
    {
        bool standalone;
        const char *noMidi, *noAudio, *notRunning, *bypassed;
    } places[] = {
        { true, "No MIDI yet. Check Audio & MIDI.", "No audio in. Check the input.", "Waiting for the audio device",
          "Bypassed. Turn a voice up." },
        { false, "No MIDI yet. Open Setup for steps.", "No audio in. Check the track input.",
          "Waiting for the host to start audio", "Bypassed. Turn a voice up to hear it." },
    };

    for (const auto& place : places)
    {
        SCOPED_TRACE (place.standalone ? "standalone" : "plug-in");
        // A copy is made for each place, so its changes never carry over to the next place or to
        // the later checks on s.
        StatusSnapshot none = s;
        auto midi = midiChip (none, false, place.standalone);
        EXPECT_EQ (midi.value, place.noMidi);
        EXPECT_EQ (midi.colour, colour::amber);
        EXPECT_TRUE (midi.active);
        // With audioInput still unset, the audio chip reports that it is waiting for audio. Only
        // an explicit false says no input is coming in.
        EXPECT_EQ (audioChip (none, place.standalone).value, place.notRunning);
        none.audioInput = false;
        EXPECT_EQ (audioChip (none, place.standalone).value, place.noAudio);
        EXPECT_EQ (audioChip (none, place.standalone).colour, colour::amber);
        EXPECT_EQ (harmonyChip (none, place.standalone).value, place.bypassed);
        EXPECT_FALSE (harmonyChip (none, place.standalone).active);
    }

    s.midiSeenEarlier = true;
    // Seen earlier but not active now gives muted idle text with the last message. Pulse is set in
    // this call, where the second argument is true.
    auto midi = midiChip (s, true, true);
    EXPECT_EQ (midi.value, "Idle. Last: CH 1");
    EXPECT_EQ (midi.colour, colour::textMuted);
    EXPECT_FALSE (midi.active);
    EXPECT_TRUE (midi.pulse);

    s.midiActive = true;
    midi = midiChip (s, false, true);
    // Once active, the chip shows the last message itself in lime.
    EXPECT_EQ (midi.value, "CH 1");
    EXPECT_EQ (midi.colour, colour::lime);

    s.audioInput = true;
    EXPECT_EQ (audioChip (s, true).value, "Input present");
    s.inputNote = 57;
    // inputNote 57 appends its name, A3.
    EXPECT_EQ (audioChip (s, false).value, juce::String::fromUTF8 ("Input present \xc2\xb7 A3"));
    // 60 is C4, so the octave is note / 12 − 1: 0 gives C-1 and 127 gives G9. Black keys read as
    // Bb or F# as listed.
    for (const auto& [note, name] : { std::pair { 60, "C4" }, std::pair { 70, "Bb4" }, std::pair { 66, "F#4" },
                                      std::pair { 21, "A0" }, std::pair { 127, "G9" }, std::pair { 0, "C-1" } })
        EXPECT_EQ (noteName (note), name);
    s.harmonyActive = true;
    s.voicesLive = 1;
    // A single voice takes the singular form.
    EXPECT_EQ (harmonyChip (s, true).value, "1 voice live");
    s.voicesLive = 3;
    EXPECT_EQ (harmonyChip (s, false).value, "3 voices live");
    EXPECT_EQ (harmonyChip (s, false).colour, colour::lime);
}

TEST (StatusText, EveryChipValueFitsItsChipUnsqueezed)
{
    // Every value a chip can show, at its longest, in the chip's value row (the chip's
    // width less 40), in the chips' face.
    const auto face = tuvo::theme::font::outfit (tuvo::theme::font::regular, 11.5f, 0.0f);
    StatusSnapshot longest;
    // Picks whichever of the note form and the controller form is longer at channel 16 and value
    // 127, so the widest MIDI text is tested.
    longest.lastMidiText = midiText (16, -1, 127).length() > midiText (16, 127, 127).length() ? midiText (16, -1, 127)
                                                                                              : midiText (16, 127, 127);
    for (const bool standalone : { true, false })
    {
        // The value row is the chip width less 40. Chip width depends on standalone, so both
        // places are measured.
        const int room = tuvo::ui::layout::chipWidth (tuvo::ui::layout::editorWidth, standalone) - 40;
        std::vector<ChipView> views;

        // Covers all four seen and active mixes, the three audioInput states, a stopped and an
        // absent device, and harmony with 0 and with 4 voices.
        for (const bool seen : { false, true })
            for (const bool active : { false, true })
            {
                auto s = longest;
                s.midiSeenEarlier = seen;
                s.midiActive = active;
                views.push_back (midiChip (s, false, standalone));
            }
        for (const std::optional<bool> input : { std::optional<bool>(), std::optional<bool> (false), std::optional<bool> (true) })
        {
            auto s = longest;
            s.audioInput = input;
            views.push_back (audioChip (s, standalone));
        }
        for (const auto device : { DeviceState::stopped, DeviceState::none })
        {
            auto s = longest;
            s.device = device;
            views.push_back (audioChip (s, standalone));
        }
        for (const int live : { 0, 4 })
        {
            auto s = longest;
            s.harmonyActive = live > 0;
            s.voicesLive = live;
            views.push_back (harmonyChip (s, standalone));
        }

        for (const auto& view : views)
            EXPECT_LE (face.getStringWidthFloat (view.value), (float) room)
                << view.value << (standalone ? " (standalone)" : " (plug-in)");
    }
}

TEST (StatusText, LiveCheckRows)
{
    struct Row
    {
        const char* value;
        juce::Colour colour;
        bool filled;
    };
    // Compares the three rows in their fixed MIDI, Audio, Harmony order against the expected text,
    // colour and dot fill.
    const auto check = [] (const StatusSnapshot& s, Row midi, Row audio, Row harmony) {
        const auto rows = liveCheckRows (s);
        const Row expected[] = { midi, audio, harmony };
        const char* labels[] = { "MIDI", "Audio", "Harmony" };
        for (size_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ (rows[i].label, labels[i]);
            EXPECT_EQ (rows[i].value, expected[i].value) << labels[i];
            EXPECT_EQ (rows[i].colour, expected[i].colour) << labels[i];
            EXPECT_EQ (rows[i].filledDot, expected[i].filled) << labels[i];
        }
    };

    StatusSnapshot s;
    // A default snapshot gives nothing received, engine ready, and harmony bypassed with a hollow
    // dot.
    check (s, { "No MIDI received", colour::amber, true }, { "Engine ready", colour::amber, true },
           { "Bypassed. Turn a voice up to hear it.", colour::textMuted, false });

    s.midiSeenEarlier = true;
    s.lastMidiText = "CH 1";
    s.audioInput = false;
    s.harmonyActive = true;
    s.voicesLive = 1;
    // Idle after earlier MIDI is muted with a hollow dot rather than an amber warning.
    check (s, { "Seen earlier, idle now", colour::textMuted, false }, { "No audio coming in", colour::amber, true },
           { "1 voice live", colour::lime, true });

    s.midiActive = true;
    s.audioInput = true;
    s.voicesLive = 3;
    check (s, { "CH 1", colour::lime, true }, { "Input present", colour::lime, true }, { "3 voices live", colour::lime, true });
}

TEST (StatusText, StatusLineRowsInPriorityOrder)
{
    StatusLineInputs in;
    // Every input starts on, so each loop pass sees only the highest row still enabled.
    in.learnArmed = true;
    in.notice = "Saved: x";
    in.recentlyMapped = true;
    in.typing = true;
    in.tapgridControllerOverridden = true;
    in.bypassed = true;

    // Each row wins over every row below it; switching it off reveals the next.
    const struct
    {
        // Pointer to the bool member that turns this row off. Null marks the notice row, which is
        // a string and is cleared instead.
        bool StatusLineInputs::*flag;
        const char* startsWith;
        juce::Colour colour;
    } rows[] = {
        { &StatusLineInputs::learnArmed, "MIDI Learn armed.", colour::lime },
        { nullptr, "Saved: x", colour::amber },
        { &StatusLineInputs::recentlyMapped, "Mapped. Press that key", colour::lime },
        { &StatusLineInputs::typing, "Keyboard plays notes: A", colour::lime },
        { &StatusLineInputs::tapgridControllerOverridden, "A mapping overrides a Tapgrid CC.", colour::amber },
        { &StatusLineInputs::bypassed, "Bypassed. All voices are at 0 or muted", colour::textMuted },
    };

    for (const auto& row : rows)
    {
        const auto line = statusLineFor (in);
        EXPECT_TRUE (line.text.startsWith (row.startsWith)) << line.text;
        EXPECT_EQ (line.colour, row.colour) << row.startsWith;

        if (row.flag != nullptr)
            in.*(row.flag) = false;
        else
            in.notice.clear();
    }

    const auto last = statusLineFor (in);
    // With every input off, the fallback line says harmony is active, in body text colour.
    EXPECT_EQ (last.text, "Harmony active. It bypasses itself when all voices are at 0 or muted.");
    EXPECT_EQ (last.colour, colour::textBody);

    in.typing = true;
    // typingOctave sets the note the keyboard row starts from, so 4 gives C4.
    in.typingOctave = 4;
    EXPECT_EQ (statusLineFor (in).text,
               juce::String::fromUTF8 ("Keyboard plays notes: A\xe2\x80\x93K from C4 \xc2\xb7 Z / X octave \xc2\xb7 Learn maps a chord to a key"));
}

TEST (StatusText, RecButtonAndMeters)
{
    EXPECT_EQ (recButtonText (false, 0), juce::String::fromUTF8 ("\xe2\x97\x8f Rec"));
    // Seconds are shown as minutes and two-digit seconds: 65 gives 1:05 and 750 gives 12:30.
    EXPECT_EQ (recButtonText (true, 7), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 0:07"));
    EXPECT_EQ (recButtonText (true, 65), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 1:05"));
    EXPECT_EQ (recButtonText (true, 750), juce::String::fromUTF8 ("\xe2\x96\xa0 Stop 12:30"));

    EXPECT_FLOAT_EQ (meterPosition (1.0f), 1.0f);
    // Gains above 1 clamp to the top of the meter.
    EXPECT_FLOAT_EQ (meterPosition (2.0f), 1.0f);
    // A gain of 10^(-24/20), which is -24 dB, lands at the middle of the meter.
    EXPECT_NEAR (meterPosition (std::pow (10.0f, -24.0f / 20.0f)), 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ (meterPosition (0.0f), 0.0f);
    EXPECT_FLOAT_EQ (meterPosition (-0.5f), 0.0f);
    // Zero, negative and NaN inputs all give an empty meter.
    EXPECT_FLOAT_EQ (meterPosition (std::numeric_limits<float>::quiet_NaN()), 0.0f);
    EXPECT_FLOAT_EQ (meterPosition (1.0e-4f), 0.0f); // -80 dB is below the scale
}

TEST (StatusText, SpeakerOutputs)
{
    for (auto* name : { "MacBook Pro Speakers", "Built-in Output", "Built-in Audio Analog Stereo", "HDA Intel PCH: Speaker" })
        EXPECT_TRUE (isSpeakerOutput (name)) << name;
    for (auto* name : { "Scarlett 2i2 USB", "JACK", "system", "" })
        EXPECT_FALSE (isSpeakerOutput (name)) << name;
}
} // namespace
