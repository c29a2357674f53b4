#pragma once

#include <juce_data_structures/juce_data_structures.h>

#include <memory>

/*  The editor's user-interface preferences: a small properties file shared by the
    standalone app and every plug-in instance. There is no long-lived object: each read
    or write opens the file, handles one key, saves at once if it wrote, and drops it.
*/
namespace tuvo::ui
{
namespace prefs
{
inline constexpr const char* musicalTyping = "musicalTyping";
inline constexpr const char* standaloneAudioDone = "standaloneAudioDone";
inline constexpr const char* onboardingDone = "onboardingDone";
inline constexpr const char* setupDaw = "setupDaw";
/** Whether Chordwell asks for a newer release at all (default true). */
inline constexpr const char* checkForUpdates = "checkForUpdates";
/** When any instance last asked for a newer release (ms since 1970). */
inline constexpr const char* lastUpdateCheck = "lastUpdateCheck";
} // namespace prefs

/** The options of the preferences file: "plugin_ui.settings" in the maker's folder,
    XML, saved 3000 ms after a change unless saved at once. */
juce::PropertiesFile::Options uiPrefsOptions();

/** Opens the preferences file afresh (it is read if it exists); nothing is cached, so
    each call sees what any other instance or process saved before it. A damaged file is
    first set aside as "plugin_ui.settings.bad" and reads as empty. Message thread. */
std::unique_ptr<juce::PropertiesFile> openUiPrefs();
} // namespace tuvo::ui
