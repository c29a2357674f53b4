#pragma once

#include <juce_graphics/juce_graphics.h>

/*  Every rectangle of the editor, as functions of its width W (x, y, width, height in
    pixels). The editor is 720 by 546 and not resizable, so the cards start at
    x = 20, 193, 366 and 539.
*/
namespace tuvo::ui::layout
{
using R = juce::Rectangle<int>;

inline constexpr int editorWidth = 720;
inline constexpr int editorHeight = 546;

/** Card width: (W - 76) / 4, 161 at the fixed size. */
constexpr int cardWidth (int W) { return (W - 76) / 4; }
/** Left edge of card i (0 for A .. 3 for D). */
constexpr int cardX (int W, int i) { return 20 + i * (cardWidth (W) + 12); }
/** Status chip width: three chips beside the "Audio & MIDI" (or "Setup") button. */
constexpr int chipWidth (int W, bool standalone) { return (W - (standalone ? 174 : 142)) / 3; }

inline R chip (int W, bool standalone, int index)
{
    const int cw = chipWidth (W, standalone);
    return { 20 + index * (cw + 10), 84, cw, 50 };
}

inline R brandLabel() { return { 77, 8, 320, 14 }; }
inline R titleLabel() { return { 76, 21, 320, 26 }; }
inline R subtitleLabel() { return { 77, 47, 340, 16 }; }
inline R logoSquare() { return { 20, 14, 44, 44 }; }
inline R setupGuidesButton (int W) { return { W - 138, 24, 118, 26 }; }
inline R recButton (int W) { return { setupGuidesButton (W).getX() - 106, 24, 96, 26 }; }
inline R setupButton (int W, bool standalone)
{
    return standalone ? R { W - 124, 84, 104, 50 } : R { W - 92, 84, 72, 50 };
}

inline R cardName (int W, int i) { return { cardX (W, i) + 30, 158, cardWidth (W) - 40, 18 }; }
inline R cardKnob (int W, int i) { return { cardX (W, i) + (cardWidth (W) - 92) / 2 - 6, 184, 92, 92 }; }
inline R cardMeter (int W, int i) { return { cardKnob (W, i).getRight() + 10, 200, 6, 60 }; }
inline R cardInterval (int W, int i) { return { cardX (W, i) + 4, 280, cardWidth (W) - 8, 34 }; }
inline R cardIntervalName (int W, int i) { return { cardX (W, i) + 4, 314, cardWidth (W) - 8, 14 }; }
inline R cardMute (int W, int i) { return { cardX (W, i) + (cardWidth (W) - 72) / 2, 336, 72, 24 }; }
/** The card's resting background. */
inline R cardBackground (int W, int i) { return { cardX (W, i), 148, cardWidth (W), 236 }; }
/** The card's flashing background, 2 pixels larger on every side. */
inline R cardFlashBackground (int W, int i) { return { cardX (W, i) - 2, 146, juce::jmax (cardWidth (W) + 4, 0), 240 }; }
/** What to repaint for a card: the card with 4 pixels of margin. */
inline R cardArea (int W, int i) { return { 16 + i * (cardWidth (W) + 12), 144, cardWidth (W) + 8, 244 }; }

inline R resetButton (int W) { return { W - 84, 401, 58, 26 }; }
inline R mapsButton (int W) { return { W - 142, 401, 52, 26 }; }
inline R learnButton (int W) { return { W - 216, 401, 68, 26 }; }
inline R keysButton (int W) { return { W - 278, 401, 56, 26 }; }
inline R statusLabel (int W) { return { 50, 396, W - 336, 36 }; }
inline R statusBar (int W) { return { 20, 396, W - 40, 36 }; }
/** Every overlay panel: over the cards, ending above the status bar so that its buttons
    and the status line stay in sight and in reach. */
inline R panel (int W) { return { 20, 148, W - 40, 240 }; }

inline R inputMeter() { return { 20, 450, 6, 50 }; }
inline R outputMeter (int W) { return { W - 26, 450, 6, 50 }; }
inline R inputGainLabel() { return { 32, 448, 48, 14 }; }
inline R inputGainSlider() { return { 32, 462, 48, 40 }; }
inline R outputGainLabel (int W) { return { W - 80, 448, 48, 14 }; }
inline R outputGainSlider (int W) { return { W - 80, 462, 48, 40 }; }
inline R dryWetLabel() { return { 98, 450, 140, 18 }; }
inline R hearMeButton (int W) { return { W - 184, 448, 90, 20 }; }
inline R dryWetSlider (int W) { return { 94, 470, W - 188, 30 }; }
/** The harmony mode, key and scale, in the mix row between the slider's label and
    "Hear me". */
inline R harmonyModeButton (int W) { return { hearMeButton (W).getX() - 290, 448, 88, 20 }; }
inline R keyBox (int W) { return { harmonyModeButton (W).getRight() + 6, 448, 56, 20 }; }
inline R scaleBox (int W) { return { keyBox (W).getRight() + 6, 448, 124, 20 }; }
inline R harmonyMode (int W) { return harmonyModeButton (W).getUnion (scaleBox (W)); }
inline R versionLabel() { return { 20, 518, 320, 16 }; }
inline R updateButton (int W) { return { W - 236, 514, 134, 22 }; }
/** The switch of the update check, left of the update button. */
inline R updateCheckButton (int W) { return { W - 376, 514, 136, 22 }; }

inline R headerDivider (int W) { return { 20, 72, W - 40, 1 }; }
inline R footerDivider (int W) { return { 20, 508, W - 40, 1 }; }

//==============================================================================
// The window's parts, each a component (header, mix row and footer span the width, so
// their controls keep the window's x).
inline R header (int W) { return { 0, 0, W, 73 }; }
inline R mixRow (int W) { return { 0, 448, W, 56 }; }
inline R footer (int W) { return { 0, 508, W, 38 }; }

/** Inside a status chip (in its own coordinates): the title, the value and the marker. */
namespace chipPart
{
inline constexpr float cornerRadius = 6.0f;
inline constexpr float markerX = 16.0f;
inline constexpr float pulseDot = 12.0f, activeDot = 8.0f, hollowDot = 7.0f, hollowLine = 1.5f;
inline R title (int w) { return { 30, 8, w - 40, 14 }; }
inline R value (int w) { return { 30, 24, w - 40, 16 }; }
} // namespace chipPart

/** Inside a voice card's background (relative to its top left). */
namespace cardPart
{
inline constexpr float cornerRadius = 12.0f;
inline constexpr float badgeCornerRadius = 6.0f;
inline R badge() { return { 10, 10, 18, 18 }; }
} // namespace cardPart

/** Inside the status bar (in its own coordinates). */
namespace statusBarPart
{
inline constexpr float cornerRadius = 6.0f;
inline constexpr float hollowLine = 1.5f;
inline R dot() { return { 12, 14, 8, 8 }; }
} // namespace statusBarPart

//==============================================================================
// Inside the overlay panels, in each panel's own coordinates (w by h: its size).

/** What every panel has: its frame and its heading. */
namespace panelPart
{
inline constexpr float cornerRadius = 12.0f;
/** The boxes and cards inside a panel. */
inline constexpr float boxCornerRadius = 6.0f;
inline R title() { return { 16, 12, 300, 22 }; }
inline R headingLine (int width) { return { 16, 34, width, 14 }; }
} // namespace panelPart

/** The mappings panel (Maps) and its rows. */
namespace mappingsPart
{
inline R close (int w) { return { w - 82, 12, 64, 24 }; }
inline R deleteAll (int w) { return { close (w).getX() - 188, 12, 180, 24 }; }
inline R list (int w, int h) { return { 14, 54, w - 28, h - 66 }; }
inline R title() { return { 18, 12, 260, 22 }; }
inline R emptyText (int w) { return { 18, 50, w - 36, 44 }; }
inline R overrideNote (int w) { return { 18, 34, w - 36, 14 }; }
inline constexpr int scrollBarThickness = 8;
inline constexpr int minimumRowWidth = 106; // a card of 100 at the least
/** Rows are 32 high, 36 apart; each row's card leaves 6 before the scroll bar. */
inline constexpr int rowHeight = 32, rowPitch = 36, rowGap = 6;
inline R rowDelete (int cardWidth) { return { cardWidth - 32, (rowHeight - 22) / 2, 26, 22 }; }
inline R rowTrigger() { return { 14, 0, 110, rowHeight }; }
inline R rowChord (int cardWidth) { return { 130, 0, cardWidth - 172, rowHeight }; }
/** The amber bar of a row whose trigger overrides one of CC 11-14. */
inline juce::Rectangle<float> rowOverrideBar() { return { 0.0f, 6.0f, 4.0f, (float) (rowHeight - 12) }; }
inline constexpr float rowOverrideBarRadius = 2.0f;
} // namespace mappingsPart

/** The standalone app's audio and MIDI panel. */
namespace audioMidiPart
{
inline R done (int w) { return { w - 96, 14, 80, 28 }; }
/** The settings rows, top to bottom: a label and a box each. */
inline constexpr int firstRowY = 56, rowPitch = 34, rowHeight = 28;
inline R rowLabel (int y) { return { 16, y, 92, rowHeight }; }
inline R rowBox (int w, int y) { return { 108, y, w - 376, rowHeight }; }
/** The heading line's width for a warning, and for the usual line. */
inline constexpr int warningLineWidth = 400, headingLineWidth = 340;
/** The MIDI box on the right, its title, its list of switches and its empty text. */
inline R midiBox (int w, int h) { return { w - 236, 56, 220, h - 72 }; }
inline R midiTitle (int w) { return { w - 224, 64, 196, 14 }; }
inline constexpr int toggleWidth = 204, toggleHeight = 24, togglePitch = 26, scrollBarThickness = 8, scrollBarGap = 2;
inline R midiList (int w, int h) { return { w - 228, 84, toggleWidth, juce::jmax (0, h - 84 - 22) }; }
inline R noMidiText (int w) { return { w - 224, 86, 196, 32 }; }
} // namespace audioMidiPart

/** The hosted plug-in's setup guide. */
namespace onboardingPart
{
inline R ableton (int w) { return { w - 444, 12, 98, 26 }; }
inline R logic (int w) { return { ableton (w).getRight() + 6, 12, 98, 26 }; }
inline R host (int w) { return { w - 444, 12, 202, 26 }; }
inline R guides (int w) { return { w - 226, 12, 122, 26 }; }
inline R done (int w) { return { w - 96, 12, 80, 26 }; }
inline constexpr int headingLineWidth = 300;
/** The steps: from y 64, each a numbered square and its text, 10 apart. */
inline constexpr int firstStepTop = 64, stepSquare = 20, stepTextOffset = 2, stepGap = 10;
inline constexpr int stepX = 16, stepTextX = 46;
inline constexpr int stepTextWidth (int w) { return w - 288; }
/** The live check on the right: its box, title and rows of a dot, a label and a value. */
inline R liveCheck (int w, int h) { return { w - 226, 58, 210, h - 74 }; }
inline R liveCheckTitle (int w) { return { w - 214, 66, 186, 14 }; }
inline constexpr int firstCheckRowTop = 86, checkRowPitch = 44;
inline R checkDot (int w, int top) { return { w - 210, top + 5, 8, 8 }; }
inline R checkLabel (int w, int top) { return { w - 194, top, 170, 16 }; }
inline R checkValue (int w, int top) { return { w - 194, top + 17, 166, 26 }; }
} // namespace onboardingPart

/** The prompt that asks before deleting every learned chord: a card in the window's middle. */
namespace promptPart
{
inline constexpr int cardWidth = 360, cardHeight = 142, margin = 24;
inline constexpr int buttonWidth = 96, buttonHeight = 28, buttonGap = 8;
inline constexpr int questionTop = 20, questionHeight = 22, detailTop = 48;
} // namespace promptPart
} // namespace tuvo::ui::layout
