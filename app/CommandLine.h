#pragma once

#include <juce_core/juce_core.h>

namespace tuvo
{
/** What the app's command line asks for. */
struct LaunchRequest
{
    enum class Kind
    {
        run,
        help,
        version,
        error
    };

    Kind kind = Kind::run;
    juce::String error; // for Kind::error: one line naming the problem
};

/** Reads the arguments (without the program name): --help or -h, --version, nothing
    else. Arguments that are not options are ignored, as the app opens no files. */
LaunchRequest parseLaunchArguments (const juce::StringArray& arguments);

/** The text --help prints: what the app does, how MIDI steers it, where its files are.
    `programName`: the name the app was started by ("chordwell" when installed). */
juce::String appUsageText (const juce::String& programName);

/** The file name the app was started by, or "chordwell" when it cannot be told. */
juce::String startedProgramName();
} // namespace tuvo
