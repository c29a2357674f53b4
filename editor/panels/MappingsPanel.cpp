/*
 * Shows the learn engine's mappings in a JUCE ListBox, with this panel as the list's model.
 * refresh copies the engine's list into `listed` and notes whether any trigger overrides live
 * control. The list then asks refreshComponentForRow for the slots in view, which reuses or makes
 * Row components, each painting a card for its own copy of one mapping. A row's delete button
 * calls back into the panel, which removes that trigger from the engine, runs the processor's
 * sync, and queues a refresh for a later message. The panel's own paint draws the frame, the
 * title, and either the empty hint or the amber note.
 */
#include "MappingsPanel.h"

#include "MappingText.h"
#include "PanelFrame.h"
#include "editor/Layout.h"
#include "editor/theme/ControlStyle.h"
#include "editor/theme/Theme.h"
#include "engine/learn/TriggerNames.h"

namespace tuvo::ui
{
namespace
{
namespace colour = tuvo::theme::colour;
namespace font = tuvo::theme::font;
namespace part = layout::mappingsPart;
} // namespace

using Panel = MappingsPanel;

Panel::MappingsPanel (ChordwellPluginAudioProcessor& p) : processor (p)
{
    setComponentID ("mappingsPanel");
    setOpaque (false);

    // Close and Delete all only forward to the owner's callbacks, so with none set a click does
    // nothing.
    styleButton (closeButton, "close", ButtonStyle::standard, {}, [this] { if (onClose) onClose(); });
    addAndMakeVisible (closeButton);

    styleButton (resetButton, "deleteAll", ButtonStyle::warning, {}, [this] { if (onDeleteAll) onDeleteAll(); });
    addAndMakeVisible (resetButton);

    list.setComponentID ("list");
    // getNumRows reads listed.size() and refreshComponentForRow fills the rows, so the list shows
    // nothing until refresh has copied the engine's list.
    list.setModel (this);
    // Each slot is rowPitch tall, while Row::paint draws its card at part::rowHeight from the
    // slot's top.
    list.setRowHeight (part::rowPitch);
    list.setOutlineThickness (0);
    list.setColour (juce::ListBox::backgroundColourId, juce::Colours::transparentBlack);
    list.setColour (juce::ListBox::outlineColourId, juce::Colours::transparentBlack);
    // Vertical scroll bar only; the horizontal one is never shown.
    list.getViewport()->setScrollBarsShown (true, false);
    list.getViewport()->setScrollBarThickness (part::scrollBarThickness);
    list.setMinimumContentWidth (part::minimumRowWidth);
    list.setWantsKeyboardFocus (false); // the window keeps the keys (musical typing)
    addAndMakeVisible (list);
}

Panel::~MappingsPanel()
{
    // The list outlives this body as a member, so the model is detached first and the list makes
    // no further calls into the panel while it is torn down.
    list.setModel (nullptr);
}

void Panel::resized()
{
    const int w = getWidth(), h = getHeight();
    closeButton.setBounds (part::close (w));
    resetButton.setBounds (part::deleteAll (w));
    list.setBounds (part::list (w, h));
}

void Panel::refresh()
{
    // One short copy under the engine's lock; rows are made only for what is in view.
    processor.getLearnEngine().copyMappings (listed);

    // Worked out once per refresh, so paint can choose the amber note without scanning the list.
    anyOverride = std::any_of (listed.begin(), listed.end(),
                               [] (const auto& m) { return tuvo::ui::overridesLiveControl (m.trigger); });

    // updateContent makes the list ask again for its row count and its row components; the panel
    // repaints too, because the empty hint or the amber note may have changed.
    list.updateContent();
    list.repaint();
    repaint();
}

juce::Component* Panel::refreshComponentForRow (int rowNumber, bool, juce::Component* existing)
{
    // `existing` is null for a fresh slot, or a component from an earlier call; the cast gives
    // null for anything that is not a Row.
    auto* row = dynamic_cast<Row*> (existing);

    // The list also asks about slots past the last mapping: with 3 mappings, slots 3 and up get
    // nullptr, and whatever they held is deleted.
    if (rowNumber < 0 || rowNumber >= (int) listed.size())
    {
        delete existing;
        return nullptr;
    }

    // The list owns what is returned, so any non-Row it passed in is deleted before a new Row
    // takes its place.
    if (row == nullptr)
    {
        delete existing;
        row = new Row (*this);
    }

    // The row keeps its own copy, so it still knows its trigger after `listed` is replaced by the
    // next refresh.
    row->show (listed[(size_t) rowNumber]);
    return row;
}

void Panel::deleteMapping (const tuvo::MidiLearnEngine::Trigger& trigger)
{
    // Removal goes through the engine by trigger, then the processor's global sync runs, before
    // any refresh is queued.
    processor.getLearnEngine().removeMapping (trigger);
    processor.performGlobalSyncIfNeeded();

    // The clicked row may go with the refresh, so it must not happen inside its click.
    juce::MessageManager::callAsync ([safeThis = juce::Component::SafePointer<MappingsPanel> (this)] {
        // The SafePointer is null when the panel was destroyed before this message ran, for
        // example when Maps closed in between; the refresh is then skipped.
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
    g.drawText ("Learned mappings", part::title(), juce::Justification::centredLeft, true);

    g.setFont (font::outfit (font::regular, 11.5f, 0.0f));

    // The empty hint and the override note never show together; the note needs at least one row.
    if (listed.empty())
    {
        g.setColour (colour::textMuted);
        g.drawFittedText ("No mappings yet.\nSet the knobs to a chord, click Learn, then press a key on your controller.",
                          part::emptyText (w), juce::Justification::topLeft, 3, 0.0f);
    }
    else if (anyOverride)
    {
        g.setColour (colour::amber);
        g.drawText ("Amber rows override the Tapgrid's live control of that CC. Delete them to restore it.",
                    part::overrideNote (w), juce::Justification::centredLeft, true);
    }
}

//==============================================================================
Panel::Row::Row (MappingsPanel& owner) : panel (owner)
{
    setComponentID ("row");
    deleteButton.setComponentID ("delete");
    tuvo::TuvoLookAndFeel::setStyle (deleteButton, tuvo::ButtonStyle::warning);
    deleteButton.setColour (juce::TextButton::textColourOffId, colour::text);
    deleteButton.setTooltip ("Delete this mapping");
    // The lambda reads `mapping` at click time, so a reused row deletes the mapping it shows now,
    // not the one it was made for.
    deleteButton.onClick = [this] { panel.deleteMapping (mapping.trigger); };
    addAndMakeVisible (deleteButton);
}

void Panel::Row::show (const tuvo::MidiLearnEngine::Mapping& shown)
{
    // Only the content changes, so a repaint is enough and the layout stays.
    mapping = shown;
    repaint();
}

void Panel::Row::resized()
{
    // The button is placed by card width, not row width, so it stays clear of the gap kept for the
    // scroll bar.
    deleteButton.setBounds (part::rowDelete (cardWidth()));
}

void Panel::Row::paint (juce::Graphics& g)
{
    const int w = cardWidth();
    // The card is always rowHeight tall, whatever the row component's height.
    const juce::Rectangle<float> card (0.0f, 0.0f, (float) w, (float) part::rowHeight);

    g.setColour (colour::panel);
    g.fillRoundedRectangle (card, layout::panelPart::boxCornerRadius);
    g.setColour (colour::border);
    // Inset by half a pixel so the one-pixel line falls on pixel centres; jmax keeps the size from
    // going negative, so a card 0 wide gets a 0-wide outline rather than -1.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, card.getWidth() - 1.0f), juce::jmax (0.0f, card.getHeight() - 1.0f),
                            layout::panelPart::boxCornerRadius, 1.0f);

    // The same test that sets anyOverride, so the amber bars mark exactly the rows the panel's
    // note speaks of.
    if (tuvo::ui::overridesLiveControl (mapping.trigger))
    {
        g.setColour (colour::amber);
        g.fillRoundedRectangle (part::rowOverrideBar(), part::rowOverrideBarRadius);
    }

    g.setColour (colour::text);
    g.setFont (font::outfit (font::medium, 12.0f, 0.0f));
    g.drawText (tuvo::describeTrigger (mapping.trigger), part::rowTrigger(), juce::Justification::centredLeft, true);

    g.setColour (colour::textBody);
    g.setFont (font::outfit (font::regular, 11.5f, 0.0f));
    // The chord's area depends on the card width, so the text narrows, and is cut with an
    // ellipsis, as the card shrinks.
    g.drawText (tuvo::ui::snapshotText (mapping.snapshot), part::rowChord (w), juce::Justification::centredLeft, true);
}
} // namespace tuvo::ui
