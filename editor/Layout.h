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
inline R versionLabel() { return { 20, 518, 320, 16 }; }
inline R updateButton (int W) { return { W - 236, 514, 134, 22 }; }
/** The switch of the update check, left of the update button. */
inline R updateCheckButton (int W) { return { W - 376, 514, 136, 22 }; }

inline R headerDivider (int W) { return { 20, 72, W - 40, 1 }; }
inline R footerDivider (int W) { return { 20, 508, W - 40, 1 }; }
} // namespace tuvo::ui::layout
