#pragma once

#include <juce_core/juce_core.h>

#include <map>

namespace tuvo::test
{
/** An HTTPS server on 127.0.0.1 for one test (OpenSSL's s_server), with a certificate
    made for it: each path answers with the raw HTTP response given. Clients trust it
    through certificateFile(). */
class LocalHttpsServer final
{
public:
    /** path (without the leading slash) -> a whole HTTP response, headers included. */
    explicit LocalHttpsServer (const std::map<juce::String, juce::String>& responses);
    ~LocalHttpsServer();

    /** "https://127.0.0.1:<port>" */
    juce::String baseUrl() const { return "https://127.0.0.1:" + juce::String (port); }
    /** The server's certificate, as a PEM file to trust. */
    juce::String certificateFile() const { return folder.getChildFile ("cert.pem").getFullPathName(); }
    bool isRunning() const { return running; }

    /** A response with a status, headers and a body. */
    static juce::String response (const juce::String& statusLine, const juce::String& headers, const juce::String& body);

private:
    juce::File folder;
    int port = 0;
    juce::ChildProcess server;
    bool running = false;
};
} // namespace tuvo::test
