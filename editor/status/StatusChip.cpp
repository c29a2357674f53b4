/*
 * Paints one status chip from the last ChipView passed to show(): a rounded box, a marker dot, a
 * muted title and a coloured value. show() compares every field with what is shown and repaints
 * only on a difference, so calling it each tick is cheap.
 */
#include "StatusChip.h"

#include "editor/Layout.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
namespace colour = theme::colour;
namespace font = theme::font;
namespace part = layout::chipPart;

StatusChip::StatusChip()
{
    // Neither the chip nor its children take clicks, so clicks reach whatever lies beneath.
    setInterceptsMouseClicks (false, false);
}

void StatusChip::show (const ChipView& view)
{
    const bool changed = view.title != shown.title || view.value != shown.value || view.colour != shown.colour
        || view.active != shown.active || view.pulse != shown.pulse;
    shown = view;

    if (changed)
        repaint();
}

void StatusChip::paint (juce::Graphics& g)
{
    const auto area = getLocalBounds().toFloat();
    const float w = area.getWidth(), h = area.getHeight();

    g.setColour (colour::panel);
    g.fillRoundedRectangle (area, part::cornerRadius);
    // The outline is lime only for an active lime chip. Any other colour, or an inactive chip,
    // keeps the border colour.
    g.setColour (shown.colour == colour::lime && shown.active ? colour::lime : colour::border);
    // jmax keeps the inset width and height from going negative when the chip is under one pixel
    // across.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (w - 1.0f, 0.0f), juce::jmax (h - 1.0f, 0.0f), part::cornerRadius, 1.0f);

    const juce::Point<float> marker (part::markerX, h / 2.0f);
    // Pulse takes precedence over active: a pulsing chip always shows the lime pulse dot, whatever
    // its colour.
    if (shown.pulse)
    {
        g.setColour (colour::lime);
        g.fillEllipse (juce::Rectangle<float> (part::pulseDot, part::pulseDot).withCentre (marker));
    }
    else if (shown.active)
    {
        g.setColour (shown.colour);
        g.fillEllipse (juce::Rectangle<float> (part::activeDot, part::activeDot).withCentre (marker));
    }
    else
    {
        g.setColour (colour::border);
        g.drawEllipse (juce::Rectangle<float> (part::hollowDot, part::hollowDot).withCentre (marker), part::hollowLine);
    }

    g.setColour (colour::textMuted);
    g.setFont (theme::font::outfit (font::semiBold, 10.0f, 0.8f));
    g.drawText (shown.title, part::title (getWidth()), juce::Justification::centredLeft, true);

    // Only amber and danger tint the value. Lime, muted and any other colour fall back to the
    // plain text colour.
    g.setColour (shown.colour == colour::amber ? colour::amber : shown.colour == colour::danger ? colour::danger
                                                                                                : colour::text);
    g.setFont (theme::font::outfit (font::regular, 11.5f, 0.0f));
    // Never squeezed below 95 %: the texts are chosen to fit.
    g.drawFittedText (shown.value, part::value (getWidth()), juce::Justification::centredLeft, 1, 0.95f);
}
} // namespace tuvo::ui
