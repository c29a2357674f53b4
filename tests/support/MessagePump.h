#pragma once

#include <juce_events/juce_events.h>

namespace juce
{
// JUCE's own message-loop step (its modal loops are compiled out of this build).
bool dispatchNextMessageOnSystemQueue (bool returnIfNoPendingMessages);
} // namespace juce

namespace tuvo::test
{
/** Delivers every message posted to the message thread so far (async callbacks,
    button clicks). Message thread. */
inline void pumpMessages()
{
    for (int i = 0; i < 1000 && juce::dispatchNextMessageOnSystemQueue (true); ++i)
    {
    }
}
} // namespace tuvo::test
