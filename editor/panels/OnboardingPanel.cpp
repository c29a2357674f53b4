#include "OnboardingPanel.h"

#include "PanelFrame.h"
#include "app/UiPrefs.h"
#include "editor/status/StatusText.h"
#include "editor/theme/Theme.h"

#include <cmath>

namespace tuvo::ui
{
namespace
{
namespace colour = theme::colour;
namespace font = theme::font;

constexpr int dawRadioGroup = 101;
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

juce::StringArray setupSteps (Daw daw)
{
    if (daw == Daw::logicPro)
        return { "Create a Software Instrument track. In its Instrument slot choose AU MIDI-controlled Effects, then Tuvo, "
                 "then Chordwell. It is a MIDI-controlled effect, so it lives here rather than in an Audio FX slot.",
                 "In the plugin window's header, set Side Chain to your mic input only (for example Input 1), not an audio track.",
                 "Select or record-arm the instrument track so your Tapgrid's MIDI goes to it.",
                 "Play. The MIDI light goes lime as messages arrive." };

    return { "Put Chordwell on the audio track you want to harmonise (the one with your mic or instrument input).",
             "Add a MIDI track. Set MIDI From to your Tapgrid or controller, and MIDI To to that audio track. "
             "In the box below it, pick Chordwell.",
             "Set the MIDI track's Monitor to In and record-arm it, so the MIDI reaches the plugin.",
             "Play. The MIDI light goes lime as messages arrive, and the voice cards light up as intervals change." };
}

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
OnboardingPanel::OnboardingPanel (std::optional<Daw> detectedHost)
{
    setOpaque (false);

    if (detectedHost.has_value())
    {
        daw = *detectedHost;
        dawHint = juce::String ("Detected: ") + (daw == Daw::logicPro ? "Logic Pro" : "Ableton Live");
    }
    else
    {
        if (auto prefs = openUiPrefs())
            daw = prefs->getIntValue (prefs::setupDaw, 0) == 1 ? Daw::logicPro : Daw::abletonLive;
        dawHint = "Pick your DAW";
    }

    for (auto* button : { &abletonButton, &logicButton })
    {
        button->getProperties().set ("tuvoStyle", 2);
        button->setClickingTogglesState (true);
        button->setRadioGroupId (dawRadioGroup, juce::dontSendNotification);
        addAndMakeVisible (*button);
    }
    abletonButton.setToggleState (daw == Daw::abletonLive, juce::dontSendNotification);
    logicButton.setToggleState (daw == Daw::logicPro, juce::dontSendNotification);
    abletonButton.onClick = [this] { selectDaw (Daw::abletonLive); };
    logicButton.onClick = [this] { selectDaw (Daw::logicPro); };

    guidesButton.getProperties().set ("tuvoStyle", 0);
    guidesButton.setTooltip ("Open the Tuvo setup guides");
    guidesButton.onClick = [this] { if (onOpenGuides) onOpenGuides (daw); };
    doneButton.getProperties().set ("tuvoStyle", 1);
    doneButton.onClick = [this] { if (onDone) onDone(); };
    addAndMakeVisible (guidesButton);
    addAndMakeVisible (doneButton);
}

void OnboardingPanel::selectDaw (Daw chosen)
{
    daw = chosen;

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
