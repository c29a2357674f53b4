#include "OfflineRenderer.h"

#include <juce_events/juce_events.h>

#include <iostream>

// chordwell-render: the harmonizer over a WAV file, offline. Exit codes: 0 done,
// 2 bad input (one line on stderr naming the problem).
int main (int argc, char* argv[])
{
    juce::ScopedJuceInitialiser_GUI juceRuntime;

    juce::StringArray arguments;
    for (int i = 1; i < argc; ++i)
        arguments.add (juce::String::fromUTF8 (argv[i]));

    const auto parsed = tuvo::render::parseCommandLine (arguments);

    if (parsed.helpRequested)
    {
        std::cout << tuvo::render::usageText();
        return 0;
    }

    auto error = parsed.error;
    if (error.isEmpty())
        error = tuvo::render::renderFile (*parsed.options);

    if (error.isNotEmpty())
    {
        std::cerr << "chordwell-render: " << error << std::endl;
        return 2;
    }

    return 0;
}
