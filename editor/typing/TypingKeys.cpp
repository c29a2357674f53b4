/*
 * Maps note keys to slots and MIDI notes, steps the octave with Z and X, and keeps an array of
 * held-note slots in step with the physical key states. scanKeys compares each key with its slot
 * and sends a note-on or note-off to the keyboard state; releaseAll stops whatever the slots still
 * hold.
 */
#include "TypingKeys.h"

namespace tuvo::ui::typing
{
int slotOf (juce::juce_wchar c) noexcept
{
    for (int i = 0; i < numKeys; ++i)
        if (keyOrder[i] == c)
            return i;

    return -1;
}

int noteFor (int octave, int slot) noexcept
{
    // Octave 4, slot 0 gives 12 * 5 + 0 = 60; octave 8, slot 14 gives 122.
    return 12 * (octave + 1) + slot;
}

int octaveAfter (juce::juce_wchar c, int octave) noexcept
{
    if (c == 'z')
        return juce::jmax (minOctave, octave - 1);
    if (c == 'x')
        return juce::jmin (maxOctave, octave + 1);
    return octave;
}

bool scanKeys (HeldNotes& held, int octave, const std::function<bool (juce::juce_wchar)>& isKeyDown,
               juce::MidiKeyboardState& keyboard)
{
    bool changed = false;

    for (int slot = 0; slot < numKeys; ++slot)
    {
        const bool down = isKeyDown ((juce::juce_wchar) keyOrder[slot]);

        if (down && held[(size_t) slot] == 0)
        {
            const int note = noteFor (octave, slot);
            if (note >= 0 && note <= 127)
            {
                keyboard.noteOn (channel, note, velocity);
                // Storing note + 1 keeps 0 free for a silent slot and records the note that
                // actually sounded, so an octave change while a key is held still stops the right
                // note.
                held[(size_t) slot] = note + 1;
                changed = true;
            }
        }
        else if (! down && held[(size_t) slot] != 0)
        {
            keyboard.noteOff (channel, held[(size_t) slot] - 1, 0.0f);
            held[(size_t) slot] = 0;
            changed = true;
        }
    }

    return changed;
}

void releaseAll (HeldNotes& held, juce::MidiKeyboardState& keyboard)
{
    for (auto& slot : held)
    {
        if (slot != 0)
            keyboard.noteOff (channel, slot - 1, 0.0f);
        slot = 0;
    }
}
} // namespace tuvo::ui::typing
