#pragma once

#include "Mapping.h"

#include <juce_core/juce_core.h>

namespace tuvo
{
/** A trigger as the window names it: "Ch 1  C4" for a note, "Ch 16  CC 11" for a control
    change. */
juce::String describeTrigger (const Trigger& trigger);
} // namespace tuvo
