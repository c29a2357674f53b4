#pragma once

/*  The four harmony voices and what steers them, the same for the engine, the
    parameters, the learned chords and the MIDI routing.
*/
namespace tuvo::voices
{
/** Voices A to D. */
inline constexpr int count = 4;

/** Each voice's interval, in semitones (or scale steps in Scale mode). */
inline constexpr int minInterval = -24;
inline constexpr int maxInterval = 24;

/** CC 11 to 14 set voice A to D's interval live, unless a learned chord takes the
    controller on its channel. */
inline constexpr int firstController = 11;
inline constexpr int lastController = firstController + count - 1;

/** Whether a controller number is one of the voices' own. */
constexpr bool isVoiceController (int controller) noexcept
{
    return controller >= firstController && controller <= lastController;
}

/** Control-change value to interval: 0..40 give -24, 64 unison, 88..127 give +24. */
constexpr int intervalForControllerValue (int value) noexcept
{
    return value < 40 ? minInterval : (value < 88 ? value : 88) - 64;
}
} // namespace tuvo::voices
