/*
 * One card per voice shows the voice's interval knob, its number and name, a mute button and a
 * level meter. update() compares each reading with what is shown, runs the knob's glide and the
 * change flash, and repaints only the changed parts, reporting them in CardChanges. Layout
 * rectangles come in window coordinates and are converted to the card's own through local(). The
 * free functions build the card's tooltip and label texts.
 */
#include "VoiceCard.h"

#include "editor/Layout.h"
#include "editor/status/StatusText.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"
#include "engine/Parameters.h"
#include "engine/pitch/HarmonyScale.h"

namespace tuvo::ui
{
namespace colour = theme::colour;
namespace font = theme::font;

namespace
{
// Six ticks of the editor's 33 ms timer make a flash of about 200 ms.
constexpr int flashLength = 6;     // ticks
// Each tick covers 45 % of the distance left: 0.5 left becomes 0.275.
constexpr float glideStep = 0.45f; // of what is left, per tick
constexpr float glideEnd = 0.002f;

// Index 0 gives "A", 1 gives "B", and so on.
juce::String letterOf (int index)
{
    return juce::String::charToString ((juce::juce_wchar) ('A' + index));
}
} // namespace

VoiceCard::VoiceCard (int cardIndex)
    : index (cardIndex),
      meter (colour::lime, colour::text)
{
    setComponentID ("card-" + letterOf (index));

    styleLabel (nameLabel, "name", "VOICE " + letterOf (index), font::outfit (font::semiBold, 10.0f, 0.8f), colour::textMuted,
                juce::Justification::centred);
    addAndMakeVisible (nameLabel);

    knob.setComponentID ("knob");
    knob.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    knob.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Whole steps from -24 to +24; a double-click sets 0.
    knob.setRange (-24.0, 24.0, 1.0);
    knob.setDoubleClickReturnValue (true, 0.0);
    knob.setTooltip (knobTooltip (false));
    addAndMakeVisible (knob);

    styleLabel (intervalLabel, "interval", "0", font::outfit (font::extraBold, 32.0f, -1.0f), colour::textDim,
                juce::Justification::centred);
    addAndMakeVisible (intervalLabel);
    styleLabel (intervalNameLabel, "intervalName", "unison", font::outfit (font::regular, 10.5f, 0.0f), colour::textMuted,
                juce::Justification::centred);
    addAndMakeVisible (intervalNameLabel);

    muteButton.setComponentID ("mute");
    muteButton.setTooltip ("Silence this voice without changing its interval");
    addAndMakeVisible (muteButton);

    meter.setComponentID ("meter");
    addAndMakeVisible (meter);
}

VoiceCard::~VoiceCard() = default;

void VoiceCard::attach (juce::AudioProcessorValueTreeState& parameters)
{
    // Binds by this card's index into the parameter lists; the knob and mute button follow the
    // parameters only after this call.
    intervalAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, params::intervals[(size_t) index], knob);
    muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        parameters, params::mutes[(size_t) index], muteButton);
}

juce::String knobTooltip (bool followsScale)
{
    const juce::String steering = " Double-click for unison. Also set by CC 11-14 from the Tapgrid (Tuvo's controller) or any MIDI controller.";
    if (followsScale)
        return "Scale steps (-24 to +24): 3-4 a third, 7 a fifth, 12 an octave." + steering;
    return "Interval in semitones (-24 to +24)." + steering;
}

//==============================================================================
CardChanges VoiceCard::update (const VoiceReading& voice)
{
    return update (voice, knob.isMouseButtonDown());
}

CardChanges VoiceCard::update (const VoiceReading& voice, bool knobHeld)
{
    CardChanges changes;

    const int interval = params::roundInterval (voice.rawInterval);
    const bool muted = params::isOn (voice.rawMute);

    // A change starts the flash. It starts a glide only when the knob is not being dragged,
    // because a dragged knob already sits at the new value.
    if (interval != shownInterval)
    {
        shownInterval = interval;
        flashTicks = flashLength;
        if (! knobHeld)
            animating = true;
        changes.card = true;
    }

    // Maps -24..+24 to 0..1: +7 gives 31/48, about 0.646.
    const float target = (float) (interval + 24) / 48.0f;

    if (animating)
    {
        displayPos += (target - displayPos) * glideStep;

        // While the glide is more than 0.002 from its target and the knob is free, its position is
        // kept in the knob's "tuvoDisplayPos" property. Once close, or once the knob is grabbed,
        // it snaps to the target and the property is removed.
        if (std::abs (target - displayPos) >= glideEnd && ! knobHeld)
        {
            knob.getProperties().set ("tuvoDisplayPos", displayPos);
        }
        else
        {
            displayPos = target;
            animating = false;
            knob.getProperties().remove ("tuvoDisplayPos");
        }
        changes.knob = true;
    }
    else
    {
        // Keeps displayPos on the target, so the next glide starts from the value shown.
        displayPos = target;
    }

    // The tick that ends the flash repaints the card once, to drop the flash background.
    if (flashTicks > 0 && --flashTicks == 0)
        changes.card = true;

    // A muted or unison voice adds nothing, so its meter falls to zero.
    const float meterTarget = (muted || interval == 0) ? 0.0f : meterPosition (voice.level);
    changes.meter = meter.advance (meterTarget);

    // In Scale mode the knob's number is a count of scale steps, not semitones.
    if (voice.followsScale != tooltipFollowsScale)
    {
        tooltipFollowsScale = voice.followsScale;
        knob.setTooltip (knobTooltip (voice.followsScale));
    }

    // The labels' texts and colours are made only when what they show changes: an idle
    // window builds no strings.
    const bool followsScale = voice.followsScale && ! muted && interval != 0;
    const ShownLabels nowShown { interval, muted, followsScale, followsScale ? voice.shift : 0,
                                 followsScale ? voice.scaleSize : 0 };
    if (! (nowShown == shownLabels))
    {
        shownLabels = nowShown;
        intervalLabel.setText (intervalText (interval), juce::dontSendNotification);
        intervalNameLabel.setText (followsScale ? scaleStepDescription (interval, voice.shift, voice.scaleSize)
                                                : intervalDescription (interval, muted),
                                   juce::dontSendNotification);

        // The number is dim when muted, lime when off unison and plain at unison. The name turns
        // amber when muted.
        intervalLabel.setColour (juce::Label::textColourId, muted ? colour::textDim : (interval != 0 ? colour::lime : colour::text));
        intervalNameLabel.setColour (juce::Label::textColourId, muted ? colour::amber : colour::textMuted);
    }

    const bool nowLive = interval != 0 && ! muted;
    if (nowLive != live)
    {
        live = nowLive;
        changes.liveChanged = true;
    }

    // A card repaint redraws its children too; otherwise only the knob is repainted for a glide
    // step.
    if (changes.card || changes.liveChanged)
        repaint();
    else if (changes.knob)
        knob.repaint();
    if (changes.meter)
        meter.repaint();

    return changes;
}

void VoiceCard::setCovered (bool isCovered)
{
    // Repaints only when the state changes; paint() draws nothing while covered.
    if (covered == isCovered)
        return;

    covered = isCovered;
    repaint();
}

//==============================================================================
int VoiceCard::windowWidth() const
{
    // Laid out as a part of the window; alone (in a test), as in a window of the fixed size.
    return getParentComponent() != nullptr ? getParentWidth() : layout::editorWidth;
}

// Subtracts the card's position: a card at (20, 100) turns a window rectangle at (30, 110) into
// one at (10, 10).
juce::Rectangle<int> VoiceCard::local (juce::Rectangle<int> inWindow) const
{
    return inWindow - getPosition();
}

void VoiceCard::resized()
{
    const int W = windowWidth();
    nameLabel.setBounds (local (layout::cardName (W, index)));
    knob.setBounds (local (layout::cardKnob (W, index)));
    meter.setBounds (local (layout::cardMeter (W, index)));
    intervalLabel.setBounds (local (layout::cardInterval (W, index)));
    intervalNameLabel.setBounds (local (layout::cardIntervalName (W, index)));
    muteButton.setBounds (local (layout::cardMute (W, index)));
}

void VoiceCard::paint (juce::Graphics& g)
{
    if (covered)
        return;

    const int W = windowWidth();
    const bool flashing = flashTicks > 0;
    // A flashing card fills a different rectangle from the plain one, in its own colour.
    const auto area = local (flashing ? layout::cardFlashBackground (W, index) : layout::cardBackground (W, index)).toFloat();
    namespace part = layout::cardPart;

    g.setColour (flashing ? colour::cardFlash : colour::card);
    g.fillRoundedRectangle (area, part::cornerRadius);
    g.setColour (live ? colour::lime : colour::border);
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), part::cornerRadius, 1.0f);

    // The badge's rectangle is given relative to the card's background and is shifted by that
    // background's top-left corner.
    const auto badge = part::badge() + area.getTopLeft().toInt();
    g.setColour (live ? colour::lime : colour::panel);
    g.fillRoundedRectangle (badge.toFloat(), part::badgeCornerRadius);
    g.setColour (live ? colour::bg : colour::textMuted);
    g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText (letterOf (index), badge, juce::Justification::centred);
}

//==============================================================================
juce::String intervalText (int interval)
{
    // Gives "+7" for 7, "-3" for -3 and "0" for 0.
    return (interval > 0 ? "+" : "") + juce::String (interval);
}

// Up to 12 semitones uses the theme's name. From 13 to 23 it is "octave + " and the name for the
// rest, so -19 is "octave + " with the name for 7, then " down". 24 gives "2 octaves".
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

juce::String scaleStepDescription (int interval, int shift, int scaleSize)
{
    const int steps = std::abs (scale::diatonicSteps (interval));
    // Falls back to the semitone description of the shift when the scale does not have seven
    // notes, the shift is zero, the shift and the interval point different ways, or there are no
    // steps.
    if (scaleSize != 7 || shift == 0 || (shift > 0) != (interval > 0) || steps == 0)
        return intervalDescription (shift, false);

    // The step within the octave (0 unison .. 6 seventh), its size in a major scale, and
    // whether it is one of the perfect ones (unison, 4th, 5th).
    static constexpr int majorSizes[7] = { 0, 2, 4, 5, 7, 9, 11 };
    static constexpr const char* ordinals[7] = { "octave", "2nd", "3rd", "4th", "5th", "6th", "7th" };
    // For example, 2 steps with a shift of 3 give step 2 and no octave. 7 steps with a shift of 12
    // give step 0 and one octave.
    const int step = steps % 7, octaves = steps / 7;
    const bool perfect = step == 0 || step == 3 || step == 4;
    // Semitones above or below the major or perfect size: in the first example above, 3 - 4 = -1,
    // which gives "3rd up (minor)".
    const int difference = std::abs (shift) - (majorSizes[step] + 12 * octaves);

    const char* quality = nullptr;
    if (difference == 0)
        quality = perfect ? "" : "major";
    else if (difference == 1)
        quality = "augmented";
    else if (difference == -1)
        quality = perfect ? "diminished" : "minor";
    else if (difference == -2 && ! perfect)
        quality = "diminished";
    else
        return intervalDescription (shift, false);

    juce::String name;
    if (step == 0)
        name = octaves == 1 ? "octave" : juce::String (octaves) + " octaves";
    else
        name = (octaves > 0 ? (octaves == 1 ? "octave + " : juce::String (octaves) + " octaves + ") : juce::String())
            + ordinals[step];

    name << (interval > 0 ? " up" : " down");
    // An exact perfect step, such as 7 steps with a shift of 12 giving "octave up", gets no
    // parenthesis.
    if (*quality != 0)
        name << " (" << quality << ")";
    return name;
}
} // namespace tuvo::ui
