#include "LocalHttpsServer.h"

#include <juce_core/juce_core.h>

namespace tuvo::test
{
namespace
{
int freePort()
{
    juce::StreamingSocket probe;
    probe.createListener (0, "127.0.0.1");
    // The probe socket closes when it goes out of scope, releasing the port for s_server to bind.
    return probe.getBoundPort();
}

bool accepts (int port)
{
    juce::StreamingSocket socket;
    return socket.connect ("127.0.0.1", port, 200);
}
} // namespace

juce::String LocalHttpsServer::response (const juce::String& statusLine, const juce::String& headers, const juce::String& body)
{
    // Headers must each end in "\r\n" themselves: response ("200 OK", "Content-Type:
    // text/plain\r\n", "hi") gives "HTTP/1.0 200 OK\r\nContent-Type: text/plain\r\nContent-Length:
    // 2\r\n\r\nhi".
    return "HTTP/1.0 " + statusLine + "\r\n" + headers + "Content-Length: " + juce::String (body.getNumBytesAsUTF8())
        + "\r\n\r\n" + body;
}

LocalHttpsServer::LocalHttpsServer (const std::map<juce::String, juce::String>& responses)
    : folder (juce::File::createTempFile ("chordwell-https"))
{
    folder.createDirectory();

    juce::ChildProcess makeCertificate;
    if (! makeCertificate.start (juce::StringArray { "openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes",
                                                     "-keyout", folder.getChildFile ("key.pem").getFullPathName(),
                                                     "-out", certificateFile(), "-subj", "/CN=127.0.0.1",
                                                     "-addext", "subjectAltName=IP:127.0.0.1", "-days", "1" },
                                 0)
        || ! makeCertificate.waitForProcessToFinish (60000) || makeCertificate.getExitCode() != 0)
        return;

    for (const auto& [path, text] : responses)
    {
        const auto file = folder.getChildFile (path);
        // A path such as "v1/latest.json" needs its subfolder made before the file can be written.
        file.getParentDirectory().createDirectory();
        file.replaceWithText (text, false, false, nullptr);
    }

    // s_server -HTTP answers a request for a path with the file of that path, which holds
    // the whole response; it looks for files from where it was started.
    port = freePort();
    const auto command = "cd '" + folder.getFullPathName() + "' && exec openssl s_server -quiet -HTTP -accept 127.0.0.1:"
        + juce::String (port) + " -cert cert.pem -key key.pem";
    if (! server.start (juce::StringArray { "/bin/sh", "-c", command }, 0))
        return;

    // Up to 100 connection attempts 50 ms apart, each with a 200 ms timeout, so a server that
    // never listens is given up on after at most about 25 s.
    for (int i = 0; i < 100 && ! running; ++i)
    {
        running = accepts (port);
        if (! running)
            juce::Thread::sleep (50);
    }
}

LocalHttpsServer::~LocalHttpsServer()
{
    server.kill();
    folder.deleteRecursively();
}
} // namespace tuvo::test
