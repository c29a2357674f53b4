#include "VoiceCard.h"

#include "editor/status/StatusText.h"
#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

namespace tuvo::ui
{
namespace colour = theme::colour;

VoiceUI::VoiceUI() : meter (colour::lime, colour::text) {}

juce::String intervalText (int interval)
{
    return (interval > 0 ? "+" : "") + juce::String (interval);
}

juce::String intervalDescription (int interval, bool muted)
{
    if (muted)
        return "muted";
    if (interval == 0)
        return "unison";

    const int n = std::abs (interval);
    juce::String name;

    if (n <= 12)
        name = theme::intervalName (n);
    else if (n < 24)
        name = "octave + " + theme::intervalName (n - 12);
    else
        name = "2 octaves";

    return name + (interval > 0 ? " up" : " down");
}

CardChanges updateVoiceCard (VoiceUI& card, float rawInterval, float rawMute, float voiceLevel, bool knobHeld)
{
    CardChanges changes;

    const int interval = params::roundInterval (rawInterval);
    const bool muted = params::isOn (rawMute);

    if (interval != card.shownInterval)
    {
        card.shownInterval = interval;
        card.flashTicks = 6;
        if (! knobHeld)
            card.animating = true;
        changes.card = true;
    }

    const float target = (float) (interval + 24) / 48.0f;

    if (card.animating)
    {
        card.displayPos += (target - card.displayPos) * 0.45f;

        if (std::abs (target - card.displayPos) >= 0.002f && ! knobHeld)
        {
            card.knob.getProperties().set ("tuvoDisplayPos", card.displayPos);
        }
        else
        {
            card.displayPos = target;
            card.animating = false;
            card.knob.getProperties().remove ("tuvoDisplayPos");
        }
        changes.knob = true;
    }
    else
    {
        card.displayPos = target;
    }

    if (card.flashTicks > 0 && --card.flashTicks == 0)
        changes.card = true;

    const float meterTarget = (muted || interval == 0) ? 0.0f : meterPosition (voiceLevel);
    changes.meter = card.meter.advance (meterTarget);

    card.intervalLabel.setText (intervalText (interval), juce::dontSendNotification);
    card.intervalNameLabel.setText (intervalDescription (interval, muted), juce::dontSendNotification);

    card.intervalLabel.setColour (juce::Label::textColourId,
                                  muted ? colour::textDim : (interval != 0 ? colour::lime : colour::text));
    card.intervalNameLabel.setColour (juce::Label::textColourId, muted ? colour::amber : colour::textMuted);

    const bool live = interval != 0 && ! muted;
    if (live != card.live)
    {
        card.live = live;
        changes.liveChanged = true;
    }

    return changes;
}
} // namespace tuvo::ui
