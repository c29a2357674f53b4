/*
 * Tests the update check in two parts. The first is the UpdateText helpers, which read the
 * service's JSON answer, trim text, and parse or vet versions and web addresses. The second is
 * UpdateChecker, which sends a request to the endpoint's /api/plugin/latest path and reports
 * whether a newer plain version with an acceptable download address was found. Most checker tests
 * go through checkAgainst, which runs one check for installed version 1.4.1 against a
 * LocalHttpServer answering a fixed status and body. It returns the result with the server's
 * request count. Fetching is set to update::fetch during static initialisation, before any test
 * builds a checker.
 */
#include "engine/update/UpdateChecker.h"
#include "engine/update/UpdateText.h"
#include "tests/support/LocalHttpServer.h"
#include "tests/support/LocalHttpsServer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace tuvo
{
namespace
{
// Checks ask the network, as in the programs that show a window.
[[maybe_unused]] const bool fetchInstalled = (UpdateChecker::setFetch (update::fetch), true);

// Base of the fallback download address, which becomes store +
// "releases/v<version>/Chordwell-v<version>.pkg" when the answer gives no usable download_url.
constexpr const char* store = "https://store.example/";

UpdateEndpoints endpointsFor (const test::LocalHttpServer& server)
{
    // The fields are the server's base address, the store, installed version "1.4.1" and two empty
    // fields; the https test puts a certificate file in the last one.
    return { server.baseUrl(), store, "1.4.1", {}, {} };
}

/** Waits (up to 15 s) for the check the checker is running to end. */
bool waitForCheck (const UpdateChecker& checker)
{
    // Waits up to 15000 ms and returns false if the check is still running then; callers assert on
    // it so a hang fails instead of reading stale state.
    return checker.waitForCheck (15000);
}

// What one check left behind: whether an update was reported, the download address reported with
// it, and how many requests the server received.
struct Outcome
{
    bool available;
    juce::String url;
    int requests;
};

Outcome checkAgainst (int status, const juce::String& body)
{
    // The server lives only for this call, so every case starts with a zero request count and a
    // checker that has never checked.
    test::LocalHttpServer server (status, body);
    UpdateChecker checker (endpointsFor (server));
    checker.triggerCheck();
    // EXPECT rather than ASSERT, since gtest's ASSERT needs a void function; a timed-out check
    // still returns whatever state it had.
    EXPECT_TRUE (waitForCheck (checker));
    return { checker.isUpdateAvailable(), checker.getDownloadUrl(), server.requestCount() };
}
} // namespace

//==============================================================================
TEST (UpdateText, ReadsTheReleaseAnswerAsJson)
{
    struct Case
    {
        std::string json;
        std::optional<std::pair<std::string, std::string>> expected;
    };
    // 40 nested arrays, which the reader must refuse as too deep, while the case below with four
    // real arrays (the rest inside a string) is accepted.
    const std::string deep = std::string (40, '[') + std::string (40, ']');
    // Only the top-level version and download_url count; download_url may be absent or null, read
    // as empty, but no other type. Any invalid JSON anywhere, even in unused fields, rejects the
    // whole answer.
    const Case cases[] = {
        { R"({"version":"1.5.0"})", { { "1.5.0", "" } } },
        { "{\n  \"version\" \t:\r\n \"2.0.0\",\n  \"x\": 1}", { { "2.0.0", "" } } },
        { R"({"note":"version","version":"1.6.0"})", { { "1.6.0", "" } } },
        { R"({"a":{"version":"3.0.0"},"version":"1.0.0"})", { { "1.0.0", "" } } }, // the answer's own, not a nested one
        { R"({"version":"1.5.0","download_url":null})", { { "1.5.0", "" } } },
        { R"({"version":"1.5.0","download_url":"https://x/a\"b"})", { { "1.5.0", "https://x/a\"b" } } }, // escapes read
        { R"({"version":"1.5.0","download_url":"a]]]]]"})", { { "1.5.0", "a]]]]]" } } },
        { R"({"version":"1.5.0","x":[[[["[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[[["]]]]})", { { "1.5.0", "" } } },
        { R"({"version":1.5})", std::nullopt }, // not a string
        { R"({"version":null})", std::nullopt },
        { R"({"version":"1.5.0","download_url":7})", std::nullopt },
        { R"({"version":"unterminated)", std::nullopt },
        { R"({"version":)", std::nullopt },
        { R"({"other":"1"})", std::nullopt },
        { R"("version")", std::nullopt },
        { R"(["version","1.5.0"])", std::nullopt },
        { "<html>not json</html>", std::nullopt },
        { "", std::nullopt },
        { "{\"version\":\"1.5.0\xff\"}", std::nullopt },                    // not UTF-8
        { "{\"version\":\"1.5.0\",\"x\":" + deep + "}", std::nullopt },     // nested too deep
        { R"({"version":"1.5.0","" : 1})", std::nullopt },                  // an empty key
        { R"({"version":"1.5.0",""x":1})", std::nullopt },                  // an empty key without its colon
        { R"({"version":- "1.5.0"})", std::nullopt },                       // a minus sign without its number
        { R"({"version":"1.5.0","x":1234567890123456789})", std::nullopt }, // more digits than 64 bits hold
        { R"({"version":"1.5.0","x":1e1234567890})", std::nullopt },        // an exponent of more digits than an int holds
        { R"({"version":"1.5.0","x":2.5E-123456789})", { { "1.5.0", "" } } },
        { R"({"version":"1.5.0","x":123456789012345678})", { { "1.5.0", "" } } },
        { R"({"version":"1.5.0","x":-1.5e-3})", { { "1.5.0", "" } } },
        { R"({"version":"1.5.0","x":["",""]})", { { "1.5.0", "" } } }, // empty strings that are values
    };

    for (const auto& c : cases)
    {
        const auto answer = update::readReleaseAnswer (c.json);
        // ASSERT so a mismatch stops here, before c.expected is dereferenced when it holds
        // nullopt.
        ASSERT_EQ (answer.has_value(), c.expected.has_value()) << c.json;
        if (answer.has_value())
        {
            EXPECT_EQ (answer->version, c.expected->first) << c.json;
            EXPECT_EQ (answer->downloadUrl, c.expected->second) << c.json;
        }
    }
}

TEST (UpdateText, TrimCopyAndParseSemver)
{
    // Only leading and trailing space, tab, CR, LF, vertical tab and form feed are removed; inner
    // spaces stay.
    EXPECT_EQ (update::trimCopy ("  \t1.2.3\r\n\v\f"), "1.2.3");
    EXPECT_EQ (update::trimCopy (" \n\t "), "");
    EXPECT_EQ (update::trimCopy (""), "");
    EXPECT_EQ (update::trimCopy ("a b"), "a b");

    struct Case
    {
        std::string text;
        bool parsed;
        int major, minor, patch;
    };
    // parseSemver needs three dot-separated fields and reads a leading integer from each. For
    // example, "v1.5.0" gives 0 for "v1", "+3.-2. 7x" gives 3, -2 and 7, and ".." gives three
    // zeros. With fewer fields it returns false and leaves the outputs at -1.
    const Case cases[] = {
        { "1.4.1", true, 1, 4, 1 },
        { " 1.4.10 ", true, 1, 4, 10 },
        { "2.0.0-beta", true, 2, 0, 0 },
        { "v1.5.0", true, 0, 5, 0 },
        { "1.5", false, -1, -1, -1 },
        { "", false, -1, -1, -1 },
        { "1.2.3.4", true, 1, 2, 3 },
        { "..", true, 0, 0, 0 },
        { "+3.-2. 7x", true, 3, -2, 7 },
    };

    for (const auto& c : cases)
    {
        int major = -1, minor = -1, patch = -1;
        EXPECT_EQ (update::parseSemver (c.text, major, minor, patch), c.parsed) << c.text;
        EXPECT_EQ (major, c.major) << c.text;
        EXPECT_EQ (minor, c.minor) << c.text;
        EXPECT_EQ (patch, c.patch) << c.text;
    }
}

//==============================================================================
TEST (UpdateChecker, VersionsAreComparedAsNumbers)
{
    struct Case
    {
        const char* version;
        bool newer;
    };
    const Case cases[] = {
        { "1.4.1", false },
        { "1.4.0", false },
        { "1.4.10", true },
        { "1.5.0", true },
        { "1.5.0.2", true },
        { "2.0.0-beta", false },
        { "v1.5.0", false },
        { "1.5", false },
        { "0.9.9", false },
    };

    for (const auto& c : cases)
    {
        const auto outcome = checkAgainst (200, juce::String (R"({"version":")") + c.version + R"(","download_url":"https://dl.example/x"})");
        // Exactly one request per check, even when the answer is then rejected.
        EXPECT_EQ (outcome.requests, 1) << c.version;
        EXPECT_EQ (outcome.available, c.newer) << c.version;
        // A download address is reported only together with an update; otherwise it is empty.
        EXPECT_EQ (outcome.url, c.newer ? "https://dl.example/x" : "") << c.version;
    }
}

TEST (UpdateChecker, AMissingDownloadAddressFallsBackToTheStoreAndAnythingNotPlainIsNoUpdate)
{
    const juce::String fallback = juce::String (store) + "releases/v1.5.0/Chordwell-v1.5.0.pkg";

    struct Case
    {
        juce::String body;
        juce::String expected;
    };
    // An empty, missing, null or literal "null" download_url falls back to the store. An http or
    // https address, in either letter case and with query and fragment, is reported exactly as
    // sent.
    const Case cases[] = {
        { R"({"version":"1.5.0","download_url":null})", fallback },
        { R"({"version":"1.5.0"})", fallback },
        { R"({"version":"1.5.0","download_url":""})", fallback },
        { R"({"version":"1.5.0","download_url":"null"})", fallback },
        { R"({"version":"1.5.0","download_url":"HTTP://dl.example/a.pkg"})", "HTTP://dl.example/a.pkg" },
        { R"({"version":"1.5.0","download_url":"https://dl.example/a.pkg?v=1.5.0&os=linux#x"})",
          "https://dl.example/a.pkg?v=1.5.0&os=linux#x" },
        // Anything else means no update: other schemes, white space, control characters,
        // quotes and brackets, text that is not ASCII, an endless address, an odd version.
        { R"({"version":"1.5.0","download_url":"file:///etc/passwd"})", {} },
        { R"json({"version":"1.5.0","download_url":"javascript:alert(1)"})json", {} },
        { R"({"version":"1.5.0","download_url":"tuvo://open"})", {} },
        { R"({"version":"1.5.0","download_url":"https://dl.example/a b.pkg"})", {} },
        { "{\"version\":\"1.5.0\",\"download_url\":\"https://dl.example/a\nb\"}", {} },
        { "{\"version\":\"1.5.0\",\"download_url\":\"https://dl.example/\x01\"}", {} },
        { R"({"version":"1.5.0","download_url":"https://dl.example/<script>"})", {} },
        { R"({"version":"1.5.0","download_url":"https:///no-host"})", {} },
        { juce::String::fromUTF8 ("{\"version\":\"1.5.0\",\"download_url\":\"https://dl.example/\xc3\xa9\"}"), {} },
        { "{\"version\":\"1.5.0\",\"download_url\":\"https://dl.example/" + juce::String::repeatedString ("a", 3000) + "\"}", {} },
        { R"({"version":" 1.5.0","download_url":null})", {} },
        { R"({"version":"1.5.0;rm -rf ~","download_url":null})", {} },
        { R"x({"version":"1.5.0$(id)","download_url":null})x", {} },
        { "{\"version\":\"" + juce::String::repeatedString ("9", 60000) + ".0.0\"}", {} },
        { R"({"version":"1.5.0.0.0","download_url":null})", {} },
    };

    for (const auto& c : cases)
    {
        const auto outcome = checkAgainst (200, c.body);
        // Failure messages are cut to 120 characters because some bodies run to 3000 or 60000
        // characters.
        EXPECT_EQ (outcome.available, c.expected.isNotEmpty()) << c.body.substring (0, 120);
        EXPECT_EQ (outcome.url, c.expected) << c.body.substring (0, 120);
    }
}

TEST (UpdateText, PlainVersionsAndAddresses)
{
    for (const auto* version : { "1.5.0", "10.0.1", "1.2.3.4", "999999.0.0" })
        EXPECT_TRUE (update::isPlainVersion (version)) << version;
    // Fields must be digits only and none may be empty; three or four fields pass but two or five
    // do not. 999999.0.0 is accepted while 1234567.0.0 is not, so field size is bounded.
    for (const auto* version : { "", "1.5", "1..5", ".1.5", "1.5.0.", "1.5.0-beta", "v1.5.0", " 1.5.0", "1234567.0.0", "1.5.0.0.0" })
        EXPECT_FALSE (update::isPlainVersion (version)) << version;

    for (const auto* address : { "https://a.example/x.pkg", "http://a.example", "HTTPS://A.EXAMPLE/%20x?a=1&b=2" })
        EXPECT_TRUE (update::isPlainWebAddress (address)) << address;
    // Needs an http or https scheme in any letter case and a host after "//"; space, backslash,
    // double quote, backtick and braces are refused, while %, ? and & pass.
    for (const auto* address : { "https://", "https:///x", "ftp://a.example", "https://a.example/ x", "https://a.example/\\x",
                                 "https://a.example/\"x", "https://a.example/`x`", "https://a.example/{x}", "a.example" })
        EXPECT_FALSE (update::isPlainWebAddress (address)) << address;
}

TEST (UpdateChecker, AnHttpsServiceIsCheckedAndNeverFollowedOffHttps)
{
    test::LocalHttpServer plain (200, R"({"version":"1.6.0"})");
    const auto newer = test::LocalHttpsServer::response ("200 OK", "Content-Type: application/json\r\n", R"({"version":"1.6.0"})");
    const auto redirectTo = [] (const juce::String& address) { return test::LocalHttpsServer::response ("302 Found", "Location: " + address + "\r\n", {}); };

    // The https server answers by path: "good" gives a newer release, "down" answers 302 pointing
    // at the plain server's matching path.
    test::LocalHttpsServer secure ({ { "good/api/plugin/latest", newer },
                                     { "down/api/plugin/latest", redirectTo (plain.baseUrl() + "/api/plugin/latest") } });
    // Without the https server running, none of the three checks below would test anything.
    ASSERT_TRUE (secure.isRunning()) << "openssl s_server did not start";

    // Over https, with the service's certificate trusted: the newer release is found.
    {
        // The last endpoint field names the certificate file to trust, here the test server's own.
        UpdateChecker checker ({ secure.baseUrl() + "/good", store, "1.4.1", {}, secure.certificateFile() });
        checker.triggerCheck();
        ASSERT_TRUE (waitForCheck (checker));
        EXPECT_TRUE (checker.isUpdateAvailable());
    }

    // A redirect from https to plain http is not followed: no update, no plain request.
    {
        UpdateChecker checker ({ secure.baseUrl() + "/down", store, "1.4.1", {}, secure.certificateFile() });
        checker.triggerCheck();
        ASSERT_TRUE (waitForCheck (checker));
        EXPECT_FALSE (checker.isUpdateAvailable());
        // The plain server's count staying at zero shows the Location header was not followed at
        // all.
        EXPECT_EQ (plain.requestCount(), 0);
    }

    // A certificate nobody vouches for is refused.
    {
        // Same path as the first block with no certificate given, so trust is the only difference
        // and the check must fail.
        UpdateChecker checker ({ secure.baseUrl() + "/good", store, "1.4.1", {}, {} });
        checker.triggerCheck();
        ASSERT_TRUE (waitForCheck (checker));
        EXPECT_FALSE (checker.isUpdateAvailable());
    }
}

TEST (UpdateChecker, FailuresEndSilently)
{
    struct Case
    {
        int status;
        const char* body;
    };
    // HTTP 404 and 500 count as failures even with a body naming a much newer 9.0.0; null,
    // non-JSON and empty bodies fail too.
    const Case cases[] = {
        { 404, R"({"version":"9.0.0"})" },
        { 500, R"({"version":"9.0.0"})" },
        { 200, "<html>not json</html>" },
        { 200, R"({"version":null})" },
        { 200, "" },
    };

    for (const auto& c : cases)
    {
        const auto outcome = checkAgainst (c.status, c.body);
        EXPECT_EQ (outcome.requests, 1) << c.status << " " << c.body;
        EXPECT_FALSE (outcome.available) << c.status << " " << c.body;
        EXPECT_EQ (outcome.url, "") << c.status << " " << c.body;
    }

    // Nobody listening at all.
    UpdateChecker checker ({ "http://127.0.0.1:9", store, "1.4.1", {}, {} });
    checker.triggerCheck();
    // A refused connection must end the check within the wait, so it returns true with no update.
    EXPECT_TRUE (waitForCheck (checker));
    EXPECT_FALSE (checker.isUpdateAvailable());
}

TEST (UpdateChecker, AskingTwiceWithin24HoursSendsOneRequest)
{
    test::LocalHttpServer server (200, R"({"version":"1.6.0"})");
    UpdateChecker checker (endpointsFor (server));

    checker.triggerCheck();
    checker.triggerCheck(); // while the first runs
    ASSERT_TRUE (waitForCheck (checker));
    checker.triggerCheck(); // after it ended
    ASSERT_TRUE (waitForCheck (checker));

    // One request in total: a trigger while a check runs, and another soon after one finished,
    // both send nothing.
    EXPECT_EQ (server.requestCount(), 1);
    // The request path is the endpoint base followed by /api/plugin/latest.
    EXPECT_EQ (server.lastPath(), "/api/plugin/latest");
    EXPECT_TRUE (checker.isUpdateAvailable());
}

TEST (UpdateChecker, ARequestThatNeverAnswersIsAbandonedOnDestruction)
{
    test::LocalHttpServer server (200, {}, true);
    auto checker = std::make_unique<UpdateChecker> (endpointsFor (server));
    checker->triggerCheck();

    // Let the request reach the server, then destroy the checker while it waits.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds (10);
    // Spins until the server has counted the request or ten seconds pass, so the checker is
    // destroyed mid-request rather than before sending.
    while (server.requestCount() == 0 && std::chrono::steady_clock::now() < deadline)
        std::this_thread::yield();
    ASSERT_EQ (server.requestCount(), 1);

    const auto start = std::chrono::steady_clock::now();
    // Destruction is timed while the request is still outstanding; it must finish in under a
    // second.
    checker.reset();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();

    EXPECT_LT (seconds, 1.0) << "closing waits for nothing";
}

TEST (UpdateChecker, ANameLookupThatNeverAnswersIsAbandonedOnDestruction)
{
    // Run by tests/e2e/blackhole_dns_test.py inside a network namespace whose name server
    // swallows every query; elsewhere there is no such server to ask.
    if (juce::SystemStats::getEnvironmentVariable ("CHORDWELL_BLACKHOLE_DNS", {}).isEmpty())
        GTEST_SKIP() << "needs the black-hole name server of blackhole_dns_test.py";

    auto checker = std::make_unique<UpdateChecker> (UpdateEndpoints { "https://updates.chordwell-test.example", store, "1.4.1", {}, {} });
    checker->triggerCheck();

    // The lookup hangs: after two seconds the check still waits for it.
    std::this_thread::sleep_for (std::chrono::seconds (2));
    // If the check has already ended, the lookup was answered, and the timing below would not
    // exercise a hanging lookup.
    ASSERT_TRUE (checker->isChecking()) << "the name server answered: not a black hole";

    const auto start = std::chrono::steady_clock::now();
    checker.reset();
    const auto seconds = std::chrono::duration<double> (std::chrono::steady_clock::now() - start).count();
    EXPECT_LT (seconds, 1.0) << "closing waits for nothing, not even a name lookup";
}
} // namespace tuvo
