#pragma once

#include "editor/Layout.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <utility>

namespace tuvo::ui
{
/*  One of the window's overlay panels (Maps, the setup guide, Audio & MIDI): made when
    it opens and laid over the cards (layout::panel), destroyed once the event that
    closes it is over, since the panel's own button may be what closes it (and not at
    all when the window went first). Message thread.
*/
template <typename Panel>
class Overlay final
{
public:
    explicit Overlay (juce::Component& windowToCover) : window (windowToCover) {}

    /** Makes the panel from the arguments and shows it over the cards. */
    template <typename... Args>
    Panel& open (Args&&... args)
    {
        auto made = std::make_unique<Panel> (std::forward<Args> (args)...);
        auto& opened = *made;
        panel = std::move (made);
        window.addAndMakeVisible (opened);
        layOut();
        return opened;
    }

    /** Destroys the panel once the current event is over, then calls `afterwards`. */
    void closeAfterThisEvent (std::function<void()> afterwards)
    {
        juce::MessageManager::callAsync ([this, safeWindow = juce::Component::SafePointer<juce::Component> (&window),
                                          afterwards = std::move (afterwards)] {
            if (safeWindow == nullptr)
                return;
            panel.reset();
            if (afterwards)
                afterwards();
        });
    }

    /** Destroys the panel at once (the window is going). */
    void closeNow() { panel.reset(); }

    /** Gives the panel its place after the window was laid out. */
    void layOut()
    {
        if (panel != nullptr)
            panel->setBounds (layout::panel (window.getWidth()));
    }

    bool isOpen() const noexcept { return panel != nullptr; }
    Panel* get() const noexcept { return static_cast<Panel*> (panel.get()); }
    Panel* operator->() const noexcept { return get(); }

private:
    juce::Component& window;
    // Held as a component, so that a window may hold the overlay of a panel it only
    // declares (the panel's type is needed where it is opened, not where it is held).
    std::unique_ptr<juce::Component> panel;

    JUCE_DECLARE_NON_COPYABLE (Overlay)
};
} // namespace tuvo::ui
