#include "MappingsPanel.h"

#include "MappingText.h"
#include "PanelFrame.h"
#include "editor/theme/Theme.h"

namespace
{
namespace colour = tuvo::theme::colour;
namespace font = tuvo::theme::font;
} // namespace

using Panel = ChordwellPluginAudioProcessorEditor::MappingsPanel;

Panel::MappingsPanel (ChordwellPluginAudioProcessorEditor& owner) : editor (owner)
{
    setOpaque (false);

    tuvo::TuvoLookAndFeel::setStyle (closeButton, tuvo::ButtonStyle::standard);
    closeButton.onClick = [this] { editor.closeMappingsPanel(); };
    addAndMakeVisible (closeButton);

    tuvo::TuvoLookAndFeel::setStyle (resetButton, tuvo::ButtonStyle::warning);
    resetButton.onClick = [this] { editor.askToResetLearnedMappings(); };
    addAndMakeVisible (resetButton);

    list.setModel (this);
    list.setRowHeight (rowPitch);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    list.getViewport()->setScrollBarsShown (true, false);
    list.getViewport()->setScrollBarThickness (8);
    list.setMinimumContentWidth (106);  // a card of 100 at the least
    list.setWantsKeyboardFocus (false); // the window keeps the keys (musical typing)
    addAndMakeVisible (list);
}

Panel::~MappingsPanel()
{
    list.setModel (nullptr);
}

void Panel::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (w - 82, 12, 64, 24);
    resetButton.setBounds (closeButton.getX() - 188, 12, 180, 24);
    list.setBounds (14, 54, w - 28, h - 66);
}

void Panel::refresh()
{
    // One short copy under the engine's lock; rows are made only for what is in view.
    editor.chordwellProcessor.getLearnEngine().copyMappings (listed);

    anyOverride = std::any_of (listed.begin(), listed.end(),
                               [] (const auto& m) { return tuvo::ui::overridesLiveControl (m.trigger); });

    list.updateContent();
    list.repaint();
    repaint();
}

juce::Component* Panel::refreshComponentForRow (int rowNumber, bool, juce::Component* existing)
{
    auto* row = dynamic_cast<Row*> (existing);

    if (rowNumber < 0 || rowNumber >= (int) listed.size())
    {
        delete existing;
        return nullptr;
    }

    if (row == nullptr)
    {
        delete existing;
        row = new Row (*this);
    }

    row->show (listed[(size_t) rowNumber]);
    return row;
}

void Panel::deleteMapping (const tuvo::MidiLearnEngine::Trigger& trigger)
{
    editor.chordwellProcessor.getLearnEngine().removeMapping (trigger);
    editor.chordwellProcessor.performGlobalSyncIfNeeded();

    // The clicked row may go with the refresh, so it must not happen inside its click.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MappingsPanel> (this)] {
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

    if (listed.empty())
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
Panel::Row::Row (MappingsPanel& owner) : panel (owner)
{
    tuvo::TuvoLookAndFeel::setStyle (deleteButton, tuvo::ButtonStyle::warning);
    deleteButton.setColour (juce::TextButton::textColourOffId, colour::text);
    deleteButton.setTooltip ("Delete this mapping");
    deleteButton.onClick = [this] { panel.deleteMapping (mapping.trigger); };
    addAndMakeVisible (deleteButton);
}

void Panel::Row::show (const tuvo::MidiLearnEngine::Mapping& shown)
{
    mapping = shown;
    repaint();
}

void Panel::Row::resized()
{
    deleteButton.setBounds (cardWidth() - 32, (rowHeight - 22) / 2, 26, 22);
}

void Panel::Row::paint (juce::Graphics& g)
{
    const int w = cardWidth(), h = rowHeight;
    const juce::Rectangle<float> card (0.0f, 0.0f, (float) w, (float) h);

    g.setColour (colour::panel);
    g.fillRoundedRectangle (card, 6.0f);
    g.setColour (colour::border);
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, card.getWidth() - 1.0f), juce::jmax (0.0f, card.getHeight() - 1.0f),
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
