/*
 * Builds the setup guide panel. The constructor picks the workstation: the detected one, else the
 * one stored in the UI prefs if this platform offers it, else a default. It then sets up that
 * platform's picker, which is two radio toggle buttons on macOS and a combo box elsewhere, plus
 * Guides and Done buttons that only forward to the owner's callbacks. selectDaw keeps the picker,
 * the stored preference and the painted steps in step. paint lays out the numbered steps with the
 * same text-layout helpers that stepPositions and stepsBottom use, then draws the live check from
 * the last snapshot passed to setStatus.
 */
#include "OnboardingPanel.h"

#include "HostGuides.h"
#include "PanelFrame.h"

#include "editor/Layout.h"
#include "editor/status/StatusText.h"
#include "editor/theme/Theme.h"
#include "editor/theme/TuvoLookAndFeel.h"
#include "engine/platform/UiPrefs.h"

#include <cmath>

namespace tuvo::ui
{
namespace
{
namespace colour = theme::colour;
namespace font = theme::font;

#if JUCE_MAC
// The two macOS host buttons share this radio group, so turning one on turns the other off.
constexpr int dawRadioGroup = 101;
#endif
using namespace layout::onboardingPart;

/** A step's text wrapped by word at the given width. */
juce::TextLayout stepLayout (const juce::String& text, int width)
{
    // The layout is rebuilt on each call; paint and stepPositions both go through here, so
    // measured heights match drawn ones.
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    // The extra line spacing adds to every wrapped line, so it counts in stepHeight too.
    attributed.setLineSpacing (3.0f);
    attributed.append (text, font::outfit (font::regular, 12.0f, 0.0f), colour::textBody);

    juce::TextLayout layout;
    // Only the width is fixed; the height follows from how many lines the text wraps to.
    layout.createLayout (attributed, (float) width);
    return layout;
}

// Example: a layout 30.2 tall rounds up to 31, then stepTextOffset is added, and the result is
// kept only if it beats stepSquare.
int stepHeight (const juce::TextLayout& layout)
{
    // A step is as tall as its number's square or its text, whichever is taller, so the
    // gap between steps is the same after one line as after three.
    return juce::jmax (stepSquare, stepTextOffset + (int) std::ceil (layout.getHeight()));
}
} // namespace

std::vector<int> stepPositions (const juce::StringArray& steps, int textWidth)
{
    std::vector<int> tops;
    // Each top is recorded before y moves on. The stepGap added after the last step is never
    // returned.
    int y = firstStepTop;

    for (const auto& step : steps)
    {
        tops.push_back (y);
        y += stepHeight (stepLayout (step, textWidth)) + stepGap;
    }

    return tops;
}

int stepsBottom (const juce::StringArray& steps, int textWidth)
{
    // With no steps there is no height to add, so the bottom is the first step's top.
    if (steps.isEmpty())
        return firstStepTop;

    // The last step's top plus its own height, with no trailing gap: tops {64, 100} and a last
    // height of 40 give 140.
    return stepPositions (steps, textWidth).back() + stepHeight (stepLayout (steps[steps.size() - 1], textWidth));
}

//==============================================================================
OnboardingPanel::OnboardingPanel (std::optional<Daw> detectedHost, const juce::String& detectedName)
{
    setComponentID ("onboardingPanel");
    abletonButton.setComponentID ("ableton");
    logicButton.setComponentID ("logic");
    hostBox.setComponentID ("host");
    guidesButton.setComponentID ("guides");
    doneButton.setComponentID ("done");
    setOpaque (false);
    const auto hosts = guidedHosts();

    // A detected host is shown but not written to the prefs; only selectDaw stores a choice.
    if (detectedHost.has_value())
    {
        daw = *detectedHost;
        // An empty detected name falls back to the guide's own name for that host.
        dawHint = "Detected: " + (detectedName.isNotEmpty() ? detectedName : hostName (daw));
    }
    else
    {
        // The one picked last, if it is one of this platform's; else the first (macOS)
        // or the generic guide.
        daw = hosts.contains (Daw::anyHost) ? Daw::anyHost : hosts.getFirst();
        // The stored int is trusted only if it names one of this platform's hosts, so a value
        // saved on another platform, or out of range, leaves the default; without prefs the
        // default stays too.
        if (auto prefs = openUiPrefs())
            if (const auto stored = (Daw) prefs->getIntValue (prefs::setupDaw, (int) daw); hosts.contains (stored))
                daw = stored;
        dawHint = "Pick your DAW";
    }

#if JUCE_MAC
    for (auto* button : { &abletonButton, &logicButton })
    {
        TuvoLookAndFeel::setStyle (*button, ButtonStyle::quiet);
        // Clicking toggles state, and the shared radio group keeps exactly one of the two on.
        button->setClickingTogglesState (true);
        button->setRadioGroupId (dawRadioGroup, juce::dontSendNotification);
        addAndMakeVisible (*button);
    }
    // Set without notification, so building the panel neither fires selectDaw nor writes the
    // preference.
    abletonButton.setToggleState (daw == Daw::abletonLive, juce::dontSendNotification);
    logicButton.setToggleState (daw == Daw::logicPro, juce::dontSendNotification);
    abletonButton.onClick = [this] { selectDaw (Daw::abletonLive); };
    logicButton.onClick = [this] { selectDaw (Daw::logicPro); };
#else
    // More hosts than buttons would hold: a box, in the audio/MIDI panel's colours.
    for (const auto host : hosts)
        hostBox.addItem (hostName (host), (int) host + 1);
    // ComboBox ids must be nonzero, so each id is the Daw value plus 1 (Daw 0 is id 1), and
    // onChange subtracts the 1 again.
    hostBox.setSelectedId ((int) daw + 1, juce::dontSendNotification);
    hostBox.setColour (juce::ComboBox::backgroundColourId, colour::card);
    hostBox.setColour (juce::ComboBox::textColourId, colour::text);
    hostBox.setColour (juce::ComboBox::outlineColourId, colour::border);
    hostBox.setColour (juce::ComboBox::arrowColourId, colour::lime);
    hostBox.setColour (juce::ComboBox::focusedOutlineColourId, colour::lime);
    // selectDaw sets the box without notification, so this runs only for the user's own picks and
    // cannot loop.
    hostBox.onChange = [this] { selectDaw ((Daw) (hostBox.getSelectedId() - 1)); };
    addAndMakeVisible (hostBox);
#endif

    TuvoLookAndFeel::setStyle (guidesButton, ButtonStyle::standard);
    guidesButton.setTooltip ("Open the Tuvo setup guides");
    // Passes the workstation selected at click time, not the one at construction.
    guidesButton.onClick = [this] { if (onOpenGuides) onOpenGuides (daw); };
    TuvoLookAndFeel::setStyle (doneButton, ButtonStyle::accent);
    doneButton.onClick = [this] { if (onDone) onDone(); };
    addAndMakeVisible (guidesButton);
    addAndMakeVisible (doneButton);
}

void OnboardingPanel::selectDaw (Daw chosen)
{
    // Both pickers are updated on every platform; the ones not added to the panel are never seen.
    daw = chosen;
    abletonButton.setToggleState (daw == Daw::abletonLive, juce::dontSendNotification);
    logicButton.setToggleState (daw == Daw::logicPro, juce::dontSendNotification);
    hostBox.setSelectedId ((int) daw + 1, juce::dontSendNotification);

    // Each choice is stored at once; if the prefs cannot be opened, it lasts only as long as this
    // panel.
    if (auto prefs = openUiPrefs())
        prefs->setValue (prefs::setupDaw, (int) chosen);

    repaint();
}

void OnboardingPanel::setStatus (const StatusSnapshot& snapshot)
{
    // Only the fields the panel draws are compared; the snapshot is always stored, but other
    // changes cause no repaint.
    const bool shownChanged = snapshot.midiSeenEarlier != status.midiSeenEarlier || snapshot.midiActive != status.midiActive
        || snapshot.harmonyActive != status.harmonyActive || snapshot.voicesLive != status.voicesLive
        || snapshot.audioInput != status.audioInput || snapshot.lastMidiText != status.lastMidiText;
    status = snapshot;

    if (shownChanged)
        repaint();
}

//==============================================================================
void OnboardingPanel::resized()
{
    // Every button in the heading's row, so the steps have the panel's whole height.
    const int w = getWidth();
    // Every control gets bounds on every platform; those never added stay invisible.
    abletonButton.setBounds (ableton (w));
    logicButton.setBounds (logic (w));
    hostBox.setBounds (host (w));
    doneButton.setBounds (done (w));
    guidesButton.setBounds (guides (w));
}

void OnboardingPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    paintPanelFrame (g, getLocalBounds());

    paintPanelHeading (g, "Set up in your DAW", dawHint, headingLineWidth);

    // The steps, each as tall as its wrapped text.
    const auto steps = setupSteps (daw);
    const int textWidth = stepTextWidth (w);
    int y = firstStepTop;

    // n counts from 1 for the number in the square; the text is steps[n - 1].
    for (int n = 1; n <= steps.size(); ++n)
    {
        g.setColour (colour::panel);
        g.fillRoundedRectangle ((float) stepX, (float) y, (float) stepSquare, (float) stepSquare, layout::panelPart::boxCornerRadius);
        g.setColour (colour::lime);
        g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
        g.drawText (juce::String (n), stepX, y, stepSquare, stepSquare, juce::Justification::centred, false);

        // The same layout and stepHeight as stepPositions, so the tops drawn here are the ones it
        // reports.
        const auto layout = stepLayout (steps[n - 1], textWidth);
        // Drawn at the layout's full height, so wrapped lines are not clipped.
        layout.draw (g, { (float) stepTextX, (float) (y + stepTextOffset), (float) textWidth, layout.getHeight() });
        y += stepHeight (layout) + stepGap;
    }

    // The live check.
    g.setColour (colour::panel);
    // The box depends on both width and height, unlike the steps, which depend on width alone.
    const auto box = liveCheck (w, h).toFloat();
    g.fillRoundedRectangle (box, layout::panelPart::boxCornerRadius);
    g.setColour (colour::border);
    // Half-pixel inset for a crisp one-pixel line; jmax keeps a box under one pixel tall from
    // getting a negative height.
    g.drawRoundedRectangle (box.getX() + 0.5f, box.getY() + 0.5f, box.getWidth() - 1.0f, juce::jmax (box.getHeight() - 1.0f, 0.0f),
                            layout::panelPart::boxCornerRadius, 1.0f);
    g.setColour (colour::textMuted);
    g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText ("LIVE CHECK", liveCheckTitle (w), juce::Justification::centredLeft, false);

    int rowTop = firstCheckRowTop;
    for (const auto& row : liveCheckRows (status))
    {
        // A filled dot takes the row's colour; otherwise a hollow ring in the border colour is
        // drawn, pulled in by half a pixel.
        if (row.filledDot)
        {
            g.setColour (row.colour);
            g.fillEllipse (checkDot (w, rowTop).toFloat());
        }
        else
        {
            g.setColour (colour::border);
            g.drawEllipse (checkDot (w, rowTop).toFloat().reduced (0.5f), 1.5f);
        }

        g.setColour (colour::text);
        g.setFont (font::outfit (font::medium, 12.0f, 0.0f));
        g.drawText (row.label, checkLabel (w, rowTop), juce::Justification::centredLeft, true);

        // The value text is amber only when the row itself is amber; any other row colour falls
        // back to body text.
        g.setColour (row.colour == colour::amber ? colour::amber : colour::textBody);
        g.setFont (font::outfit (font::regular, 11.0f, 0.0f));
        // At most two lines, shrunk to fit in checkValue's area.
        g.drawFittedText (row.value, checkValue (w, rowTop), juce::Justification::topLeft, 2);

        rowTop += checkRowPitch;
    }
}
} // namespace tuvo::ui
