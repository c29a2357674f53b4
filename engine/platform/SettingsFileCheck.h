#pragma once

#include <juce_core/juce_core.h>

#include <cstdint>

/*  A settings file is looked at before JUCE's properties file reads it. JUCE hands the
    file to its XML parser as it is, and a damaged file (nested thousands of levels
    deep, say) would crash every start; one it cannot parse it silently replaces on the
    next save. So a damaged file is moved aside to "<name>.bad" first, where the user
    can still recover it, and the program starts with defaults.
*/
namespace tuvo::platform
{
/** What start-up finds where a settings file belongs. */
enum class SettingsFileState
{
    missing,
    usable,
    damaged,  // unreadable, not a regular file, over maxSettingsFileBytes, not plain XML, or not a properties file
    directory // left alone: the file can be neither read nor written there
};

/** The largest settings file that is read. The program writes a few hundred kilobytes at
    most (a saved state with every trigger learned); far larger means damaged. */
inline constexpr std::uint64_t maxSettingsFileBytes = 4 * 1024 * 1024;

/** Looks at the file without handing anything unsafe to JUCE's parser. Message thread. */
SettingsFileState inspectSettingsFile (const juce::File& file);

/** The name a damaged file is kept under: "<name>.bad" beside it. */
juce::File setAsideFileFor (const juce::File& file);

/** Moves a damaged settings file aside (replacing an earlier copy) so that it is neither
    read nor overwritten. Returns true when it moved one. Message thread. */
bool setAsideIfDamaged (const juce::File& file);
} // namespace tuvo::platform
