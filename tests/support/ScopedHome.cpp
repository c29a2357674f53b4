/*
 * Gives each test its own HOME and XDG_CONFIG_HOME inside a temporary folder. Each variable set or
 * unset through it is recorded once with its original value. The destructor restores those values
 * and then deletes the folder.
 */
#include "ScopedHome.h"

#include <cstdlib>

namespace tuvo::test
{
ScopedHome::ScopedHome()
    : root (juce::File::createTempFile ("chordwell-home"))
{
    root.createDirectory();
    set ("HOME", root.getFullPathName());
    set ("XDG_CONFIG_HOME", root.getChildFile ("config").getFullPathName());
}

ScopedHome::~ScopedHome()
{
    // Variables that did not exist before are removed again, not set to empty.
    for (const auto& [name, value] : saved)
    {
        if (value.has_value())
            setenv (name.c_str(), value->c_str(), 1);
        else
            unsetenv (name.c_str());
    }

    root.deleteRecursively();
}

void ScopedHome::set (const std::string& name, const juce::String& value)
{
    remember (name);
    setenv (name.c_str(), value.toRawUTF8(), 1);
}

void ScopedHome::unset (const std::string& name)
{
    remember (name);
    unsetenv (name.c_str());
}

void ScopedHome::remember (const std::string& name)
{
    // Only the first change records a value, so repeated set calls still restore the value from
    // before the first change.
    for (const auto& entry : saved)
        if (entry.first == name)
            return;

    const char* old = std::getenv (name.c_str());
    saved.emplace_back (name, old != nullptr ? std::optional<std::string> (old) : std::nullopt);
}
} // namespace tuvo::test
