#pragma once

#include "ScopedHome.h"

#include <juce_core/juce_core.h>

namespace tuvo::test
{
/** Puts a folder first on PATH holding a shell script under `name` that writes each
    argument it was given on a line of its own into a log. */
class FakeProgram final
{
public:
    FakeProgram (ScopedHome& home, const juce::String& name)
        : folder (home.root.getChildFile ("fake-bin")),
          log (home.root.getChildFile (name + ".log"))
    {
        folder.createDirectory();
        const auto script = folder.getChildFile (name);
        script.replaceWithText ("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > '"
                                    + log.getFullPathName() + "'\n",
                                false, false, "\n");
        script.setExecutePermission (true);
        home.set ("PATH", folder.getFullPathName() + ":/usr/bin:/bin");
    }

    /** The arguments of the last run, once it has written them (waits up to 5 s). */
    juce::StringArray arguments() const
    {
        for (int i = 0; i < 500 && ! log.existsAsFile(); ++i)
            juce::Thread::sleep (10);
        juce::Thread::sleep (20);
        juce::StringArray lines;
        lines.addLines (log.loadFileAsString());
        lines.removeEmptyStrings (false);
        return lines;
    }

    const juce::File folder, log;
};
} // namespace tuvo::test
