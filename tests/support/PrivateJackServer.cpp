/*
 * Starts jackd with the dummy backend as a child process under a name unique to this process and
 * instance. It points this process's JACK clients at that server through two environment
 * variables. The constructor saves those variables and sets them, spawns jackd with its output
 * sent to /dev/null, then polls with a probe client until system ports appear. The destructor
 * stops the child with SIGTERM, falling back to SIGKILL, and restores both variables as they were.
 */
#include "PrivateJackServer.h"

#include <jack/jack.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace tuvo::test
{
namespace
{
// Counts servers made in this process, so successive instances get names such as
// chordwell_test_4242_1 and then chordwell_test_4242_2.
int serversStarted = 0;

/** Whether a JACK client can reach the server and sees its system ports. */
bool serverAnswers()
{
    jack_status_t status {};
    // JackNoStartServer keeps the probe from launching a server of its own while the private one
    // is still starting.
    auto* client = jack_client_open ("chordwell-test-probe", JackNoStartServer, &status);
    if (client == nullptr)
        return false;

    const char** ports = jack_get_ports (client, "^system:", nullptr, 0);
    const bool found = ports != nullptr && ports[0] != nullptr;
    jack_free (ports);
    jack_client_close (client);
    return found;
}
} // namespace

PrivateJackServer::PrivateJackServer (int capturePorts, int playbackPorts)
    : name ("chordwell_test_" + juce::String (getpid()) + "_" + juce::String (++serversStarted))
{
    // The old values are read before the setenv calls below; otherwise the destructor would
    // restore this server's own settings.
    for (auto& [variable, value] : savedEnvironment)
        if (const char* old = std::getenv (variable.c_str()))
            value = old;

    setenv ("JACK_DEFAULT_SERVER", name.toRawUTF8(), 1);
    setenv ("JACK_NO_START_SERVER", "1", 1);

    const std::string serverName = name.toStdString();
    const std::string captures = std::to_string (capturePorts), playbacks = std::to_string (playbackPorts);
    const char* argv[] = { "jackd", "-n", serverName.c_str(), "--no-realtime", "-d", "dummy", "-r", "48000", "-p", "128",
                           "-C", captures.c_str(), "-P", playbacks.c_str(), nullptr };

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init (&actions);
    posix_spawn_file_actions_addopen (&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen (&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    // posix_spawnp searches PATH for jackd; on failure pid stays -1, so the destructor sends no
    // signal but still restores the variables.
    const int failed = posix_spawnp (&pid, "jackd", &actions, nullptr, const_cast<char* const*> (argv), environ);
    posix_spawn_file_actions_destroy (&actions);

    if (failed != 0)
    {
        pid = -1;
        return;
    }

    // Up to 150 probes 100 ms apart, about 15 s, before giving up with running false.
    for (int attempt = 0; attempt < 150 && ! running; ++attempt)
    {
        running = serverAnswers();
        if (! running)
            juce::Thread::sleep (100);
    }
}

PrivateJackServer::~PrivateJackServer()
{
    if (pid > 0)
    {
        kill (pid, SIGTERM);
        int status = 0;
        // Waits up to about 5 s (100 × 50 ms) for jackd to exit and be reaped; if it is still
        // alive, SIGKILL and a blocking waitpid make sure it is gone and reaped.
        for (int attempt = 0; attempt < 100 && waitpid (pid, &status, WNOHANG) == 0; ++attempt)
            juce::Thread::sleep (50);
        if (waitpid (pid, &status, WNOHANG) == 0)
        {
            kill (pid, SIGKILL);
            waitpid (pid, &status, 0);
        }
    }

    // A variable that was unset before construction is unset again rather than left holding this
    // server's name.
    for (const auto& [variable, value] : savedEnvironment)
    {
        if (value.has_value())
            setenv (variable.c_str(), value->c_str(), 1);
        else
            unsetenv (variable.c_str());
    }
}
} // namespace tuvo::test
