#include "RenderOptions.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace tuvo::render
{
namespace
{
std::optional<double> parseNumber (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed != text)
        return std::nullopt;

    const auto utf8 = trimmed.toStdString();
    char* end = nullptr;
    errno = 0;
    const double value = std::strtod (utf8.c_str(), &end);

    if (errno != 0 || end != utf8.c_str() + utf8.size() || ! std::isfinite (value))
        return std::nullopt;

    return value;
}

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

juce::String rangeError (const juce::String& option, const juce::String& value, const juce::String& range)
{
    return option + " must be " + range + ", not \"" + value + "\"";
}

std::optional<juce::String> parseVoices (const juce::String& value, std::vector<int>& voices)
{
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

std::optional<juce::String> parseRanged (const juce::String& option, const juce::String& value,
                                         double low, double high, float& target)
{
    const auto number = parseNumber (value);
    if (! number || *number < low || *number > high)
        return rangeError (option, value, "a number from " + juce::String (low) + " to " + juce::String (high));

    target = (float) *number;
    return std::nullopt;
}

juce::File fileFromArgument (const juce::String& path)
{
    return juce::File::getCurrentWorkingDirectory().getChildFile (path);
}
} // namespace

juce::String usageText()
{
    return "chordwell-render IN.wav OUT.wav [options]\n"
           "  --voices LIST        one to four intervals for voices A, B, C, D in order, e.g. 4,7,-5,12;\n"
           "                       the listed voices are unmuted, the others muted (default: all muted)\n"
           "  --mix PERCENT        \"DRYWET\", 0..100 (default 50)\n"
           "  --hear-me on|off     \"HEAR_ME\" (default on)\n"
           "  --input-gain DB      \"INPUT_GAIN\", -24..12 (default 0); --output-gain DB likewise\n"
           "  --midi FILE.mid      feed the file's note and CC events at their sample positions\n"
           "  --mappings FILE      start from this mapping file (its text form) instead of an empty list\n"
           "  --block N            block size, 1..8192 (default 128)\n"
           "  --raw-latency        keep the 20 ms latency instead of aligning the output with the input\n"
           "  --bits 16|24|32f     output sample format (default 24)\n";
}

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments)
{
    ParsedCommandLine result;
    RenderOptions options;
    juce::StringArray positional;

    for (int i = 0; i < arguments.size(); ++i)
    {
        const auto& argument = arguments[i];

        if (argument == "--help" || argument == "-h")
        {
            result.helpRequested = true;
            return result;
        }

        if (argument == "--raw-latency")
        {
            options.rawLatency = true;
            continue;
        }

        if (! argument.startsWith ("--") || argument == "--")
        {
            positional.add (argument);
            continue;
        }

        static const juce::StringArray withValue { "--voices", "--mix", "--hear-me", "--input-gain", "--output-gain",
                                                   "--midi", "--mappings", "--block", "--bits" };
        if (! withValue.contains (argument))
        {
            result.error = "unknown option " + argument + " (see --help)";
            return result;
        }

        if (i + 1 >= arguments.size())
        {
            result.error = argument + " needs a value";
            return result;
        }

        const auto value = arguments[++i];
        std::optional<juce::String> error;

        if (argument == "--voices")
            error = parseVoices (value, options.voices);
        else if (argument == "--mix")
            error = parseRanged (argument, value, 0.0, 100.0, options.mixPercent);
        else if (argument == "--input-gain")
            error = parseRanged (argument, value, -24.0, 12.0, options.inputGainDb);
        else if (argument == "--output-gain")
            error = parseRanged (argument, value, -24.0, 12.0, options.outputGainDb);
        else if (argument == "--hear-me")
        {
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

        if (error)
        {
            result.error = *error;
            return result;
        }
    }

    if (positional.size() != 2 || positional[0].isEmpty() || positional[1].isEmpty())
    {
        result.error = positional.size() < 2 ? "expected an input and an output WAV file (see --help)"
                                              : "expected exactly one input and one output file, not " + juce::String (positional.size());
        return result;
    }

    options.input = fileFromArgument (positional[0]);
    options.output = fileFromArgument (positional[1]);
    result.options = options;
    return result;
}
} // namespace tuvo::render
