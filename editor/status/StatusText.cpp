/*
 * Pure functions that turn a StatusSnapshot or plain numbers into the texts and colours the editor
 * shows. The chip functions, liveCheckRows and statusLineFor each return the first matching case
 * from an ordered chain of checks, so the order of the checks is the priority. The remaining
 * functions format times, gains and mix percentages, parse a typed mix value, place a level on the
 * meter scale and recognise speaker output names. None of them keep state.
 */
#include "StatusText.h"

#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

#include <cmath>

namespace tuvo::ui
{
namespace colour = theme::colour;

juce::String midiText (int channel, int controller, int value)
{
    if (channel < 0)
        return {};

    // A negative controller marks a note message, so value is printed as its velocity.
    if (controller < 0)
        return "CH " + juce::String (channel) + juce::String::fromUTF8 ("  \xc2\xb7  note  \xc2\xb7  vel ") + juce::String (value);

    return "CH " + juce::String (channel) + juce::String::fromUTF8 ("  \xc2\xb7  CC ") + juce::String (controller)
        + juce::String::fromUTF8 ("  \xc2\xb7  ") + juce::String (value);
}

// The chips' values fit their chips unsqueezed. The app has no track, host or Setup
// button: it names what it has (the audio device, Audio & MIDI).

ChipView midiChip (const StatusSnapshot& status, bool pulse, bool standalone)
{
    // The order is recent activity, then the last message marked idle with an inactive dot, then
    // an amber prompt worded for the app or a host. pulse passes through unchanged in every case.
    if (status.midiActive)
        return { "MIDI IN", status.lastMidiText, colour::lime, true, pulse };

    if (status.midiSeenEarlier)
        return { "MIDI IN", "Idle. Last: " + status.lastMidiText, colour::textMuted, false, pulse };

    return { "MIDI IN", standalone ? "No MIDI yet. Check Audio & MIDI." : "No MIDI yet. Open Setup for steps.",
             colour::amber, true, pulse };
}

ChipView audioChip (const StatusSnapshot& status, bool standalone)
{
    // A device gone is a failure, not a hint: in red.
    if (status.device == DeviceState::stopped)
        return { "AUDIO ENGINE", "Audio device stopped", colour::danger, true, false };

    // Hosted and running devices get past both device checks. Only then does audio presence decide
    // the text.
    if (status.device == DeviceState::none)
        return { "AUDIO ENGINE", "No audio device open", colour::danger, true, false };

    // An empty audioInput means the engine is not running yet.
    if (! status.audioInput.has_value())
        return { "AUDIO ENGINE", standalone ? "Waiting for the audio device" : "Waiting for the host to start audio",
                 colour::textMuted, true, false };

    // The note is appended only when inputNote is set. StatusReader sets it only while input is
    // present.
    if (*status.audioInput)
        return { "AUDIO ENGINE", status.inputNote >= 0 ? "Input present" + juce::String::fromUTF8 (" \xc2\xb7 ") + noteName (status.inputNote) : juce::String ("Input present"),
                 colour::lime, true, false };

    return { "AUDIO ENGINE", standalone ? "No audio in. Check the input." : "No audio in. Check the track input.",
             colour::amber, true, false };
}

juce::String noteName (int note)
{
    if (note < 0)
        return {};
    // note % 12 indexes params::keyNames, and the octave is note / 12 - 1. For example, 60 gives
    // index 0 and octave 4, and 70 gives index 10 and octave 4.
    return params::keyNames[note % 12] + juce::String (note / 12 - 1);
}

ChipView harmonyChip (const StatusSnapshot& status, bool standalone)
{
    // A count of 1 gives "1 voice live"; any other count uses the plural.
    if (status.harmonyActive)
        return { "HARMONY", juce::String (status.voicesLive) + (status.voicesLive == 1 ? " voice live" : " voices live"),
                 colour::lime, true, false };

    return { "HARMONY", standalone ? "Bypassed. Turn a voice up." : "Bypassed. Turn a voice up to hear it.",
             colour::textMuted, false, false };
}

std::array<CheckRow, 3> liveCheckRows (const StatusSnapshot& status)
{
    std::array<CheckRow, 3> rows;

    if (status.midiActive)
        rows[0] = { "MIDI", status.lastMidiText, colour::lime, true };
    else if (status.midiSeenEarlier)
        rows[0] = { "MIDI", "Seen earlier, idle now", colour::textMuted, false };
    else
        rows[0] = { "MIDI", "No MIDI received", colour::amber, true };

    // This row goes by audioInput alone. An empty value is shown as the engine being ready.
    if (! status.audioInput.has_value())
        rows[1] = { "Audio", "Engine ready", colour::amber, true };
    else if (*status.audioInput)
        rows[1] = { "Audio", "Input present", colour::lime, true };
    else
        rows[1] = { "Audio", "No audio coming in", colour::amber, true };

    if (status.harmonyActive)
        rows[2] = { "Harmony", harmonyChip (status, false).value, colour::lime, true };
    else
        rows[2] = { "Harmony", "Bypassed. Turn a voice up to hear it.", colour::textMuted, false };

    return rows;
}

StatusLine statusLineFor (const StatusLineInputs& in)
{
    // The first match wins. An armed learn hides a notice, and a stopped or missing device
    // outranks "Mapped", typing, the override warning and the bypass text.
    if (in.learnArmed)
        return { "MIDI Learn armed. Press a key or pad on your controller. Esc or Cancel to stop.", colour::lime };

    if (in.notice.isNotEmpty())
        return { in.notice, colour::amber };

    if (in.device == DeviceState::stopped)
        return { "The audio device stopped. It reopens when it is back, or pick one in Audio & MIDI.", colour::amber };

    if (in.device == DeviceState::none)
        return { "No audio device is open. Pick one in Audio & MIDI.", colour::amber };

    if (in.recentlyMapped)
        return { "Mapped. Press that key any time to recall this chord.", colour::lime };

    if (in.typing)
        return { juce::String::fromUTF8 ("Keyboard plays notes: A\xe2\x80\x93K from C") + juce::String (in.typingOctave)
                     + juce::String::fromUTF8 (" \xc2\xb7 Z / X octave \xc2\xb7 Learn maps a chord to a key"),
                 colour::lime };

    if (in.tapgridControllerOverridden)
        return { "A mapping overrides a Tapgrid CC. Open Maps to review it, or Reset to restore.", colour::amber };

    if (in.bypassed)
        return { "Bypassed. All voices are at 0 or muted, so only the dry signal plays.", colour::textMuted };

    return { "Harmony active. It bypasses itself when all voices are at 0 or muted.", colour::textBody };
}

juce::String recButtonText (bool recording, int elapsedSeconds)
{
    if (! recording)
        return juce::String::fromUTF8 ("\xe2\x97\x8f Rec");

    // Negative times clamp to 0. For example, 125 s gives 2 minutes and 5 seconds padded to "05",
    // so the text ends "2:05".
    const int seconds = juce::jmax (0, elapsedSeconds);
    return juce::String::fromUTF8 ("\xe2\x96\xa0 Stop ") + juce::String (seconds / 60) + ":"
        + juce::String (seconds % 60).paddedLeft ('0', 2);
}

juce::String takeTimeText (double seconds)
{
    // Rounds to tenths once and derives every field from that count. For example, 65.04 s gives
    // 650 tenths: 650 / 600 = 1 minute, 65 % 60 = 5 seconds shown as "05", and 650 % 10 = 0, so
    // "1:05.0". Likewise 59.96 s rounds to 600 tenths and gives "1:00.0", not "0:60.0".
    const int tenths = juce::roundToInt (juce::jmax (0.0, seconds) * 10.0);
    return juce::String (tenths / 600) + ":" + juce::String ((tenths / 10) % 60).paddedLeft ('0', 2) + "."
        + juce::String (tenths % 10);
}

juce::String takeStoppedText (bool diskFull, const juce::String& failure, double seconds)
{
    if (diskFull)
        return "Disk full: take stopped at " + takeTimeText (seconds);

    // failure is inserted exactly as passed. Both branches format the time with takeTimeText.
    return "Couldn't write the take (" + failure + "): stopped at " + takeTimeText (seconds);
}

juce::String gainText (double decibels)
{
    // -0.04 dB reads as 0.0 dB, not "-0.0 dB".
    const double shown = std::abs (decibels) < 0.05 ? 0.0 : decibels;
    // Only values above 0.05 get "+", so near-zero values show no sign. Negatives carry their own
    // minus from the number, so -6 gives "-6.0 dB".
    return (decibels > 0.05 ? "+" : "") + juce::String (shown, 1) + " dB";
}

juce::String dryWetText (double percent)
{
    // Rounds to the nearest whole percent: 74.6 gives "75%".
    return juce::String (juce::roundToInt (percent)) + "%";
}

double dryWetValue (const juce::String& text)
{
    auto t = text.trim();
    // Strips any number of trailing '%' and the spaces around the number, so " 40 %" becomes "40 "
    // and then 40. Text that does not parse reads as 0, and the result is clamped to 0..100.
    while (t.endsWithChar ('%'))
        t = t.dropLastCharacters (1);

    return juce::jlimit (0.0, 100.0, t.trim().getDoubleValue());
}

float meterPosition (float level)
{
    // The negated test makes NaN, as well as zero and negative values, return 0 before log10 is
    // taken.
    if (! (level > 0.0f))
        return 0.0f;

    // Converts to dB and maps -48..0 dB onto 0..1. A level of 1.0 (0 dB) gives 1, about 0.063 (-24
    // dB) gives 0.5, anything at or below -48 dB gives 0, and levels above 1.0 clamp to 1.
    return juce::jlimit (0.0f, 1.0f, (20.0f * std::log10 (level) + 48.0f) / 48.0f);
}

bool isSpeakerOutput (const juce::String& deviceName)
{
    // macOS names ("Speakers", "Built-in Output") and those of Linux audio stacks
    // ("... Speaker ...", "Built-in Audio Analog Stereo").
    for (auto* word : { "Speaker", "Built-in Output", "Built-in Audio" })
        if (deviceName.containsIgnoreCase (word))
            return true;

    return false;
}
} // namespace tuvo::ui
