/*
 * Turns the command line into render options and runs the render. Help prints the usage and exits
 * 0. An argument, parse or render error prints one line on stderr and exits 2. Success prints the
 * render's notes on stderr and exits 0.
 */
#include "OfflineRenderer.h"
#include "engine/Utf8.h"

#include <cstring>
#include <iostream>

// chordwell-render: the harmonizer over a WAV file, offline. Exit codes: 0 done,
// 2 bad input (one line on stderr naming the problem).
int main (int argc, char* argv[])
{
    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
    {
        // Each argument is checked as UTF-8 before conversion, so a path in another encoding is
        // refused and never altered.
        if (! tuvo::isValidUtf8 (argv[i], std::strlen (argv[i])))
        {
            std::cerr << "chordwell-render: argument " << i << " is not UTF-8 text" << std::endl;
            return 2;
        }
        arguments.add (juce::String::fromUTF8 (argv[i]));
    }

    const auto parsed = tuvo::render::parseCommandLine (arguments);

    if (parsed.helpRequested)
    {
        std::cout << tuvo::render::usageText();
        return 0;
    }

    if (parsed.error.isNotEmpty())
    {
        std::cerr << "chordwell-render: " << parsed.error << std::endl;
        return 2;
    }

    const auto result = tuvo::render::renderFile (*parsed.options);

    if (result.error.isNotEmpty())
    {
        std::cerr << "chordwell-render: " << result.error << std::endl;
        return 2;
    }

    for (const auto& note : result.notes)
        std::cerr << "chordwell-render: " << note << std::endl;

    return 0;
}
