/*
 * Paints the overlay panels' shared parts: a rounded, raised card with a one-pixel outline, and a
 * bold title with a smaller second line at the fixed heading positions.
 */
#include "PanelFrame.h"

#include "editor/Layout.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    namespace colour = theme::colour;
    const auto area = bounds.toFloat();

    g.setColour (colour::bgRaised);
    g.fillRoundedRectangle (area, layout::panelPart::cornerRadius);
    g.setColour (colour::border);
    // Half-pixel inset puts the line on pixel centres; jmax keeps the size non-negative when the
    // bounds are under a pixel.
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), layout::panelPart::cornerRadius, 1.0f);
}

void paintPanelHeading (juce::Graphics& g, const juce::String& title, const juce::String& line, int lineWidth,
                        std::optional<juce::Colour> lineColour)
{
    namespace colour = theme::colour;
    namespace font = theme::font;

    g.setColour (colour::text);
    g.setFont (font::outfit (font::bold, 16.0f, 0.0f));
    g.drawText (title, layout::panelPart::title(), juce::Justification::centredLeft, true);

    // The line is muted when no colour is given.
    g.setColour (lineColour.value_or (colour::textMuted));
    g.setFont (font::outfit (font::regular, 10.5f, 0.0f));
    // The title gets ellipses when too long; the line is drawn without them, in lineWidth.
    g.drawText (line, layout::panelPart::headingLine (lineWidth), juce::Justification::centredLeft, false);
}
} // namespace tuvo::ui
