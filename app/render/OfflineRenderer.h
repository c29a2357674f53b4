#pragma once

#include "RenderOptions.h"

namespace tuvo::render
{
/** How a run ended. */
struct RenderResult
{
    juce::String error;      // one line naming why nothing was written, or empty
    juce::StringArray notes; // lines for the user after a run that succeeded (clipping, skipped lines)
};

/** Runs the harmony engine offline over the input, as the plug-in runs it,, streaming it block by block, and
    writes the output WAV: mono, at the input's rate and length and, unless rawLatency is
    set, aligned with the input (MIDI events delayed by the latency likewise). Never reads
    the user's shared mapping file or settings, and never touches the input. */
RenderResult renderFile (const RenderOptions& options);
} // namespace tuvo::render
