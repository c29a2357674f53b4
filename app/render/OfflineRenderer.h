#pragma once

#include "RenderOptions.h"

namespace tuvo::render
{
/** Runs the real processor offline, in blocks, over the input WAV and writes the
    output WAV: mono, at the input's rate and, unless rawLatency is set, aligned with
    the input (the latency trimmed at the start, the tail flushed at the end).
    Never reads the user's shared mapping file or settings, and never touches the
    input. Returns an empty string on success, otherwise a one-line error. */
juce::String renderFile (const RenderOptions& options);
} // namespace tuvo::render
