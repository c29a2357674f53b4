/*
 * Builds the mix row's controls, attaches each to its parameter and moves the meters on each tick.
 * Both gain knobs go through setUpGainKnob for style, popup and label, and get their text
 * functions after the attachment. The Hear-me switch renames the slider's label: syncHearMe runs
 * from the switch's click, from the constructor and from each update, so a change made by a host
 * or a preset shows too. Bounds come from the window layout, shifted into the row's coordinates by
 * local().
 */
#include "MixRow.h"

#include "editor/Layout.h"
#include "editor/status/StatusText.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

namespace tuvo::ui
{
namespace colour = theme::colour;
namespace font = theme::font;
using SliderAttachment = juce::AudioProcessorValueTreeState::SliderAttachment;

MixRow::MixRow (juce::AudioProcessorValueTreeState& parameters, juce::Component& popupParent)
    : inputMeter (colour::lime, colour::text),
      outputMeter (colour::text, colour::lime)
{
    setComponentID ("mixRow");

    setUpGainKnob (inputGainSlider, inputGainLabel, "inputGain", "IN",
                   "Input volume: how loud your instrument comes in (-24 to +12 dB). Double-click for 0 dB.", popupParent);
    setUpGainKnob (outputGainSlider, outputGainLabel, "outputGain", "OUT",
                   "Output volume: how loud everything comes out (-24 to +12 dB). Double-click for 0 dB.", popupParent);
    // The attachments follow setUpGainKnob and come before the text functions below, which must be
    // set after them to stay in force.
    inputGainAttachment = std::make_unique<SliderAttachment> (parameters, params::inputGain, inputGainSlider);
    outputGainAttachment = std::make_unique<SliderAttachment> (parameters, params::outputGain, outputGainSlider);
    for (auto* knob : { &inputGainSlider, &outputGainSlider })
    {
        // The attachment installs the parameter's own texts; ours replace them.
        knob->setDoubleClickReturnValue (true, 0.0);
        // The same value-to-text function serves the popup bubble shown while dragging or
        // hovering.
        knob->textFromValueFunction = [] (double value) { return gainText (value); };
    }

    dryWetSlider.setComponentID ("dryWet");
    dryWetSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    // An editable box right of the slider, 56 by 22 px, with its outline made transparent below.
    dryWetSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 56, 22);
    dryWetSlider.setColour (juce::Slider::textBoxTextColourId, colour::lime);
    dryWetSlider.setColour (juce::Slider::textBoxOutlineColourId, juce::Colours::transparentBlack);
    addAndMakeVisible (dryWetSlider);
    dryWetAttachment = std::make_unique<SliderAttachment> (parameters, params::dryWet, dryWetSlider);
    // The two functions must agree so that a typed value reads back to the number it shows.
    dryWetSlider.textFromValueFunction = [] (double value) { return dryWetText (value); };
    dryWetSlider.valueFromTextFunction = [] (const juce::String& text) { return dryWetValue (text); };
    // Setting textFromValueFunction does not refresh the box the attachment has already filled, so
    // the text is redrawn here.
    dryWetSlider.updateText();
    styleLabel (dryWetLabel, "dryWetLabel", "DRY / WET", font::outfit (font::semiBold, 11.0f, 0.8f), colour::text,
                juce::Justification::centredLeft);
    addAndMakeVisible (dryWetLabel);

    styleButton (hearMeButton, "hearMe", ButtonStyle::standard,
                 "On: your instrument always comes through at full volume, and the slider sets how loud the "
                 "harmonies are. Off: classic dry/wet mix.",
                 [this] { syncHearMe(); });
    // The toggle state is the Hear-me setting, kept in step with params::hearMe by the attachment
    // created below.
    hearMeButton.setClickingTogglesState (true);
    hearMeButton.setColour (juce::TextButton::buttonOnColourId, colour::lime);
    hearMeButton.setColour (juce::TextButton::textColourOnId, colour::bg);
    addAndMakeVisible (hearMeButton);
    hearMeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, params::hearMe,
                                                                                               hearMeButton);
    // shownHearMe starts empty, so this first call always writes the label.
    syncHearMe();

    inputMeter.setComponentID ("inputMeter");
    outputMeter.setComponentID ("outputMeter");
    addAndMakeVisible (inputMeter);
    addAndMakeVisible (outputMeter);
}

MixRow::~MixRow() = default;

void MixRow::setUpGainKnob (juce::Slider& slider, juce::Label& label, const juce::String& id, const juce::String& text,
                            const juce::String& tooltip, juce::Component& popupParent)
{
    slider.setComponentID (id);
    slider.setSliderStyle (juce::Slider::RotaryVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
    // Bubbles show while dragging and on hover, for 2000 ms after a hover, drawn on popupParent
    // rather than inside the row.
    slider.setPopupDisplayEnabled (true, true, &popupParent, 2000);
    slider.setTooltip (tooltip);
    addAndMakeVisible (slider);

    // The label's ID is the knob's with "Label" added, such as "inputGainLabel".
    styleLabel (label, id + "Label", text, font::outfit (font::semiBold, 11.0f, 0.8f), colour::text, juce::Justification::centred);
    addAndMakeVisible (label);
}

void MixRow::update (float inputLevel, float outputLevel)
{
    // advance() reports whether the bar moved; repainting only then keeps quiet ticks from
    // redrawing the meters. meterPosition() turns the linear level into the bar's position.
    if (inputMeter.advance (meterPosition (inputLevel)))
        inputMeter.repaint();
    if (outputMeter.advance (meterPosition (outputLevel)))
        outputMeter.repaint();

    // A host or preset may change Hear me without a click, so the label is checked on every tick.
    syncHearMe();
}

void MixRow::syncHearMe()
{
    // Comparing with the optional is false while nothing has been shown, so the first call always
    // sets the label.
    if (const bool on = hearMeButton.getToggleState(); on != shownHearMe)
    {
        shownHearMe = on;
        dryWetLabel.setText (on ? "HARMONY LEVEL" : "DRY / WET", juce::dontSendNotification);
    }
}

void MixRow::resized()
{
    // The right-hand parts (output meter and knob, Hear me, slider) are placed from the row's
    // width.
    const int W = getWidth();
    inputMeter.setBounds (local (layout::inputMeter()));
    outputMeter.setBounds (local (layout::outputMeter (W)));
    inputGainLabel.setBounds (local (layout::inputGainLabel()));
    inputGainSlider.setBounds (local (layout::inputGainSlider()));
    outputGainLabel.setBounds (local (layout::outputGainLabel (W)));
    outputGainSlider.setBounds (local (layout::outputGainSlider (W)));
    dryWetLabel.setBounds (local (layout::dryWetLabel()));
    hearMeButton.setBounds (local (layout::hearMeButton (W)));
    dryWetSlider.setBounds (local (layout::dryWetSlider (W)));
}
} // namespace tuvo::ui
