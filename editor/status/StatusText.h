#pragma once

#include "StatusSnapshot.h"

#include <juce_graphics/juce_graphics.h>

#include <array>

/*  What the editor's status displays say, as plain functions of what the engine
    publishes: the chips, the status line, the Rec button, the knob and mix texts, and
    the meters' dB scale. The editor's tick feeds them; tests call them directly.
*/
namespace tuvo::ui
{
/** How one status chip looks. */
struct ChipView
{
    juce::String title, value;
    juce::Colour colour;
    bool active = false;
    bool pulse = false;
};

/** "CH 1  ·  CC 12  ·  64" or "CH 3  ·  note  ·  vel 100"; empty while channel < 0. */
juce::String midiText (int channel, int controller, int value);

/** The chips, in the standalone app (true) or a plug-in host. */
ChipView midiChip (const StatusSnapshot& status, bool pulse, bool standalone);
ChipView audioChip (const StatusSnapshot& status, bool standalone);
/** A MIDI note's name with its octave, in the keys' spelling: 57 "A3", 60 "C4", 70 "Bb4". */
juce::String noteName (int note);
ChipView harmonyChip (const StatusSnapshot& status, bool standalone);

/** One row of the onboarding panel's live check. */
struct CheckRow
{
    juce::String label, value;
    juce::Colour colour;
    bool filledDot = true; // else a hollow one
};

/** The live check's rows: MIDI, Audio, Harmony. */
std::array<CheckRow, 3> liveCheckRows (const StatusSnapshot& status);

/** The status line's text and colour. */
struct StatusLine
{
    juce::String text;
    juce::Colour colour;
};

/** What decides the status line, in priority order. */
struct StatusLineInputs
{
    bool learnArmed = false;
    juce::String notice;
    bool recentlyMapped = false;
    bool typing = false;
    int typingOctave = 4;
    bool tapgridControllerOverridden = false;
    bool bypassed = false;
    DeviceState device = DeviceState::hosted;
};

StatusLine statusLineFor (const StatusLineInputs& inputs);

/** "● Rec" when idle, "■ Stop m:ss" while recording. */
juce::String recButtonText (bool recording, int elapsedSeconds);

/** A take's length to a tenth of a second: "0:00.7", "1:05.0". */
juce::String takeTimeText (double seconds);

/** What a take whose writing failed says: "Disk full: take stopped at 0:00.7", or for
    another failure its reason. */
juce::String takeStoppedText (bool diskFull, const juce::String& failure, double seconds);

/** "+3.0 dB", "0.0 dB", "-6.0 dB". */
juce::String gainText (double decibels);
/** "75%". */
juce::String dryWetText (double percent);
/** " 40 %" gives 40, "150%" 100, "abc" 0. */
double dryWetValue (const juce::String& text);

/** A level (linear amplitude) on the meters' 48 dB scale, 0..1. */
float meterPosition (float level);

/** Whether an output device with this name is a computer's own speakers. */
bool isSpeakerOutput (const juce::String& deviceName);
} // namespace tuvo::ui
