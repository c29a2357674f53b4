#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <functional>

/*  Musical typing's key map: fifteen letter keys play C upwards from the key A, Z and
    X shift the octave. Typed notes go to the processor's keyboard state on channel 1,
    like notes from a MIDI keyboard.
*/
namespace tuvo::ui::typing
{
/** The note keys in scan (and slot) order; key i is i semitones above C. */
inline constexpr const char* keyOrder = "awsedftgyhujkol";
inline constexpr int numKeys = 15;
inline constexpr int minOctave = 0;
inline constexpr int maxOctave = 8;
inline constexpr int channel = 1;
inline constexpr float velocity = 0.8f; // the MIDI byte 102

/** One slot per note key: 0 when silent, else the sounding note + 1. */
using HeldNotes = std::array<int, numKeys>;

/** The key's slot, or -1 when it is not a note key. */
int slotOf (juce::juce_wchar lowerCaseCharacter) noexcept;

/** The note of slot `slot` at `octave`: 12 * (octave + 1) + slot. */
int noteFor (int octave, int slot) noexcept;

/** The octave after Z ("z") or X ("x"), clamped to 0..8; any other key keeps it. */
int octaveAfter (juce::juce_wchar lowerCaseCharacter, int octave) noexcept;

/** Compares the physical key states with the slots: a key seen down with an empty slot
    starts its note, a key seen up with a note stops it. Returns whether a note changed. */
bool scanKeys (HeldNotes& held, int octave, const std::function<bool (juce::juce_wchar)>& isKeyDown,
               juce::MidiKeyboardState& keyboard);

/** Stops every held note and empties the slots. */
void releaseAll (HeldNotes& held, juce::MidiKeyboardState& keyboard);
} // namespace tuvo::ui::typing
