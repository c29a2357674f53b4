/*
 * Decodes one raw MIDI message and hands note-ons and control changes to private handlers,
 * recording what was seen in a MidiHeard. Each handler fills that record first. It then lets the
 * learn engine either learn the current chord on the trigger or return a stored chord, which is
 * applied through VoiceControls. Control changes the engine does not take may also set one voice's
 * interval live.
 */
#include "MidiRouter.h"

namespace tuvo
{
MidiHeard MidiRouter::handle (const std::uint8_t* data, int size, VoiceControls& voices) noexcept
{
    MidiHeard heard;
    // Messages under three bytes are ignored, and the record stays uncounted.
    if (data == nullptr || size < 3)
        return heard;

    const int kind = data[0] & 0xf0;
    // For example, status 0xB3 gives kind 0xb0 and channel 4.
    const int channel = (data[0] & 0x0f) + 1;

    // A note-on with velocity 0 is a note-off, so it is passed by.
    if (kind == 0x90 && data[2] != 0)
        noteOn (channel, data[1] & 0x7f, data[2] & 0x7f, voices, heard);
    else if (kind == 0xb0)
        controlChange (channel, data[1] & 0x7f, data[2] & 0x7f, voices, heard);

    return heard;
}

void MidiRouter::noteOn (int channel, int note, int velocity, VoiceControls& voices, MidiHeard& heard) noexcept
{
    heard = { true, channel, -1, velocity, false };

    const Trigger trigger { Trigger::note, (std::uint8_t) channel, (std::uint8_t) note };
    const auto result = learn.handleTrigger (trigger, voices.currentChord());

    heard.learned = result.learned;
    if (result.recall)
        voices.setChord (result.snapshot);
}

void MidiRouter::controlChange (int channel, int controller, int value, VoiceControls& voices, MidiHeard& heard) noexcept
{
    heard = { true, channel, controller, value, false };

    const Trigger trigger { Trigger::controlChange, (std::uint8_t) channel, (std::uint8_t) controller };
    MidiLearnEngine::HandleResult result { false, false, true, {} };

    if (learn.isArmed())
    {
        // A knob turned back to 0 is not a press: it is never learned.
        if (value != 0)
            result = learn.handleTrigger (trigger, voices.currentChord());
    }
    else if (const auto mapped = learn.findMapping (trigger))
    {
        // A mapped controller only recalls its chord; it never steers a voice.
        result.liveControl = false;

        if (value != 0)
        {
            result.recall = true;
            result.snapshot = *mapped;
        }
    }

    heard.learned = result.learned;
    if (result.recall)
        voices.setChord (result.snapshot);

    if (result.liveControl && voices::isVoiceController (controller))
        voices.setInterval (controller - voices::firstController, voices::intervalForControllerValue (value));
}
} // namespace tuvo
