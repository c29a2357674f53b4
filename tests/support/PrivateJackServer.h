#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <string>
#include <sys/types.h>
#include <utility>

namespace tuvo::test
{
/** A jackd server with the dummy backend (48 kHz, 128-sample periods) under a name no
    other run uses, which this process's JACK clients reach while it lives: it sets
    JACK_DEFAULT_SERVER and JACK_NO_START_SERVER, and puts them back afterwards. The
    server is stopped (and waited for) on destruction. */
class PrivateJackServer final
{
public:
    PrivateJackServer (int capturePorts, int playbackPorts);
    ~PrivateJackServer();

    PrivateJackServer (const PrivateJackServer&) = delete;
    PrivateJackServer& operator= (const PrivateJackServer&) = delete;

    /** True once the server answers a client. */
    bool isRunning() const noexcept { return running; }

    const juce::String name;

private:
    std::pair<std::string, std::optional<std::string>> savedEnvironment[2] { { "JACK_DEFAULT_SERVER", {} },
                                                                             { "JACK_NO_START_SERVER", {} } };
    pid_t pid = -1;
    bool running = false;
};
} // namespace tuvo::test
