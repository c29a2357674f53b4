#include "MappingsPanel.h"

#include "PanelFrame.h"
#include "editor/theme/Theme.h"

namespace tuvo::ui
{
MappingsPanel::MappingsPanel (MidiLearnEngine& engine) : learnEngine (engine)
{
    setOpaque (false);
    refresh();
}

void MappingsPanel::refresh()
{
    lines.clearQuick();

    for (const auto& mapping : learnEngine.getMappings())
    {
        juce::String chord;
        for (size_t v = 0; v < mapping.snapshot.intervals.size(); ++v)
        {
            const int interval = mapping.snapshot.intervals[v];
            chord << juce::String::charToString ((juce::juce_wchar) ('A' + v)) << ": "
                  << (mapping.snapshot.mutes[v] ? juce::String ("mute") : (interval > 0 ? "+" : "") + juce::String (interval))
                  << "    ";
        }
        lines.add (MidiLearnEngine::describeTrigger (mapping.trigger) + "    " + chord.trimEnd());
    }

    repaint();
}

void MappingsPanel::paint (juce::Graphics& g)
{
    namespace colour = theme::colour;
    paintPanelFrame (g, getLocalBounds(), "LEARNED MAPPINGS");

    g.setFont (theme::font::outfit (theme::font::regular, 12.0f, 0.0f));
    g.setColour (lines.isEmpty() ? colour::textMuted : colour::textBody);

    if (lines.isEmpty())
    {
        g.drawText ("No mappings yet. Click Learn, then press a key or pad.", 16, 40, getWidth() - 32, 18,
                    juce::Justification::centredLeft, true);
        return;
    }

    int y = 40;
    for (const auto& line : lines)
    {
        if (y + 18 > getHeight() - 8)
            break;
        g.drawText (line, 16, y, getWidth() - 32, 18, juce::Justification::centredLeft, true);
        y += 22;
    }
}
} // namespace tuvo::ui
