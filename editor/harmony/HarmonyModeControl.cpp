/*
 * Builds the mode switch and the key and scale boxes, attaches each to its parameter, and keeps
 * the switch's text and the boxes' dimming in step with the mode. update() runs from the switch's
 * click, once from the constructor and from the owner's tick, and it compares against shownScale
 * so that only an actual mode change touches the components.
 */
#include "HarmonyModeControl.h"

#include "editor/Layout.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"
#include "engine/Parameters.h"

namespace tuvo::ui
{
namespace colour = theme::colour;

HarmonyModeControl::HarmonyModeControl (juce::AudioProcessorValueTreeState& parameters)
{
    setComponentID ("harmonyMode");

    styleButton (modeButton, "mode", ButtonStyle::standard,
                 "Intervals: each voice moves your note by its semitones. Scale: each voice sings the note of "
                 "the key's scale its interval names (4: a third).",
                 [this] { update(); });
    // The toggle state is the mode: on means Scale. The attachment carries each click to
    // params::harmonyMode and each parameter change back to the button.
    modeButton.setClickingTogglesState (true);
    modeButton.setColour (juce::TextButton::buttonOnColourId, colour::lime);
    modeButton.setColour (juce::TextButton::textColourOnId, colour::bg);
    addAndMakeVisible (modeButton);
    modeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (parameters, params::harmonyMode,
                                                                                             modeButton);

    styleComboBox (keyBox, "key");
    keyBox.setTooltip ("The key the voices follow in Scale mode.");
    // Item IDs start at 1, since a ComboBox treats ID 0 as no selection; the attachment then maps
    // the items to the parameter's choices in order.
    keyBox.addItemList (params::keyNames, 1);
    styleComboBox (scaleBox, "scale");
    scaleBox.setTooltip ("The scale the voices follow in Scale mode.");
    scaleBox.addItemList (params::scaleNames, 1);
    addAndMakeVisible (keyBox);
    addAndMakeVisible (scaleBox);
    keyAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, params::key, keyBox);
    scaleAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ComboBoxAttachment> (parameters, params::scale,
                                                                                                scaleBox);
    // shownScale starts empty, so this first call always writes the text and the alpha.
    update();
}

HarmonyModeControl::~HarmonyModeControl() = default;

void HarmonyModeControl::update()
{
    const bool scale = modeButton.getToggleState();
    // An empty optional never equals a bool, so the first call falls through.
    if (scale == shownScale)
        return;

    shownScale = scale;
    setButtonText (modeButton, scale ? "SCALE" : "INTERVALS");
    for (auto* box : { &keyBox, &scaleBox })
        box->setAlpha (scale ? 1.0f : 0.5f);
}

void HarmonyModeControl::resized()
{
    // The layout functions take the window's width and return window rectangles, so the parent's
    // width is used and local() shifts the result.
    const int W = getParentWidth();
    modeButton.setBounds (local (layout::harmonyModeButton (W)));
    keyBox.setBounds (local (layout::keyBox (W)));
    scaleBox.setBounds (local (layout::scaleBox (W)));
}
} // namespace tuvo::ui
