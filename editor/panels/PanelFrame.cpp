#include "PanelFrame.h"

#include "editor/theme/Theme.h"

namespace tuvo::ui
{
void paintPanelFrame (juce::Graphics& g, juce::Rectangle<int> bounds)
{
    namespace colour = theme::colour;
    const auto area = bounds.toFloat();

    g.setColour (colour::bgRaised);
    g.fillRoundedRectangle (area, 12.0f);
    g.setColour (colour::border);
    g.drawRoundedRectangle (area.getX() + 0.5f, area.getY() + 0.5f, juce::jmax (0.0f, area.getWidth() - 1.0f),
                            juce::jmax (0.0f, area.getHeight() - 1.0f), 12.0f, 1.0f);
}
} // namespace tuvo::ui
