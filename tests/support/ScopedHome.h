#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tuvo::test
{
/** Points HOME and XDG_CONFIG_HOME at a fresh temporary folder for one test, and puts
    every variable it touched back afterwards. */
class ScopedHome final
{
public:
    ScopedHome();
    ~ScopedHome();

    ScopedHome (const ScopedHome&) = delete;
    ScopedHome& operator= (const ScopedHome&) = delete;

    void set (const std::string& name, const juce::String& value);
    void unset (const std::string& name);

    /** The temporary HOME; XDG_CONFIG_HOME is its child "config". */
    const juce::File root;

private:
    void remember (const std::string& name);

    std::vector<std::pair<std::string, std::optional<std::string>>> saved;
};
} // namespace tuvo::test
