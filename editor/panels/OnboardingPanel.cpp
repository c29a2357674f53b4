#include "OnboardingPanel.h"

#include "HostGuides.h"
#include "PanelFrame.h"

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
constexpr int dawRadioGroup = 101;
#endif
constexpr int firstStepTop = 64;
constexpr int stepSquare = 20, stepTextOffset = 2, stepGap = 10;

/** A step's text wrapped by word at the given width. */
juce::TextLayout stepLayout (const juce::String& text, int width)
{
    juce::AttributedString attributed;
    attributed.setJustification (juce::Justification::topLeft);
    attributed.setWordWrap (juce::AttributedString::byWord);
    attributed.setLineSpacing (3.0f);
    attributed.append (text, font::outfit (font::regular, 12.0f, 0.0f), colour::textBody);

    juce::TextLayout layout;
    layout.createLayout (attributed, (float) width);
    return layout;
}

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
    if (steps.isEmpty())
        return firstStepTop;

    return stepPositions (steps, textWidth).back() + stepHeight (stepLayout (steps[steps.size() - 1], textWidth));
}

//==============================================================================
OnboardingPanel::OnboardingPanel (std::optional<Daw> detectedHost, const juce::String& detectedName)
{
    setOpaque (false);
    const auto hosts = guidedHosts();

    if (detectedHost.has_value())
    {
        daw = *detectedHost;
        dawHint = "Detected: " + (detectedName.isNotEmpty() ? detectedName : hostName (daw));
    }
    else
    {
        // The one picked last, if it is one of this platform's; else the first (macOS)
        // or the generic guide.
        daw = hosts.contains (Daw::anyHost) ? Daw::anyHost : hosts.getFirst();
        if (auto prefs = openUiPrefs())
            if (const auto stored = (Daw) prefs->getIntValue (prefs::setupDaw, (int) daw); hosts.contains (stored))
                daw = stored;
        dawHint = "Pick your DAW";
    }

#if JUCE_MAC
    for (auto* button : { &abletonButton, &logicButton })
    {
        TuvoLookAndFeel::setStyle (*button, ButtonStyle::quiet);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (dawRadioGroup, juce::dontSendNotification);
        addAndMakeVisible (*button);
    }
    abletonButton.setToggleState (daw == Daw::abletonLive, juce::dontSendNotification);
    logicButton.setToggleState (daw == Daw::logicPro, juce::dontSendNotification);
    abletonButton.onClick = [this] { selectDaw (Daw::abletonLive); };
    logicButton.onClick = [this] { selectDaw (Daw::logicPro); };
#else
    // More hosts than buttons would hold: a box, in the audio/MIDI panel's colours.
    for (const auto host : hosts)
        hostBox.addItem (hostName (host), (int) host + 1);
    hostBox.setSelectedId ((int) daw + 1, juce::dontSendNotification);
    hostBox.setColour (juce::ComboBox::backgroundColourId, colour::card);
    hostBox.setColour (juce::ComboBox::textColourId, colour::text);
    hostBox.setColour (juce::ComboBox::outlineColourId, colour::border);
    hostBox.setColour (juce::ComboBox::arrowColourId, colour::lime);
    hostBox.setColour (juce::ComboBox::focusedOutlineColourId, colour::lime);
    hostBox.onChange = [this] { selectDaw ((Daw) (hostBox.getSelectedId() - 1)); };
    addAndMakeVisible (hostBox);
#endif

    TuvoLookAndFeel::setStyle (guidesButton, ButtonStyle::standard);
    guidesButton.setTooltip ("Open the Tuvo setup guides");
    guidesButton.onClick = [this] { if (onOpenGuides) onOpenGuides (daw); };
    TuvoLookAndFeel::setStyle (doneButton, ButtonStyle::accent);
    doneButton.onClick = [this] { if (onDone) onDone(); };
    addAndMakeVisible (guidesButton);
    addAndMakeVisible (doneButton);
}

void OnboardingPanel::selectDaw (Daw chosen)
{
    daw = chosen;
    abletonButton.setToggleState (daw == Daw::abletonLive, juce::dontSendNotification);
    logicButton.setToggleState (daw == Daw::logicPro, juce::dontSendNotification);
    hostBox.setSelectedId ((int) daw + 1, juce::dontSendNotification);

    if (auto prefs = openUiPrefs())
        prefs->setValue (prefs::setupDaw, (int) chosen);

    repaint();
}

void OnboardingPanel::setStatus (const StatusSnapshot& snapshot)
{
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
    abletonButton.setBounds (w - 444, 12, 98, 26);
    logicButton.setBounds (abletonButton.getRight() + 6, 12, 98, 26);
    hostBox.setBounds (w - 444, 12, 202, 26);
    doneButton.setBounds (w - 96, 12, 80, 26);
    guidesButton.setBounds (w - 226, 12, 122, 26);
}

void OnboardingPanel::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    paintPanelFrame (g, getLocalBounds());

    paintPanelHeading (g, "Set up in your DAW", dawHint, 300);

    // The steps, each as tall as its wrapped text.
    const auto steps = setupSteps (daw);
    const int textWidth = w - 288;
    int y = firstStepTop;

    for (int n = 1; n <= steps.size(); ++n)
    {
        g.setColour (colour::panel);
        g.fillRoundedRectangle (16.0f, (float) y, (float) stepSquare, (float) stepSquare, 6.0f);
        g.setColour (colour::lime);
        g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
        g.drawText (juce::String (n), 16, y, stepSquare, stepSquare, juce::Justification::centred, false);

        const auto layout = stepLayout (steps[n - 1], textWidth);
        layout.draw (g, { 46.0f, (float) (y + stepTextOffset), (float) textWidth, layout.getHeight() });
        y += stepHeight (layout) + stepGap;
    }

    // The live check.
    g.setColour (colour::panel);
    g.fillRoundedRectangle ((float) (w - 226), 58.0f, 210.0f, (float) (h - 74), 6.0f);
    g.setColour (colour::border);
    g.drawRoundedRectangle ((float) w - 225.5f, 58.5f, 209.0f, (float) juce::jmax (h - 75, 0), 6.0f, 1.0f);
    g.setColour (colour::textMuted);
    g.setFont (font::outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText ("LIVE CHECK", w - 214, 66, 186, 14, juce::Justification::centredLeft, false);

    int rowTop = 86;
    for (const auto& row : liveCheckRows (status))
    {
        if (row.filledDot)
        {
            g.setColour (row.colour);
            g.fillEllipse ((float) (w - 210), (float) (rowTop + 5), 8.0f, 8.0f);
        }
        else
        {
            g.setColour (colour::border);
            g.drawEllipse ((float) w - 209.5f, (float) rowTop + 5.5f, 7.0f, 7.0f, 1.5f);
        }

        g.setColour (colour::text);
        g.setFont (font::outfit (font::medium, 12.0f, 0.0f));
        g.drawText (row.label, w - 194, rowTop, 170, 16, juce::Justification::centredLeft, true);

        g.setColour (row.colour == colour::amber ? colour::amber : colour::textBody);
        g.setFont (font::outfit (font::regular, 11.0f, 0.0f));
        g.drawFittedText (row.value, juce::Rectangle<int> (w - 194, rowTop + 17, 166, 26), juce::Justification::topLeft, 2);

        rowTop += 44;
    }
}
} // namespace tuvo::ui
