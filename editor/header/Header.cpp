/*
 * Builds the header's labels and buttons, draws the logo and divider, and changes the Rec button
 * and the subtitle when the owner asks. Bounds from layout:: are used as they come, with no shift,
 * so they land right only while the header sits at the window's origin.
 */
#include "Header.h"

#include "editor/Layout.h"
#include "editor/status/StatusText.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"

#include "BinaryData.h"

namespace tuvo::ui
{
namespace colour = theme::colour;
namespace font = theme::font;

// The subtitle is kept as a member so that showSpeakerWarning(false) can put it back.
Header::Header (bool withRecButton)
    : subtitleText (juce::String::fromUTF8 ("4-voice pitch harmonizer \xc2\xb7 CC 11\xe2\x80\x93"
                                            "14 \xc2\xb7 MIDI Learn"))
{
    // If the data does not decode, the image is invalid and paint() skips the logo.
    logo = juce::ImageCache::getFromMemory (BinaryData::tuvo_logo_png, BinaryData::tuvo_logo_pngSize);

    styleLabel (brandLabel, "brand", "VELMORA", font::outfit (font::semiBold, 10.0f, 0.8f), colour::lime,
                juce::Justification::centredLeft);
    styleLabel (titleLabel, "title", "CHORDWELL", font::outfit (font::extraBold, 24.0f, -1.0f), colour::text,
                juce::Justification::centredLeft);
    styleLabel (subtitleLabel, "subtitle", subtitleText, font::outfit (font::regular, 11.5f, 0.0f), colour::textMuted,
                juce::Justification::centredLeft);
    for (auto* label : { &brandLabel, &titleLabel, &subtitleLabel })
        addAndMakeVisible (*label);

    styleButton (setupGuidesButton, "setupGuides", ButtonStyle::quiet, "Open the Tuvo setup guides", [this] {
        if (onSetupGuides)
            onSetupGuides();
    });
    addAndMakeVisible (setupGuidesButton);

    // Without the Rec button it is never added, yet resized() still sets its bounds and
    // showRecording still changes its text.
    if (withRecButton)
    {
        styleButton (recButton, "rec", ButtonStyle::standard,
                     "Record what you hear (your instrument + harmonies) to a WAV in Music > Chordwell", [this] {
                         if (onRec)
                             onRec();
                     });
        // Gives the button its idle text and colours before it first shows.
        showRecording (false, 0);
        addAndMakeVisible (recButton);
    }
}

void Header::showRecording (bool recording, int elapsedSeconds)
{
    // Seconds are passed as 0 when idle, so the idle text never depends on a stale count.
    setButtonText (recButton, recButtonText (recording, recording ? elapsedSeconds : 0));

    // Recording shows the danger colours; removing them returns the button to the colours its
    // style gives.
    if (recording)
        setButtonColours (recButton, colour::danger, colour::text);
    else
        removeButtonColours (recButton);
}

void Header::showSpeakerWarning (bool speakers)
{
    if (speakers)
    {
        // No notification: nothing listens for the subtitle's text.
        subtitleLabel.setText (juce::String::fromUTF8 ("Use headphones \xe2\x80\x94 laptop speakers will feed back into the mic"),
                               juce::dontSendNotification);
        subtitleLabel.setColour (juce::Label::textColourId, colour::amber);
    }
    else
    {
        subtitleLabel.setText (subtitleText, juce::dontSendNotification);
        subtitleLabel.setColour (juce::Label::textColourId, colour::textMuted);
    }
}

void Header::resized()
{
    const int W = getWidth();
    brandLabel.setBounds (layout::brandLabel());
    titleLabel.setBounds (layout::titleLabel());
    subtitleLabel.setBounds (layout::subtitleLabel());
    setupGuidesButton.setBounds (layout::setupGuidesButton (W));
    recButton.setBounds (layout::recButton (W));
}

void Header::paint (juce::Graphics& g)
{
    // The clip test skips the scaling and drawing when the repainted region does not reach the
    // logo.
    if (logo.isValid() && g.clipRegionIntersects (layout::logoSquare()))
    {
        const auto square = layout::logoSquare().toFloat();
        // The larger ratio makes the image cover the whole square and overflow in the other
        // direction: a 40x40 square and an 80x100 image give ratios 0.5 and 0.4, so s is 0.5 and
        // the 40x50 image, centred, reaches 5 px past the square above and below.
        const float s = juce::jmax (square.getWidth() / (float) logo.getWidth(), square.getHeight() / (float) logo.getHeight());
        const auto target = juce::Rectangle<float> ((float) logo.getWidth() * s, (float) logo.getHeight() * s)
                                .withCentre (square.getCentre());
        g.drawImage (logo, target);
    }

    // The divider is drawn after the logo, so it lies over any overflow.
    g.setColour (colour::border);
    g.fillRect (layout::headerDivider (getWidth()));
}
} // namespace tuvo::ui
