#include "PanelFrame.h"

#include "editor/theme/Theme.h"

namespace tuvo::ui
{
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds, const juce::String& title)
{
    namespace colour = theme::colour;
    const auto area = bounds.toFloat().reduced (0.5f);

    g.setColour (colour::bgRaised);
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (colour::border);
    g.drawRoundedRectangle (area, 12.0f, 1.0f);

    g.setColour (colour::text);
    g.setFont (theme::font::outfit (theme::font::semiBold, 10.0f, 0.8f));
    g.drawText (title, bounds.getX() + 16, bounds.getY() + 12, bounds.getWidth() - 32, 14,
                juce::Justification::centredLeft, true);
}
} // namespace tuvo::ui
