#include "UpdateCheckPolicy.h"

#include "engine/platform/UiPrefs.h"

namespace tuvo::ui::updates
{
namespace
{
constexpr juce::int64 dayMs = 24 * 60 * 60 * 1000;
} // namespace

bool isOn()
{
    auto file = openUiPrefs();
    return file == nullptr || file->getBoolValue (prefs::checkForUpdates, true);
}

void setOn (bool on)
{
    if (auto file = openUiPrefs())
        file->setValue (prefs::checkForUpdates, on);
}

bool claimDailyCheck()
{
    auto file = openUiPrefs();
    if (file == nullptr)
        return true;

    if (! file->getBoolValue (prefs::checkForUpdates, true))
        return false;

    const auto now = juce::Time::currentTimeMillis();
    const auto last = file->getValue (prefs::lastUpdateCheck).getLargeIntValue();

    // A clock set back makes the last check lie in the future: it does not count.
    if (last > 0 && last <= now && now - last < dayMs)
        return false;

    file->setValue (prefs::lastUpdateCheck, juce::String (now));
    return true;
}
} // namespace tuvo::ui::updates
