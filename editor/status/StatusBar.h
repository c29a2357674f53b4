#pragma once

#include "StatusReader.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>

namespace tuvo::ui
{
/*  The status bar under the cards: a dot (filled while the harmony plays or learning is
    armed), the status line, and the Keys, Learn, Maps and Reset buttons. It decides the
    line from the tick's reading (StatusText's statusLineFor), shows notices for 150 ticks
    and "Mapped" for 60 after a chord is learned, and blinks Learn while armed (12 ticks
    lit, 12 dark). The owner answers the buttons. Message thread.
*/
class StatusBar final : public juce::Component
{
public:
    StatusBar();

    std::function<void()> onKeys, onLearn, onMaps, onReset;

    /** One tick: the line, the dot, the outline and Learn's blink. `controllerOverridden`:
        a learned chord takes one of CC 11-14 from its voice. */
    void update (const StatusReading& reading, bool typing, int typingOctave, bool controllerOverridden);

    /** Shows a text in the status line (from the next tick) for 150 ticks (about 5 s). */
    void showNotice (const juce::String& text);
    /** Ticks left of the notice; 0 when none shows. */
    int getNoticeTicksLeft() const noexcept { return noticeTicks; }

    /** Keys lit while the computer keyboard plays notes. */
    void showTyping (bool on);
    /** "Back" on Maps while the mappings panel is open, else "Maps". */
    void showMapsOpen (bool open);

    void paint (juce::Graphics&) override;
    void resized() override;

private:
    juce::Rectangle<int> local (juce::Rectangle<int> inWindow) const { return inWindow - getPosition(); }

    juce::Label statusLabel;
    juce::TextButton learnButton { "Learn" }, mapsButton { "Maps" }, resetButton { "Reset" }, keysButton { "Keys" };

    juce::String noticeText;
    int noticeTicks = 0;
    int mappedTicks = 0;
    int learnBlinkTicks = 0; // ticks since Learn was armed
    bool shownArmed = false, shownHarmony = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusBar)
};
} // namespace tuvo::ui
