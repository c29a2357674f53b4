/*
 * Reads the app's command line, names the program it was started as, and builds the --help text.
 * parseLaunchArguments decides what start-up does. startedProgramName reads the raw arguments JUCE
 * keeps and feeds appUsageText, which fills in the config and takes folders from the platform
 * paths.
 */
#include "CommandLine.h"

#include "engine/platform/PlatformPaths.h"

namespace juce
{
// The arguments the program was started with, kept by JUCE's main (juce_core).
extern const char* const* juce_argv;
extern int juce_argc;
} // namespace juce

namespace tuvo
{
LaunchRequest parseLaunchArguments (const juce::StringArray& arguments)
{
    // The first option decides and the rest are never looked at: "--version --help" gives version,
    // "-x --help" an error, and "notes.txt --help" help, since a word without a dash is skipped.
    for (const auto& argument : arguments)
    {
        if (argument == "--help" || argument == "-h")
            return { LaunchRequest::Kind::help, {} };
        if (argument == "--version")
            return { LaunchRequest::Kind::version, {} };
        // Any other word starting with a dash, "-" alone included, is an error that quotes the
        // word as given.
        if (argument.startsWith ("-"))
            return { LaunchRequest::Kind::error, "unknown option " + argument + " (see --help)" };
    }

    // No options, an empty list included, means run with no error text.
    return {};
}

juce::String startedProgramName()
{
    // The count, the array and argv[0] are each checked before anything is read.
    // "/usr/bin/chordwell" gives "chordwell"; a name ending in a slash gives an empty string and
    // falls through to the fixed name.
    if (juce::juce_argc > 0 && juce::juce_argv != nullptr && juce::juce_argv[0] != nullptr)
        if (const auto name = juce::String (juce::CharPointer_UTF8 (juce::juce_argv[0])).fromLastOccurrenceOf ("/", false, false);
            name.isNotEmpty())
            return name;

    // Reached when JUCE kept no arguments or the last path part is empty.
    return "chordwell";
}

juce::String appUsageText (const juce::String& programName)
{
    // The config root is asked for once and used for both the settings and the mapping file paths;
    // the takes folder is asked for inside the text.
    const auto configFolder = platform::userConfigRoot().getFullPathName();

    // The text laid out as it is printed.
    // clang-format off
    return "Usage: " + programName + " [--help | --version]\n"
           "\n"
           "Chordwell is a live pitch harmonizer for one instrument or voice. It adds up to four\n"
           "pitch-shifted voices (A to D, each -24 to +24 semitones) to what comes in on the\n"
           "first audio input, 20 ms behind it, and plays the mix on the output. It opens the\n"
           "default audio device (a running JACK server first, else ALSA) and every MIDI input:\n"
           "the ALSA ones and, on JACK, its own port Chordwell:midi_in (connect any JACK MIDI\n"
           "program or controller to it, e.g. with qjackctl or jack_connect).\n"
           "Only one copy runs per user: starting it again brings its window to the front.\n"
           "\n"
           "Steering the voices over MIDI, on any channel:\n"
           "  CC 11, 12, 13 and 14 set the interval of voice A, B, C and D. Value 64 is unison\n"
           "  and each step is a semitone: 76 is an octave up, 52 an octave down; 40 and below\n"
           "  give -24, 88 and above +24. A CC moves a voice but does not unmute it.\n"
           "  A learned note or CC recalls its chord (intervals and mutes of all four voices);\n"
           "  learned chords live in the mapping file below, shared with the plug-ins.\n"
           "\n"
           "Scale mode (the INTERVALS/SCALE switch, with a key and a scale): your note is\n"
           "tracked and each voice sings the note of the scale its interval names in steps\n"
           "(1-2 a second, 3-4 a third, 5 a fourth, 6-7 a fifth, 8-9 a sixth, 10-11 a seventh,\n"
           "12 an octave), so the harmony stays in key: in C major a voice at 4 sings\n"
           "E F G A B C D over C D E F G A B. Over a note outside the scale a voice sings the\n"
           "scale note closest to its step's size (a third 3-4 semitones away: G over D#).\n"
           "A vibrato does not move the harmony (its centre is the note); in silence each\n"
           "voice keeps its last note.\n"
           "\n"
           "The mix: with \"Hear My Instrument\" on, your instrument stays at full level and\n"
           "Dry/Wet sets how loud the harmony is; with it off, Dry/Wet crossfades from the dry\n"
           "sound (0) to the harmony alone (100). The harmony is shared among the unmuted voices.\n"
           "The app starts at Dry/Wet 50 with it on; the plug-ins start at 0 with it off.\n"
           "\n"
           "Files:\n"
           "  " + configFolder + "/Chordwell/Chordwell.settings   devices, window, last state\n"
           "  " + configFolder + "/Tuvo/midi_mappings.tuvomap   learned chords\n"
           "  " + platform::takesFolder().getFullPathName() + "   recorded takes\n"
           "\n"
           "  -h, --help   show this text and exit\n"
           "  --version    show the version and exit\n";
    // clang-format on
}
} // namespace tuvo
