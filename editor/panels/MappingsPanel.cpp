#include "MappingsPanel.h"

#include "MappingText.h"
#include "PanelFrame.h"
#include "editor/theme/Theme.h"

namespace
{
namespace colour = tuvo::theme::colour;
namespace font = tuvo::theme::font;

constexpr int rowHeight = 32;
constexpr int rowPitch = 36;
} // namespace

using Panel = ChordwellPluginAudioProcessorEditor::MappingsPanel;

Panel::MappingsPanel (ChordwellPluginAudioProcessorEditor& owner) : editor (owner)
{
    setOpaque (false);

    closeButton.getProperties().set ("tuvoStyle", 0);
    closeButton.onClick = [this] { editor.closeMappingsPanel(); };
    addAndMakeVisible (closeButton);

    resetButton.getProperties().set ("tuvoStyle", 3);
    resetButton.onClick = [this] { editor.askToResetLearnedMappings(); };
    addAndMakeVisible (resetButton);

    viewport.setViewedComponent (&content, false);
    viewport.setScrollBarsShown (true, false);
    viewport.setScrollBarThickness (8);
    addAndMakeVisible (viewport);
}

Panel::~MappingsPanel()
{
    // The rows live in the content component: they go before it does.
    rows.clear();
}

void Panel::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 82, 12, 64, 24);
    resetButton.setBounds (closeButton.getX() - 188, 12, 180, 24);
    viewport.setBounds (14, 54, w - 28, h - 66);
    refresh();
}

void Panel::refresh()
{
    while (! rows.empty())
        rows.pop_back();

    // One short copy under the engine's lock; the rows are built outside it.
    const auto mappings = editor.processor.getLearnEngine().getMappings();

    anyOverride = false;
    const int rowWidth = juce::jmax (viewport.getWidth(), 114) - 14;
    int y = 0;

    for (const auto& mapping : mappings)
    {
        anyOverride = anyOverride || tuvo::ui::overridesLiveControl (mapping.trigger);

        auto row = std::make_unique<Row> (*this, mapping);
        content.addAndMakeVisible (*row);
        row->setBounds (0, y, rowWidth, rowHeight);
        rows.push_back (std::move (row));
        y += rowPitch;
    }

    content.setBounds (content.getX(), content.getY(), rowWidth, juce::jmax (y, 1));
    repaint();
}

void Panel::deleteMapping (const tuvo::MidiLearnEngine::Trigger& trigger)
{
    editor.processor.getLearnEngine().removeMapping (trigger);
    editor.processor.performGlobalSyncIfNeeded();

    // The clicked row goes with the refresh, so it must not happen inside its click.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MappingsPanel> (this)]
    {
        if (safeThis != nullptr)
            safeThis->refresh();
    });
}

void Panel::paint (juce::Graphics& g)
{
    const int w = getWidth();
    tuvo::ui::paintPanelFrame (g, getLocalBounds());

    g.setColour (colour::text);
    g.setFont (font::outfit (font::bold, 16.0f, 0.0f));
    g.drawText ("Learned mappings", 18, 12, 260, 22, juce::Justification::centredLeft, true);

    g.setFont (font::outfit (font::regular, 11.5f, 0.0f));

    if (rows.empty())
    {
        g.setColour (colour::textMuted);
        g.drawFittedText ("No mappings yet.\nSet the knobs to a chord, click Learn, then press a key on your controller.",
                          juce::Rectangle<int> (18, 50, w - 36, 44), juce::Justification::topLeft, 3, 0.0f);
    }
    else if (anyOverride)
    {
        g.setColour (colour::amber);
        g.drawText ("Amber rows override the Tapgrid's live control of that CC. Delete them to restore it.",
                    18, 34, w - 36, 14, juce::Justification::centredLeft, true);
    }
}

//==============================================================================
Panel::Row::Row (MappingsPanel& owner, const tuvo::MidiLearnEngine::Mapping& learned) : panel (owner), mapping (learned)
{
    deleteButton.getProperties().set ("tuvoStyle", 3);
    deleteButton.setColour (juce::TextButton::textColourOffId, colour::text);
    deleteButton.setTooltip ("Delete this mapping");
    deleteButton.onClick = [this] { panel.deleteMapping (mapping.trigger); };
    addAndMakeVisible (deleteButton);
}

void Panel::Row::resized()
{
    deleteButton.setBounds (getWidth() - 32, (getHeight() - 22) / 2, 26, 22);
}

void Panel::Row::paint (juce::Graphics& g)
{
    const int w = getWidth(), h = getHeight();
    const auto bounds = getLocalBounds().toFloat();

    g.setColour (colour::panel);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (colour::border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, bounds.getWidth() - 1.0f), juce::jmax (0.0f, bounds.getHeight() - 1.0f),
                            6.0f, 1.0f);

    if (tuvo::ui::overridesLiveControl (mapping.trigger))
    {
        g.setColour (colour::amber);
        g.fillRoundedRectangle (0.0f, 6.0f, 4.0f, (float) (h - 12), 2.0f);
    }

    g.setColour (colour::text);
    g.setFont (font::outfit (font::medium, 12.0f, 0.0f));
    g.drawText (tuvo::MidiLearnEngine::describeTrigger (mapping.trigger), 14, 0, 110, h, juce::Justification::centredLeft, true);

    g.setColour (colour::textBody);
    g.setFont (font::outfit (font::regular, 11.5f, 0.0f));
    g.drawText (tuvo::ui::snapshotText (mapping.snapshot), 130, 0, w - 172, h, juce::Justification::centredLeft, true);
}
