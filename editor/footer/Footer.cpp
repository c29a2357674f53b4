/*
 * Builds the footer's parts and places them from the window layout: each rectangle from layout::
 * is in window coordinates and local() shifts it into the footer's own. The buttons only forward
 * clicks to the owner's callbacks, and the owner tells the footer what to show through
 * showUpdateCheck and showUpdateAvailable.
 */
#include "Footer.h"

#include "editor/Layout.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
namespace colour = theme::colour;
namespace font = theme::font;

Footer::Footer (bool withUpdateCheck)
{
    setComponentID ("footer");

    styleLabel (versionLabel, "version", "Chordwell v" CHORDWELL_VERSION_STRING, font::outfit (font::regular, 10.5f, 0.0f),
                colour::textMuted, juce::Justification::centredLeft);
    addAndMakeVisible (versionLabel);

    updateButton.setComponentID ("update");
    setButtonColours (updateButton, colour::amber, colour::bg);
    updateButton.setTooltip ("A new version of Chordwell is available. Click to open the download page.");
    // The callback may be left unset by the owner, so it is tested before the call.
    updateButton.onClick = [this] {
        if (onUpdate)
            onUpdate();
    };
    // Added hidden: the button stays out of sight until showUpdateAvailable(true).
    addChildComponent (updateButton);

    // Without the check the switch is never styled or added as a child, though resized() still
    // gives it bounds.
    if (withUpdateCheck)
    {
        styleButton (updateCheckButton, "updateCheck", ButtonStyle::quiet,
                     "Whether Chordwell asks tuvo.audio once a day for a newer release (for every Chordwell of yours)",
                     [this] {
                         if (onUpdateCheckSwitched)
                             onUpdateCheckSwitched();
                     });
        addAndMakeVisible (updateCheckButton);
    }
}

void Footer::showUpdateCheck (bool on)
{
    // The footer never reads the preference itself; the text shows only what the owner reports.
    setButtonText (updateCheckButton, on ? "Update check: on" : "Update check: off");
}

void Footer::showUpdateAvailable (bool available)
{
    updateButton.setVisible (available);
}

void Footer::resized()
{
    // The right-hand parts are laid out from the footer's width.
    const int W = getWidth();
    versionLabel.setBounds (local (layout::versionLabel()));
    updateButton.setBounds (local (layout::updateButton (W)));
    updateCheckButton.setBounds (local (layout::updateCheckButton (W)));
}

void Footer::paint (juce::Graphics& g)
{
    g.setColour (colour::border);
    g.fillRect (local (layout::footerDivider (getWidth())));
}
} // namespace tuvo::ui
