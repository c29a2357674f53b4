/*
 * Draws the status bar and drives it once per tick. The four buttons call the owner's optional
 * callbacks, and the label shows the line chosen by statusLineFor. update() counts down the notice
 * and "Mapped" timers and blinks Learn while learning is armed. It then fills StatusLineInputs and
 * repaints only when the armed or harmony state that paint() draws has changed. showNotice,
 * showTyping and showMapsOpen change state between ticks. A notice first appears on the next
 * update.
 */
#include "StatusBar.h"

#include "StatusText.h"

#include "editor/Layout.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
namespace colour = theme::colour;
namespace font = theme::font;

namespace
{
constexpr int noticeLength = 150; // ticks
constexpr int mappedLength = 60;
constexpr int blinkHalf = 12; // ticks lit, then as many dark
} // namespace

StatusBar::StatusBar()
{
    setComponentID ("statusBar");

    styleButton (keysButton, "keys", ButtonStyle::standard,
                 "Play notes from your computer keyboard: A W S E D F T G Y H U J K = C to C, Z / X = octave. "
                 "Use with Learn to map chords to keys.",
                 [this] { if (onKeys) onKeys(); });
    styleButton (learnButton, "learn", ButtonStyle::standard,
                 "Arm MIDI Learn: set the knobs to a chord, click LEARN, then press a key/pad on your controller",
                 [this] { if (onLearn) onLearn(); });
    styleButton (mapsButton, "maps", ButtonStyle::standard, "Show learned mappings", [this] { if (onMaps) onMaps(); });
    styleButton (resetButton, "reset", ButtonStyle::standard,
                 "Delete every learned chord (asks first); CC 11-14 then steer the four voices again",
                 [this] { if (onReset) onReset(); });
    for (auto* button : { &keysButton, &learnButton, &mapsButton, &resetButton })
        addAndMakeVisible (*button);

    styleLabel (statusLabel, "status", {}, font::outfit (font::regular, 12.0f, 0.0f), colour::textBody,
                juce::Justification::centredLeft);
    addAndMakeVisible (statusLabel);
}

void StatusBar::update (const StatusReading& reading, bool typing, int typingOctave, bool controllerOverridden)
{
    // The count is set before the countdown below, so a learned chord leaves 59 after this call.
    // "Mapped" then shows on this tick and the next 58.
    if (reading.mappingLearned)
        mappedTicks = mappedLength;
    if (mappedTicks > 0)
        --mappedTicks;

    // The text clears on the update that brings the count to 0. After showNotice it therefore
    // shows on 149 updates. A count already at 0 leaves the text untouched.
    if (noticeTicks > 0 && --noticeTicks == 0)
        noticeText.clear();

    if (reading.learnArmed)
    {
        // The post-increment counts from 0. Ticks 0-11 give a quotient of 0 (lit) and ticks 12-23
        // give 1 (dark), so each arming starts lit.
        const bool lit = (learnBlinkTicks++ / blinkHalf) % 2 == 0;
        setButtonColours (learnButton, lit ? colour::lime : colour::panel, lit ? colour::bg : colour::text);
        setButtonText (learnButton, "Cancel");
    }
    else
    {
        // Reset here so the next arming begins with a lit phase.
        learnBlinkTicks = 0;
        removeButtonColours (learnButton);
        setButtonText (learnButton, "Learn");
    }

    StatusLineInputs line;
    line.learnArmed = reading.learnArmed;
    line.notice = noticeText;
    line.recentlyMapped = mappedTicks > 0;
    line.typing = typing;
    line.typingOctave = typingOctave;
    line.bypassed = reading.bypassed;
    line.device = reading.snapshot.device;
    line.tapgridControllerOverridden = controllerOverridden;

    const auto shown = statusLineFor (line);
    statusLabel.setText (shown.text, juce::dontSendNotification);
    statusLabel.setColour (juce::Label::textColourId, shown.colour);

    // The label updates itself. Only the outline and dot, which paint() draws from shownArmed and
    // shownHarmony, need a repaint, and only when one of them differs.
    if (reading.learnArmed != shownArmed || reading.snapshot.harmonyActive != shownHarmony)
    {
        shownArmed = reading.learnArmed;
        shownHarmony = reading.snapshot.harmonyActive;
        repaint();
    }
}

void StatusBar::showNotice (const juce::String& text)
{
    noticeText = text;
    noticeTicks = noticeLength;
}

void StatusBar::showTyping (bool on)
{
    // Both states set explicit colours. Learn, by contrast, removes its overrides when disarmed.
    if (on)
        setButtonColours (keysButton, colour::lime, colour::bg);
    else
        setButtonColours (keysButton, colour::card, colour::text);
}

void StatusBar::showMapsOpen (bool open)
{
    setButtonText (mapsButton, open ? "Back" : "Maps");
}

void StatusBar::resized()
{
    // The layout functions give rectangles in the parent's coordinates, worked out from the
    // parent's width. local() subtracts this bar's position to turn them into child bounds.
    const int W = getParentWidth();
    resetButton.setBounds (local (layout::resetButton (W)));
    mapsButton.setBounds (local (layout::mapsButton (W)));
    learnButton.setBounds (local (layout::learnButton (W)));
    keysButton.setBounds (local (layout::keysButton (W)));
    statusLabel.setBounds (local (layout::statusLabel (W)));
}

void StatusBar::paint (juce::Graphics& g)
{
    namespace part = layout::statusBarPart;
    const auto area = getLocalBounds().toFloat();

    g.setColour (colour::panel);
    g.fillRoundedRectangle (area, part::cornerRadius);
    g.setColour (shownArmed ? colour::lime : colour::border);
    // The rectangle is inset half a pixel so the 1-pixel line falls inside the bounds rather than
    // being clipped at the edge.
    g.drawRoundedRectangle (area.reduced (0.5f), part::cornerRadius, 1.0f);

    const auto dot = part::dot().toFloat();
    // The dot is filled lime when either flag is set, otherwise it is a hollow ring.
    if (shownArmed || shownHarmony)
    {
        g.setColour (colour::lime);
        g.fillEllipse (dot);
    }
    else
    {
        g.setColour (colour::border);
        g.drawEllipse (dot.reduced (0.5f), part::hollowLine);
    }
}
} // namespace tuvo::ui
