/*
 * Runs a loopback HTTP responder on its own thread. The constructor binds the listener to a port
 * the system picks and then starts the thread. run() takes one connection at a time and reads it
 * up to the end of the headers, then stores the request path under pathLock and counts the
 * request. It then either sends the fixed status and body or keeps the socket open in
 * heldConnections. The destructor closes the listener so that the blocked wait for a connection
 * can return and the loop can end.
 */
#include "LocalHttpServer.h"

#include <csignal>
#include <pthread.h>

namespace tuvo::test
{
LocalHttpServer::LocalHttpServer (int statusCode, juce::String responseBody, bool shouldHang)
    : juce::Thread ("test http server"),
      status (statusCode),
      body (std::move (responseBody)),
      hang (shouldHang)
{
    // Port 0 lets the system choose a free port, which baseUrl reads back later, so the listener
    // is bound before the thread starts using it.
    listener.createListener (0, "127.0.0.1");
    startThread();
}

LocalHttpServer::~LocalHttpServer()
{
    signalThreadShouldExit();
    // Closing the listener is what lets run() leave its blocking wait for a connection, which
    // returns null and breaks the loop, so stopThread need not wait out its 5000 ms.
    listener.close();
    stopThread (5000);
}

juce::String LocalHttpServer::baseUrl() const
{
    return "http://127.0.0.1:" + juce::String (listener.getBoundPort());
}

juce::String LocalHttpServer::lastPath() const
{
    const juce::ScopedLock sl (pathLock);
    return path;
}

void LocalHttpServer::run()
{
    // A client that gives up (a check cancelled as its window closes) leaves this thread
    // writing to a closed connection: that is an error to ignore here, not a signal that
    // ends the test.
    sigset_t pipe;
    sigemptyset (&pipe);
    sigaddset (&pipe, SIGPIPE);
    pthread_sigmask (SIG_BLOCK, &pipe, nullptr);

    while (! threadShouldExit())
    {
        std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());
        if (connection == nullptr)
            break;

        juce::MemoryBlock request;
        char chunk[1024];
        // Reads 1 KiB chunks until a blank line ends the headers; a 2 s silence, a closed peer or
        // a read error stops early with whatever arrived, and no request body is read.
        while (! request.toString().contains ("\r\n\r\n"))
        {
            if (connection->waitUntilReady (true, 2000) != 1)
                break;
            const int got = connection->read (chunk, (int) sizeof (chunk), false);
            if (got <= 0)
                break;
            request.append (chunk, (size_t) got);
        }

        {
            const juce::ScopedLock sl (pathLock);
            // From "GET /v1/check HTTP/1.1" this keeps "/v1/check", the text between the first two
            // spaces; an empty request gives an empty path.
            path = request.toString().fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false);
        }
        ++requests;

        if (hang)
        {
            // The OwnedArray owns each held socket, so they all close only when the server object
            // is destroyed.
            heldConnections.add (connection.release()); // open, silent, until the server stops
            continue;
        }

        const auto utf8 = body.toStdString();
        // Content-Length counts UTF-8 bytes, which is why the body is converted first: a body "é"
        // is one character but two bytes.
        const juce::String head = "HTTP/1.1 " + juce::String (status) + " Test\r\nContent-Type: application/json\r\n"
                                                                        "Content-Length: "
            + juce::String ((int) utf8.size()) + "\r\nConnection: close\r\n\r\n";
        connection->write (head.toRawUTF8(), (int) head.getNumBytesAsUTF8());
        connection->write (utf8.data(), (int) utf8.size());
    }
}
} // namespace tuvo::test
