// Built with CHORDWELL_UPDATE_CHECK=0, as a distribution that leaves the check out builds.
#include "engine/update/UpdateChecker.h"
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <thread>

// Compilation fails unless the build sets CHORDWELL_UPDATE_CHECK to 0, so this test can only run
// against a build without the check.
static_assert (CHORDWELL_UPDATE_CHECK == 0, "this test is built without the update check");

TEST (UpdateCheckLeftOut, NothingIsEverAsked)
{
    tuvo::test::LocalHttpServer server (200, R"({"version":"9.0.0"})");
    tuvo::UpdateChecker checker ({ server.baseUrl(), "https://store.example/", "1.4.1", {}, {} });

    EXPECT_FALSE (tuvo::UpdateChecker::isBuiltIn());
    checker.triggerCheck();
    EXPECT_FALSE (checker.isChecking());
    // Gives a background check 200 ms to reach the server, if one had started, before the request
    // count is read.
    std::this_thread::sleep_for (std::chrono::milliseconds (200));
    EXPECT_EQ (server.requestCount(), 0);
    EXPECT_FALSE (checker.isUpdateAvailable());
}
