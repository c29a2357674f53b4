/*
 * Turns chordwell-render's arguments into RenderOptions and supplies its help text.
 * parseCommandLine walks the arguments once and hands each option's value to a small parser
 * (parseNumber, parseInteger, parseVoices, parseRanged, parseKey). That parser either fills a
 * field or yields a one-line message built by rangeError, and the first such message stops the
 * walk. The file type and the harmony mode depend on other arguments, so they are held aside and
 * settled only after the walk, which lets their options come in any order. Positional arguments
 * are gathered and checked last, and paths are made absolute against the working directory.
 */
#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tuvo::render
{
namespace
{
// Accepts a decimal number only when the whole text is one. Surrounding spaces (" 50"), trailing
// text ("50%"), an overflow that sets errno ("1e999") and infinities or NaNs ("inf", "nan") all
// give nullopt, so the caller reports an error instead of clamping.
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed != text)
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    // Cleared first because strtod sets errno only on a range error and never resets it.
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    if (errno != 0 || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

// Whole base-10 numbers for the int fields. The first character must be a digit or a sign, because
// strtol would otherwise skip leading spaces. "3.5", "7x" and a lone "-" leave unconsumed text and
// fail, and values outside the int32 range are refused, not wrapped.
std::optional<int> parseInteger (const juce::String& text)
{
    const auto utf8 = text.toStdString();
    if (utf8.empty() || ! (std::isdigit ((unsigned char) utf8[0]) || utf8[0] == '-' || utf8[0] == '+'))
        return std::nullopt;

    char* end = nullptr;
    errno = 0;
    const long value = std::strtol (utf8.c_str(), &end, 10);

    if (errno != 0 || end != utf8.c_str() + utf8.size() || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;

    return (int) value;
}

// Gives every option the same message shape, such as: --block must be a whole number from 1 to
// 8192, not "0".
juce::String rangeError (const juce::String& option, const juce::String& value, const juce::String& range)
{
    return option + " must be " + range + ", not \"" + value + "\"";
}

// Fills voices from one to four comma-separated intervals in voice order A to D, so "4,7" gives
// {4, 7}. Any element that is not a whole number in -24..24 fails the whole option; the caller
// then returns without options, so a partly filled list is never handed on.
std::optional<juce::String> parseVoices (const juce::String& value, std::vector<int>& voices)
{
    voices.clear(); // the last --voices wins
    const auto parts = juce::StringArray::fromTokens (value, ",", "");

    if (parts.size() < 1 || parts.size() > 4)
        return rangeError ("--voices", value, "one to four intervals separated by commas");

    for (const auto& part : parts)
    {
        const auto interval = parseInteger (part);
        if (! interval || *interval < -24 || *interval > 24)
            return rangeError ("--voices", value, "whole semitones from -24 to 24");
        voices.push_back (*interval);
    }

    return std::nullopt;
}

// Stores the number as float only when low <= number <= high, both ends inclusive. Otherwise
// target keeps its earlier value and the message states the range.
std::optional<juce::String> parseRanged (const juce::String& option, const juce::String& value,
                                         double low, double high, float& target)
{
    const auto number = parseNumber (value);
    if (! number || *number < low || *number > high)
        return rangeError (option, value, "a number from " + juce::String (low) + " to " + juce::String (high));

    target = (float) *number;
    return std::nullopt;
}

/** A key's name: a letter A-G, then # (sharp) or b (flat) or neither. */
std::optional<int> parseKey (const juce::String& value)
{
    static constexpr int naturals[7] = { 9, 11, 0, 2, 4, 5, 7 }; // A B C D E F G
    if (value.isEmpty() || value.length() > 2)
        return std::nullopt;

    // The letter is case-insensitive ("f#" equals "F#"), but the flat must be a lower-case b, so
    // "BB" is refused while "bb" is B flat.
    const auto letter = juce::CharacterFunctions::toUpperCase (value[0]);
    if (letter < 'A' || letter > 'G')
        return std::nullopt;

    int key = naturals[letter - 'A'];
    if (value.length() == 2)
    {
        if (value[1] != '#' && value[1] != 'b')
            return std::nullopt;
        key += value[1] == '#' ? 1 : -1;
    }
    // An accidental steps one semitone and the sum is wrapped into 0..11: "Bb" is 11 - 1 = 10,
    // "Cb" is 0 - 1 = -1, which becomes 11, and "B#" is 12, which becomes 0.
    return (key + 12) % 12;
}

/** The scales --scale names, in the order of the "SCALE" parameter. */
const juce::StringArray scaleOptionNames { "major", "minor", "harmonic-minor", "dorian",
                                           "mixolydian", "major-pentatonic", "minor-pentatonic" };

// getChildFile resolves a relative path against the working directory and keeps an absolute one as
// given.
juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

// Literal text: its ranges and defaults are not derived from the checks in parseCommandLine or
// from RenderOptions, so they must be kept in step by hand.
juce::String usageText()
{
    return "Usage: chordwell-render IN.wav OUT.wav [options]\n"
           "\n"
           "Runs Chordwell's harmonizer over a recorded track. IN.wav is mixed down to mono (or one\n"
           "of its channels is taken), up to four pitch-shifted voices are added, and the result is\n"
           "written to OUT.wav: mono, at the input's rate and length. OUT.wav may be \"-\" for\n"
           "standard output; a device or a named pipe is written in place.\n"
           "The input may also be FLAC, AIFF, Ogg (Vorbis or Opus), MP3 or another format libsndfile\n"
           "reads; the output is FLAC when its name ends in .flac or --type flac is given.\n"
           "\n"
           "Voices and mix:\n"
           "  --voices LIST     intervals in semitones (-24..24) for voices A, B, C, D in order, such\n"
           "                    as 4,7 (a major triad) or 4,7,-5,12. The listed voices sound, the others\n"
           "                    are muted. Default: all muted, so only the dry sound comes out.\n"
           "  --mix PERCENT     how much harmony, 0..100 (default 50)\n"
           "  --hear-me on|off  on (default): the instrument stays at full level and --mix sets the\n"
           "                    level of the harmony; off: --mix crossfades from the dry sound (0) to\n"
           "                    the harmony alone (100). The harmony is shared among the sounding voices.\n"
           "  --input-gain DB   -24..12 (default 0); --output-gain DB likewise\n"
           "\n"
           "Harmony that follows a key:\n"
           "  --mode intervals|scale\n"
           "                    intervals (default): each voice moves the input by its interval in\n"
           "                    semitones. scale: the input's note is tracked, and each voice sings the\n"
           "                    note of the scale its interval names in steps: 1-2 a second, 3-4 a\n"
           "                    third, 5 a fourth, 6-7 a fifth, 8-9 a sixth, 10-11 a seventh, 12 an\n"
           "                    octave (down for negative intervals). In C major a voice at 4 sings\n"
           "                    E F G A B C D over C D E F G A B. Over a note outside the scale a voice\n"
           "                    sings the scale note closest to its step's size (a third 3-4 semitones\n"
           "                    away: G over D#), an octave the note's own. A vibrato does not move the\n"
           "                    note (its centre is), and in silence each voice keeps its last note.\n"
           "  --key KEY         the key: C, C#, Db, D, ... B (default C)\n"
           "  --scale NAME      major (default), minor, harmonic-minor, dorian, mixolydian,\n"
           "                    major-pentatonic or minor-pentatonic. --key or --scale alone means\n"
           "                    --mode scale.\n"
           "\n"
           "MIDI:\n"
           "  --midi FILE.mid   plays the file's notes and control changes into the harmonizer, each\n"
           "                    at its own sample. CC 11, 12, 13 and 14 (any channel) set the interval\n"
           "                    of voice A, B, C and D: 64 is unison and each step a semitone (76 an\n"
           "                    octave up, 52 an octave down); 40 and below give -24, 88 and above +24.\n"
           "                    A CC moves a voice but never unmutes it: list the voice in --voices\n"
           "                    (--voices 0 lets CC 11 steer voice A from unison).\n"
           "  --mappings FILE   learned chords: a note or CC of --midi recalls its chord (see below)\n"
           "\n"
           "Input and output:\n"
           "  --channel N       use channel N of IN.wav (1 is the first) instead of the mix of all\n"
           "  --bits 16|24|32f  output sample format (default 24; FLAC holds 16 or 24)\n"
           "  --type wav|flac   output file type (default: flac for a name ending in .flac, else wav)\n"
           "  --block N         the largest block the harmonizer is given, 1..8192 (default 128);\n"
           "                    MIDI events land at their own samples whatever it is\n"
           "  --raw-latency     keep the harmonizer's 20 ms latency. By default the output is aligned\n"
           "                    with the input, and the MIDI events are played 20 ms later too, so\n"
           "                    that each change lands with the audio it was written against.\n"
           "  --                ends the options (for file names that start with \"-\")\n"
           "  -h, --help        show this text\n"
           "\n"
           "A mapping file is text: the line \"TUVOMAP v1\", then one line per chord,\n"
           "  KIND CHANNEL NUMBER A B C D MUTE_A MUTE_B MUTE_C MUTE_D\n"
           "where KIND is note or cc, CHANNEL 1..16, NUMBER the note (60 is middle C) or the\n"
           "controller, A to D the intervals in semitones and each MUTE 1 (silent) or 0. The line\n"
           "  note 1 60 4 7 0 0 0 0 1 1\n"
           "makes middle C on channel 1 recall a major triad: A +4, B +7, C and D muted. A\n"
           "learned CC 11-14 recalls its chord instead of moving its voice, on its channel only.\n"
           "The app keeps its learned chords in the same form, in\n"
           "$XDG_CONFIG_HOME/Tuvo/midi_mappings.tuvomap (by default under ~/.config).\n"
           "\n"
           "Messages go to standard error. A run that succeeds prints nothing, except one line\n"
           "when samples were clipped at full scale or mapping lines were skipped.\n"
           "Exit status: 0 done, 2 bad input, option or output.\n";
}

// One left-to-right pass. A --help that comes before any error returns at once with only
// helpRequested set. The first bad argument returns with only error set, so options is present
// only after every check has passed.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine result;
    RenderOptions options;
    std::optional<FileType> fileType; // else from the output's extension
    std::optional<bool> scaleMode;    // else Scale when a key or a scale is given
    bool keyOrScaleGiven = false;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            result.helpRequested = true;
            return result;
        }

        // Everything after "--" is positional, so a file named "-x" can be given as "-- in.wav
        // -x".
        if (argument == "--")
        {
            for (++i; i < arguments.size(); ++i)
                positional.add (arguments[i]);
            break;
        }

        // The only option without a value, so it is handled before the value-taking options and
        // the dash test.
        if (argument == "--raw-latency")
        {
            options.rawLatency = true;
            continue;
        }

        // A lone "-" is a positional argument (standard output as the output path), not an option.
        if (! argument.startsWith ("-") || argument == "-")
        {
            positional.add (argument);
            continue;
        }

        static const juce::StringArray withValue { "--voices", "--mix", "--hear-me", "--input-gain", "--output-gain",
                                                   "--midi", "--mappings", "--block", "--bits", "--channel", "--type",
                                                   "--mode", "--key", "--scale" };
        if (! withValue.contains (argument))
        {
            result.error = "unknown option " + argument + " (see --help)";
            return result;
        }

        // The next argument is taken as the value whatever it looks like, which lets negative
        // values through: "--input-gain -6" sets -6 dB rather than treating -6 as an option.
        if (i + 1 >= arguments.size())
        {
            result.error = argument + " needs a value";
            return result;
        }

        const auto value = arguments[++i];
        std::optional<juce::String> error;

        if (argument == "--voices")
            error = parseVoices (value, options.voices);
        else if (argument == "--channel")
        {
            // Given 1-based and stored 0-based, so "--channel 2" sets channel 1; whether the input
            // has that many channels is not checked here.
            const auto channel = parseInteger (value);
            if (! channel || *channel < 1 || *channel > 65535)
                error = rangeError (argument, value, "a channel number from 1");
            else
                options.channel = *channel - 1;
        }
        else if (argument == "--mix")
            error = parseRanged (argument, value, 0.0, 100.0, options.mixPercent);
        else if (argument == "--input-gain")
            error = parseRanged (argument, value, -24.0, 12.0, options.inputGainDb);
        else if (argument == "--output-gain")
            error = parseRanged (argument, value, -24.0, 12.0, options.outputGainDb);
        else if (argument == "--hear-me")
        {
            // Only the exact lower-case words are accepted; "On" or "yes" is an error.
            if (value == "on" || value == "off")
                options.hearMe = value == "on";
            else
                error = rangeError (argument, value, "on or off");
        }
        else if (argument == "--block")
        {
            const auto block = parseInteger (value);
            if (! block || *block < 1 || *block > 8192)
                error = rangeError (argument, value, "a whole number from 1 to 8192");
            else
                options.blockSize = *block;
        }
        else if (argument == "--mode")
        {
            if (value == "intervals" || value == "scale")
                scaleMode = value == "scale";
            else
                error = rangeError (argument, value, "intervals or scale");
        }
        else if (argument == "--key")
        {
            // keyOrScaleGiven is set whether or not the value parses; a refused value returns at
            // the error check before the flag is used.
            if (const auto key = parseKey (value))
                options.key = *key;
            else
                error = rangeError (argument, value, "a key from C to B, such as C, F#, Bb");
            keyOrScaleGiven = true;
        }
        else if (argument == "--scale")
        {
            // The scale is stored as its index in scaleOptionNames, so "dorian" becomes 3; the
            // list's order has to match the SCALE parameter's.
            if (scaleOptionNames.contains (value))
                options.scale = scaleOptionNames.indexOf (value);
            else
                error = rangeError (argument, value, scaleOptionNames.joinIntoString (", "));
            keyOrScaleGiven = true;
        }
        else if (argument == "--type")
        {
            if (value == "wav" || value == "flac")
                fileType = value == "wav" ? FileType::wav : FileType::flac;
            else
                error = rangeError (argument, value, "wav or flac");
        }
        else if (argument == "--bits")
        {
            if (value == "16")
                options.format = SampleFormat::int16;
            else if (value == "24")
                options.format = SampleFormat::int24;
            else if (value == "32f")
                options.format = SampleFormat::float32;
            else
                error = rangeError (argument, value, "16, 24 or 32f");
        }
        else if (value.isEmpty())
            error = argument + " needs a file";
        else if (argument == "--midi")
            options.midiFile = fileFromArgument (value);
        else if (argument == "--mappings")
            options.mappingsFile = fileFromArgument (value);

        // Any option's error ends parsing at once, and later arguments are not examined.
        if (error)
        {
            result.error = *error;
            return result;
        }
    }

    // Exactly two non-empty positional arguments are needed. With fewer, the message asks for both
    // files; otherwise it gives the count found, such as "not 3".
    if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
    {
        result.error = positional.size() < 2 ? "expected an input and an output WAV file (see --help)"
                                             : "expected exactly one input and one output file, not " + juce::String (positional.size());
        return result;
    }

    // "-" is allowed for the output but refused for the input here, before fileFromArgument would
    // turn it into a file named "-".
    if (positional[0] == "-")
    {
        result.error = "the input must be a WAV file; standard input cannot be read";
        return result;
    }

    // The input becomes an absolute file, while the output stays as the raw text so that
    // OutputTarget can interpret "-" itself.
    options.input = fileFromArgument (positional[0]);
    options.output = positional[1];
    // Settled only now, so "--type wav" wins wherever it stands; without it the extension is
    // matched ignoring case, so "out.FLAC" gives FLAC.
    options.fileType = fileType.value_or (options.output.endsWithIgnoreCase (".flac") ? FileType::flac : FileType::wav);
    // An explicit --mode wins over the key and scale options: "--key D --mode intervals" stays in
    // interval mode, while "--key D" alone turns scale mode on.
    options.scaleMode = scaleMode.value_or (keyOrScaleGiven);

    // Checked after the loop because --bits and --type, or a .flac name, may come in any order.
    if (options.fileType == FileType::flac && options.format == SampleFormat::float32)
    {
        result.error = "a FLAC file holds 16- or 24-bit samples: choose --bits 16 or 24";
        return result;
    }

    result.options = options;
    return result;
}
} // namespace tuvo::render
