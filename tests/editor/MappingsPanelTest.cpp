/*
 * Drives the mappings panel through a real editor. Mappings are loaded into the processor's learn
 * engine from mapping-file text; the editor picks them up on a tick, and the Maps button opens the
 * panel. Tests then read the panel's rows, buttons and layout, and paint it into images to look
 * for the amber marking. Deleting and closing happen after the click returns, so the tests pump
 * the message loop before checking what went away.
 */
#include "EditorFixture.h"

#include "editor/panels/MappingText.h"
#include "editor/theme/Theme.h"
#include "engine/learn/TriggerNames.h"

#include <gtest/gtest.h>

namespace
{
using A = tuvo::test::EditorControls;
using tuvo::test::EditorFixture;
namespace colour = tuvo::theme::colour;

/** An editor whose learn engine holds the mappings of a mapping-file text, with the
    mappings panel open. */
struct OpenPanel
{
    // Prepends the version header the parser expects, so each test passes only mapping lines.
    // After the trigger, the fields give intervals A to D and then mutes A to D: "note 1 60 4 7 0
    // -12 0 0 1 0" reads as A +4, B +7, C muted, D -12.
    explicit OpenPanel (const char* mappingLines)
    {
        f.processor().getLearnEngine().deserialize (std::string ("TUVOMAP v1\n") + mappingLines);
        f.tick(); // the editor has seen this list
        // Opening the panel is the last step, so the panel is built from the list the editor saw
        // on the tick.
        A::mapsButton (f.ed()).onClick();
    }

    A::MappingsPanel& panel() { return *A::mappings (f.ed()); }
    std::vector<A::MappingsPanel::Row*> rows() { return A::rows (panel()); }

    /** The panel (or a row) as drawn. */
    static juce::Image draw (juce::Component& component)
    {
        juce::Image image (juce::Image::ARGB, component.getWidth(), component.getHeight(), true);
        juce::Graphics g (image);
        component.paintEntireComponent (g, false);
        return image;
    }

    /** Whether a colour is drawn anywhere in an area of a picture. */
    static bool shows (const juce::Image& image, juce::Rectangle<int> area, juce::Colour wanted)
    {
        // Scans row by row and stops at the first match.
        for (int y = area.getY(); y < area.getBottom(); ++y)
            for (int x = area.getX(); x < area.getRight(); ++x)
                if (image.getPixelAt (x, y).withAlpha ((juce::uint8) 255) == wanted)
                    return true;
        return false;
    }

    EditorFixture f;
};

TEST (MappingsPanel, RowsShowEachMappingInListOrder)
{
    OpenPanel open ("note 1 60 4 7 0 -12 0 0 1 0\n"
                    "cc 16 14 0 3 -5 12 0 0 1 0\n"
                    "note 1 61 0 0 0 0 1 1 1 1\n"
                    "note 2 0 24 -24 0 0 0 0 1 1\n");
    auto& panel = open.panel();
    // The panel's bounds inside the editor are fixed.
    EXPECT_EQ (panel.getBounds(), juce::Rectangle<int> (20, 148, 680, 240));

    const struct
    {
        const char* trigger;
        const char* chord;
    } expected[] = { { "Ch 1  C4", "A: +4    B: +7    C: mute    D: -12" },
                     { "Ch 16  CC 14", "A: 0    B: +3    C: mute    D: +12" },
                     { "Ch 1  C#4", "A: mute    B: mute    C: mute    D: mute" },
                     { "Ch 2  C-1", "A: +24    B: -24    C: mute    D: mute" } };

    const auto rows = open.rows();
    ASSERT_EQ (rows.size(), std::size (expected));
    // The card is 6 narrower than the viewport; with only four rows there is no vertical scroll
    // bar to take width away.
    const int cardWidth = A::viewport (panel).getWidth() - 6; // four rows: no scroll bar
    for (size_t i = 0; i < rows.size(); ++i)
    {
        const auto& mapping = A::mapping (*rows[i]);
        EXPECT_EQ (tuvo::describeTrigger (mapping.trigger), expected[i].trigger) << i;
        EXPECT_EQ (tuvo::ui::snapshotText (mapping.snapshot), expected[i].chord) << i;
        // Rows stack 36 pixels apart in list order, starting at 0.
        EXPECT_EQ (A::list (panel).getLocalArea (rows[i], rows[i]->getLocalBounds()).getY(), 36 * (int) i) << i;
        EXPECT_EQ (rows[i]->cardWidth(), cardWidth) << i;

        auto& remove = A::deleteButton (*rows[i]);
        EXPECT_EQ (remove.getButtonText(), "X");
        EXPECT_EQ (remove.getTooltip(), "Delete this mapping");
        EXPECT_EQ (tuvo::TuvoLookAndFeel::styleOf (remove), tuvo::ButtonStyle::warning);
        // The delete button sits at the card's right end, inset so that it ends 6 pixels short.
        EXPECT_EQ (remove.getBounds(), juce::Rectangle<int> (cardWidth - 32, 5, 26, 22));
    }

    EXPECT_EQ (A::closeButton (panel).getBounds(), juce::Rectangle<int> (598, 12, 64, 24));
    EXPECT_EQ (A::resetButton (panel).getBounds(), juce::Rectangle<int> (410, 12, 180, 24));
    EXPECT_EQ (A::resetButton (panel).getButtonText(), "Delete all");
    EXPECT_EQ (tuvo::TuvoLookAndFeel::styleOf (A::resetButton (panel)), tuvo::ButtonStyle::warning);
    EXPECT_EQ (A::viewport (panel).getViewedComponent()->getHeight(), 4 * 36);

    // A CC 14 mapping: its row has the amber bar, the panel the amber help line.
    EXPECT_TRUE (A::anyOverride (panel));
    const auto picture = OpenPanel::draw (panel);
    // The help line band runs from y 34 to y 48, above the list.
    EXPECT_TRUE (OpenPanel::shows (picture, { 18, 34, 600, 14 }, colour::amber));
    // Only row 1 (CC 14) has the 4-pixel amber bar at its left edge; the note row beside it has
    // none.
    EXPECT_TRUE (OpenPanel::shows (OpenPanel::draw (*rows[1]), { 0, 8, 4, 16 }, colour::amber));
    EXPECT_FALSE (OpenPanel::shows (OpenPanel::draw (*rows[0]), { 0, 8, 4, 16 }, colour::amber));
}

TEST (MappingsPanel, OnlyControllers11To14AreMarked)
{
    const struct
    {
        const char* line;
        bool marked;
    } cases[] = { { "cc 5 11 4 0 0 0 0 1 1 1\n", true }, { "cc 1 14 4 0 0 0 0 1 1 1\n", true }, { "cc 1 15 4 0 0 0 0 1 1 1\n", false }, { "cc 1 10 4 0 0 0 0 1 1 1\n", false }, { "note 1 12 4 0 0 0 0 1 1 1\n", false } };

    for (const auto& c : cases)
    {
        // A fresh editor per case, so no marking carries over from the case before.
        OpenPanel open (c.line);
        EXPECT_EQ (A::anyOverride (open.panel()), c.marked) << c.line;
        EXPECT_EQ (OpenPanel::shows (OpenPanel::draw (open.panel()), { 18, 34, 600, 14 }, colour::amber), c.marked) << c.line;
        EXPECT_EQ (OpenPanel::shows (OpenPanel::draw (*open.rows()[0]), { 0, 8, 4, 16 }, colour::amber), c.marked) << c.line;
    }
}

TEST (MappingsPanel, DeleteRemovesTheFirstMatchWritesTheFileAndRefreshesAfterTheClick)
{
    OpenPanel open ("cc 1 11 4 0 0 0 0 1 1 1\n"
                    "note 1 60 7 0 0 0 0 1 1 1\n");
    auto& learn = open.f.processor().getLearnEngine();

    // Both mappings could match the clicked row; the CC 11 one, listed first, is removed and the
    // note 60 one stays.
    A::deleteButton (*open.rows()[0]).onClick();
    ASSERT_EQ (learn.getMappings().size(), 1u);
    EXPECT_EQ (learn.getMappings()[0].trigger.number, 60);
    EXPECT_EQ (open.f.mappingFile().loadFileAsString(), "TUVOMAP v1\nnote 1 60 7 0 0 0 0 1 1 1\n");
    // The engine and the file change at once, but the row is rebuilt only after the click handler
    // returns.
    EXPECT_EQ (open.rows().size(), 2u) << "the clicked row stays until its click is over";

    // Lets the deferred refresh run; afterwards only one row and no CC 11 to 14 mapping remain.
    tuvo::test::pumpMessages();
    ASSERT_EQ (open.rows().size(), 1u);
    EXPECT_FALSE (A::anyOverride (open.panel())) << "the last CC 11-14 mapping went";
    EXPECT_FALSE (OpenPanel::shows (OpenPanel::draw (open.panel()), { 18, 34, 600, 14 }, colour::amber));

    // A mapping already gone (another instance, a reset) removes nothing.
    const auto row = open.rows()[0];
    // The row was made while its mapping existed; clearing the engine makes its delete find no
    // match.
    learn.clearAll();
    A::deleteButton (*row).onClick();
    tuvo::test::pumpMessages();
    EXPECT_TRUE (open.rows().empty());
}

TEST (MappingsPanel, DeleteAllAsksThenEmptiesTheListDisarmsAndWritesTheFile)
{
    OpenPanel open ("note 1 60 4 7 0 0 0 0 1 1\n"
                    "note 1 62 3 7 0 0 0 0 1 1\n");
    auto& learn = open.f.processor().getLearnEngine();
    learn.setArmed (true);

    A::resetButton (open.panel()).onClick();
    // The first click only asks, and both mappings stay until the prompt's button is pressed.
    ASSERT_NE (A::confirmPrompt (open.f.ed()), nullptr);
    EXPECT_EQ (A::confirmPrompt (open.f.ed())->getQuestion(), "Delete all 2 learned chords?");
    EXPECT_EQ (learn.getMappings().size(), 2u);
    A::confirmPrompt (open.f.ed())->getConfirmButton().onClick();
    EXPECT_TRUE (learn.getMappings().empty());
    EXPECT_FALSE (learn.isArmed());
    // Confirming also rewrites the file, leaving only the header line.
    EXPECT_EQ (open.f.mappingFile().loadFileAsString(), "TUVOMAP v1\n");
    EXPECT_TRUE (open.rows().empty());
    EXPECT_EQ (A::listedCount (open.panel()), 0);

    // The empty text, in the muted colour, where the rows were.
    EXPECT_TRUE (OpenPanel::shows (OpenPanel::draw (open.panel()), { 18, 50, 640, 44 }, colour::textMuted));
}

TEST (MappingsPanel, TwentyRowsScrollVerticallyAndNarrowPanelsKeepRowsReadable)
{
    std::string lines;
    // Notes 40 to 59 give 20 distinct mappings.
    for (int note = 40; note < 60; ++note)
        lines += "note 1 " + std::to_string (note) + " 4 7 0 0 0 0 1 1\n";
    OpenPanel open (lines.c_str());
    auto& viewport = A::viewport (open.panel());

    EXPECT_EQ (A::listedCount (open.panel()), 20);
    // Row components are made only for the rows in view, so at most 8 exist however long the list
    // is.
    EXPECT_LE (open.rows().size(), 8u) << "only the rows in view (and one or two more) are made";
    // 20 rows at 36 each make a 720-pixel list, taller than the viewport, so the vertical bar
    // shows.
    EXPECT_EQ (viewport.getViewedComponent()->getHeight(), 720);
    EXPECT_TRUE (viewport.getVerticalScrollBar().isVisible());
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
    EXPECT_EQ (viewport.getScrollBarThickness(), 8);

    // Scrolled to the end, the last row is there to delete.
    A::list (open.panel()).scrollToEnsureRowIsOnscreen (19);
    const auto rows = open.rows();
    ASSERT_FALSE (rows.empty());
    // Scrolling to index 19 brings the note 59 row into being.
    EXPECT_EQ (A::mapping (*rows.back()).trigger.number, 59);

    // Cards keep a width of at least 100 in this narrow panel, and there is still no horizontal
    // scroll bar.
    open.panel().setSize (100, 240); // a list 72 wide
    for (auto* row : open.rows())
        EXPECT_GE (row->cardWidth(), 100);
    EXPECT_FALSE (viewport.getHorizontalScrollBar().isVisible());
}

TEST (MappingsPanel, ALongListOpensWithRowsForWhatIsInViewOnly)
{
    // Forty thousand mappings: the file may hold that many (duplicates and all).
    std::string text = "TUVOMAP v1\n";
    for (int i = 0; i < 40000; ++i)
        text += "note " + std::to_string (1 + (i / 128) % 16) + " " + std::to_string (i % 128) + " 4 7 0 0 0 0 1 1\n";

    EditorFixture f;
    f.processor().getLearnEngine().deserialize (text);
    A::mapsButton (f.ed()).onClick();
    auto& panel = *A::mappings (f.ed());

    EXPECT_EQ (A::listedCount (panel), 40000);
    EXPECT_LE (A::rows (panel).size(), 8u);
    // The list height is 40000 × 36 = 1,440,000 even though only a handful of rows exist.
    EXPECT_EQ (A::viewport (panel).getViewedComponent()->getHeight(), 40000 * 36);

    A::list (panel).scrollToEnsureRowIsOnscreen (39999);
    EXPECT_LE (A::rows (panel).size(), 8u);
    // Deleting the last row after a deep scroll still removes exactly one mapping.
    A::deleteButton (*A::rows (panel).back()).onClick();
    tuvo::test::pumpMessages();
    EXPECT_EQ (A::listedCount (panel), 39999);
}

TEST (MappingsPanel, CloseAndMapsToggleTheDeferredClose)
{
    OpenPanel open ("");
    auto& maps = A::mapsButton (open.f.ed());
    EXPECT_EQ (maps.getButtonText(), "Back");

    A::closeButton (open.panel()).onClick();
    // Close is deferred, since deleting the panel inside its own button's click is not possible.
    EXPECT_NE (A::mappings (open.f.ed()), nullptr) << "its own Close cannot delete it inside the click";
    tuvo::test::pumpMessages();
    EXPECT_EQ (A::mappings (open.f.ed()), nullptr);
    EXPECT_EQ (maps.getButtonText(), "Maps");

    // While the panel is closed, Maps opens it again and its text turns back to "Back".
    maps.onClick();
    EXPECT_EQ (maps.getButtonText(), "Back");
    EXPECT_NE (A::mappings (open.f.ed()), nullptr);

    // A mapping learned from MIDI while the panel is open shows at the next tick.
    auto& learn = open.f.processor().getLearnEngine();
    learn.setArmed (true);
    open.f.harness.sendMidi ({ juce::MidiMessage::noteOn (1, 64, (juce::uint8) 90) });
    // A mapping learned from MIDI does not appear until the editor's next tick.
    EXPECT_TRUE (open.rows().empty());
    open.f.tick();
    EXPECT_EQ (open.rows().size(), 1u);
}
} // namespace
