/*
 * Tests the update checker against a local HTTP server. Covered are version parsing and
 * comparison, the download-address filter, the service base URL with its environment override, and
 * how every kind of reply is judged. Also covered are redirects, refused or dropped connections,
 * deadlines, and cancelling a request when the checker or the processor owning it is destroyed.
 * Each UpdateChecker starts its request when it is built. The tests poll checkComplete through
 * waitForCompletion before reading the atomic flags and getters. ScopedServiceUrl sets the
 * override for one scope, so processors built inside it ask the local server.
 */
#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "update/UpdateChecker.h"
#include "support/LocalHttpServer.h"

#include <sys/socket.h>

#include <chrono>
#include <climits>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <thread>

// The update check against a small HTTP server of the test's own on 127.0.0.1.
// Nothing here reaches any other address.

namespace
{
    using testsupport::Clock;
    using testsupport::LocalHttpServer;
    using testsupport::ScopedServiceUrl;

    // Checks the condition first, then every 5 ms. It returns true as soon as the condition holds,
    // and false once a check fails after the deadline.
    bool waitUntil (const std::function<bool()>& condition, int timeoutMs)
    {
        const auto end = Clock::now() + std::chrono::milliseconds (timeoutMs);

        while (! condition())
        {
            if (Clock::now() > end)
                return false;

            std::this_thread::sleep_for (std::chrono::milliseconds (5));
        }

        return true;
    }

    // The 20 s default is far beyond any deadline the tests set, so running out here means the
    // checker never finished.
    bool waitForCompletion (const UpdateChecker& checker, int timeoutMs = 20000)
    {
        return waitUntil ([&] { return checker.checkComplete.load(); }, timeoutMs);
    }

    // Every check must send exactly this request line; tests compare it with the server's log of
    // request lines.
    const juce::String requestLineForCheck = "GET /functions/v1/latest-version HTTP/1.1";

    juce::String goodReply (const juce::String& version = "0.4.0")  { return testsupport::updateReply (version); }

    // Builds a handler that answers every request with this status and body.
    LocalHttpServer::Handler serve (int status, const juce::String& body)
    {
        return testsupport::serveUpdateReply (status, body);
    }
} // namespace

//==============================================================================
TEST (UpdateCheckerVersions, ParsesDottedPartsLikeAtolAndClampsOverflow)
{
    // Each dot-separated part is read like atol: leading whitespace and a sign are allowed,
    // reading stops at the first non-digit, and a part with no digits is 0. So "v1.0.0" gives
    // three zeros and "1.0-beta" gives {1, 0}. An empty string gives no parts, while "." gives
    // two. Parts beyond int range clamp to INT_MAX or INT_MIN.
    const struct { const char* text; std::vector<int> parts; } cases[] = {
        { "0.3.0",           { 0, 3, 0 } },
        { "",                {} },
        { "1..0",            { 1, 0, 0 } },
        { "1.",              { 1, 0 } },
        { ".",               { 0, 0 } },
        { "v1.0.0",          { 0, 0, 0 } },
        { "1.0-beta",        { 1, 0 } },
        { " 2.\t+3.-4",      { 2, 3, -4 } },
        { "99999999999.1",   { INT_MAX, 1 } },
        { "-99999999999",    { INT_MIN } },
        { "2147483647.2147483648", { INT_MAX, INT_MAX } },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::parseVersion (c.text), c.parts) << "\"" << c.text << "\"";
}

TEST (UpdateCheckerVersions, ComparesPartByPartWithMissingPartsAsZero)
{
    EXPECT_EQ (UpdateChecker::getCurrentVersion(), "0.3.0");

    const struct { const char* candidate; bool newer; } againstCurrent[] = {
        { "0.3.1", true },   { "0.4", true },    { "1.0.0", true },  { "0.10.0", true },
        { "0.3.0.1", true }, { "1.0-beta", true }, { "99999999999", true },
        { "0.3", false },    { "0.3.0.0", false }, { "0.2.9", false }, { "0.3.0", false },
        { "v1.0.0", false }, { "", false },       { "latest", false }, { "-1.0", false },
    };

    for (const auto& c : againstCurrent)
        EXPECT_EQ (UpdateChecker::isNewerVersion (c.candidate, UpdateChecker::getCurrentVersion()), c.newer) << c.candidate;

    EXPECT_FALSE (UpdateChecker::isNewerVersion ("", ""));
    EXPECT_FALSE (UpdateChecker::isNewerVersion ("0.3.0", "0.4"));
    // The second part, 3 against 2, decides the comparison before the missing third part matters.
    EXPECT_TRUE  (UpdateChecker::isNewerVersion ("0.3", "0.2.99"));
    EXPECT_FALSE (UpdateChecker::isNewerVersion ("99999999999", "2147483647")); // both clamp to the same part
}

TEST (UpdateCheckerDownloadUrl, AcceptsOnlyHttpsMadeOfUrlSafeCharacters)
{
    // Scheme matching ignores case and a host is required. The accepted rows use only letters,
    // digits and : / ? # % , + = ~ @ . - characters. A leading space, quotes, $ ` ; | & \, a
    // newline, a non-ASCII letter or 3000 extra characters each make an address fail.
    const struct { juce::String url; bool safe; } cases[] = {
        { "https://zorvikaudio.com/download",              true },
        { "HTTPS://zorvikaudio.com/dl?v=0.4.0#notes",      true },
        { "https://zorvikaudio.com:8443/a%20b,c+d=e~f@g",  true },
        { "",                                              false },
        { "http://zorvikaudio.com/download",               false },
        { "ftp://zorvikaudio.com/download",                false },
        { "file:///etc/passwd",                            false },
        { "javascript:alert(1)",                           false },
        { "https://",                                      false },
        { "https:///download",                             false },
        { " https://zorvikaudio.com/",                     false },
        { "https://zorvikaudio.com/$(reboot)",             false },
        { "https://zorvikaudio.com/`id`",                  false },
        { "https://zorvikaudio.com/\"; rm -rf ~; \"",      false },
        { "https://zorvikaudio.com/a b",                   false },
        { "https://zorvikaudio.com/a&b",                   false },
        { "https://zorvikaudio.com/a;b",                   false },
        { "https://zorvikaudio.com/a|b",                   false },
        { "https://zorvikaudio.com/a\\b",                  false },
        { "https://zorvikaudio.com/a\nb",                  false },
        { "https://zorvikaudio.com/" + juce::String::fromUTF8 ("\xc3\xbc"), false },
        { "https://zorvikaudio.com/" + juce::String::repeatedString ("a", 3000), false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (UpdateChecker::isSafeDownloadUrl (c.url), c.safe) << c.url;
}

//==============================================================================
TEST (UpdateCheckerServiceUrl, EnvironmentOverridesTheHttpsDefault)
{
    // The check path is appended to this base, so the default must be HTTPS and end in the
    // functions path.
    const juce::String defaultUrl = UpdateChecker::defaultServiceBaseUrl;
    EXPECT_TRUE (defaultUrl.startsWith ("https://"));
    EXPECT_TRUE (defaultUrl.endsWith ("/functions/v1"));

    // An unset or empty variable falls back to the default. An http or https value is used with
    // its trailing slashes removed. Any other value gives an empty base URL, not the default.
    const struct { const char* value; juce::String expected; } cases[] = {
        { nullptr,                                 defaultUrl },
        { "",                                      defaultUrl },
        { "http://127.0.0.1:8123/functions/v1",    "http://127.0.0.1:8123/functions/v1" },
        { "https://127.0.0.1:8123/functions/v1//", "https://127.0.0.1:8123/functions/v1" },
        // A mistyped override must not fall back to the real service.
        { "127.0.0.1:8123",                        {} },
        { "ftp://127.0.0.1/functions/v1",          {} },
        { "http://127.0.0.1/a b",                  {} },
    };

    for (const auto& c : cases)
    {
        const ScopedServiceUrl scoped (c.value);
        EXPECT_EQ (UpdateChecker::getServiceBaseUrl(), c.expected) << (c.value != nullptr ? c.value : "(unset)");
    }
}

TEST (UpdateCheckerServiceUrl, UnusableOverrideEndsTheCheckWithoutAnUpdate)
{
    const ScopedServiceUrl scoped ("not an address");
    UpdateChecker checker;

    // Even with no usable base URL the checker must reach checkComplete, with no update, instead
    // of hanging.
    ASSERT_TRUE (waitForCompletion (checker));
    EXPECT_FALSE (checker.updateAvailable.load());
}

//==============================================================================
// Every reply is judged by the same rules; each row is one server answer.
TEST (UpdateCheckerReplies, OnlyASuccessfulNewerReplyIsAnUpdate)
{
    // Sized to probe the limits: notes and a version longer than the checker keeps, and 60 KiB of
    // padding that stays under the reply cap. The last string adds exactly maxReplyBytes of
    // padding, so the whole reply goes over the cap.
    const auto longNotes = juce::String::repeatedString ("n", 10000);
    const auto longVersion = "1" + juce::String::repeatedString (".0", 100);
    const auto padding = juce::String::repeatedString (" ", 60 * 1024);
    const auto overCap = juce::String::repeatedString (" ", UpdateChecker::maxReplyBytes);

    // version, url and notes are compared only when update is true; for every other row all three
    // getters must return empty strings. The rows show that an unusable download address or
    // non-text notes blank only that field while the update still counts. A numeric version
    // becomes text. A success that is not boolean true, a body that is not an object, a status
    // other than 200 or a reply over the cap each mean no update.
    const struct
    {
        const char* name;
        int status;
        juce::String body;
        bool update;
        juce::String version, url, notes;
    } cases[] = {
        { "newer version with everything", 200, goodReply(), true, "0.4.0", "https://zorvikaudio.com/download", "Faster pads." },
        { "no release notes", 200, R"({"success":true,"latest_version":"0.3.1","download_url":"https://zorvikaudio.com/d"})",
          true, "0.3.1", "https://zorvikaudio.com/d", "" },
        { "no download address", 200, R"({"success":true,"latest_version":"1.0.0","release_notes":"Big one"})",
          true, "1.0.0", "", "Big one" },
        { "version as a number", 200, R"({"success":true,"latest_version":1,"download_url":"https://zorvikaudio.com/d"})",
          true, "1", "https://zorvikaudio.com/d", "" },
        { "plain http download address", 200, R"({"success":true,"latest_version":"0.4.0","download_url":"http://zorvikaudio.com/d"})",
          true, "0.4.0", "", "" },
        { "shell syntax in the download address", 200,
          R"json({"success":true,"latest_version":"0.4.0","download_url":"https://zorvikaudio.com/$(touch /tmp/owned)"})json",
          true, "0.4.0", "", "" },
        { "notes that are not text", 200, R"({"success":true,"latest_version":"0.4.0","release_notes":{"a":1}})",
          true, "0.4.0", "", "" },
        { "very long texts are cut", 200,
          R"({"success":true,"latest_version":")" + longVersion + R"(","release_notes":")" + longNotes + R"("})",
          true, longVersion.substring (0, UpdateChecker::maxVersionLength), "",
          longNotes.substring (0, UpdateChecker::maxReleaseNotesLength) },
        { "large reply under the cap", 200, goodReply() + padding, true, "0.4.0", "https://zorvikaudio.com/download", "Faster pads." },

        { "same version", 200, goodReply ("0.3.0"), false, {}, {}, {} },
        { "older version", 200, goodReply ("0.2.9"), false, {}, {}, {} },
        { "no latest_version", 200, R"({"success":true,"download_url":"https://zorvikaudio.com/d"})", false, {}, {}, {} },
        { "empty latest_version", 200, R"({"success":true,"latest_version":""})", false, {}, {}, {} },
        { "success false", 200, R"({"success":false,"latest_version":"0.4.0"})", false, {}, {}, {} },
        { "success missing", 200, R"({"latest_version":"0.4.0"})", false, {}, {}, {} },
        { "success as text", 200, R"({"success":"true","latest_version":"0.4.0"})", false, {}, {}, {} },
        { "array", 200, R"([{"success":true,"latest_version":"0.4.0"}])", false, {}, {}, {} },
        { "not JSON", 200, "<html>Service unavailable</html>", false, {}, {}, {} },
        { "cut-off JSON", 200, R"({"success":true,"latest_version":"0.4.0")", false, {}, {}, {} },
        { "empty body", 200, "", false, {}, {}, {} },
        { "deeply nested", 200, juce::String::repeatedString ("[", 5000), false, {}, {}, {} },
        { "over the size cap", 200, goodReply() + overCap, false, {}, {}, {} },
        { "not found", 404, goodReply(), false, {}, {}, {} },
        { "server error", 500, goodReply(), false, {}, {}, {} },
        { "no content", 204, "", false, {}, {}, {} },
    };

    // Each row gets a fresh server and checker. The server's log must hold exactly one check
    // request, so no retry or extra request may follow.
    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (serve (c.status, c.body));
        ASSERT_TRUE (server.isRunning());

        UpdateChecker checker (server.getBaseUrl());
        ASSERT_TRUE (waitForCompletion (checker));

        EXPECT_EQ (checker.updateAvailable.load(), c.update);
        EXPECT_EQ (checker.getLatestVersion(), c.update ? c.version : juce::String());
        EXPECT_EQ (checker.getDownloadUrl(), c.update ? c.url : juce::String());
        EXPECT_EQ (checker.getReleaseNotes(), c.update ? c.notes : juce::String());
        EXPECT_EQ (server.getRequestLines(), juce::StringArray (requestLineForCheck));
    }
}

TEST (UpdateCheckerReplies, InvalidUtf8IsNoUpdate)
{
    // Raw bytes: the version text carries a byte that is not UTF-8.
    LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket& socket, const std::atomic<bool>&)
    {
        // Sent as raw bytes through the socket handle, so the 0xff byte arrives exactly as
        // written. MSG_NOSIGNAL stops a closed peer from raising SIGPIPE.
        const std::string body = "{\"success\":true,\"latest_version\":\"0.4.0\xff\"}";
        LocalHttpServer::send (socket, LocalHttpServer::header (200, {}, body.size()));
        ::send (socket.getRawSocketHandle(), body.data(), body.size(), MSG_NOSIGNAL);
    });

    UpdateChecker checker (server.getBaseUrl());
    ASSERT_TRUE (waitForCompletion (checker));
    EXPECT_FALSE (checker.updateAvailable.load());
}

//==============================================================================
TEST (UpdateCheckerConnection, FollowsUpToFiveRedirects)
{
    // The update is expected exactly when hops is at most maxRedirects, so the 6-hop case must end
    // without one.
    for (const int hops : { 1, 5, 6 })
    {
        SCOPED_TRACE (hops);

        // /functions/v1/latest-version -> /hop/1 -> /hop/2 ... -> the reply.
        LocalHttpServer server ([hops] (const juce::String& path, juce::StreamingSocket& socket, const std::atomic<bool>&)
        {
            // The first request, to the check path, counts as hop 0, and /hop/3 counts as 3. Each
            // request below the hop count redirects to the next number.
            const auto hop = path.startsWith ("/hop/") ? path.fromLastOccurrenceOf ("/", false, false).getIntValue() : 0;

            if (hop < hops)
                LocalHttpServer::redirect (socket, "/hop/" + juce::String (hop + 1));
            else
                LocalHttpServer::reply (socket, 200, goodReply());
        });

        UpdateChecker checker (server.getBaseUrl());
        ASSERT_TRUE (waitForCompletion (checker));

        EXPECT_EQ (checker.updateAvailable.load(), hops <= UpdateChecker::maxRedirects);
        EXPECT_EQ (server.getRequestLines()[0], requestLineForCheck);
    }
}

TEST (UpdateCheckerConnection, RefusedOrDroppedConnectionsEndWithNoUpdate)
{
    {
        SCOPED_TRACE ("refused");
        // The server is destroyed at the end of this block, so the checker dials a port nobody
        // listens on.
        juce::String closedPortUrl;
        {
            LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket&, const std::atomic<bool>&) {});
            closedPortUrl = server.getBaseUrl();
        }

        UpdateChecker checker (closedPortUrl);
        ASSERT_TRUE (waitForCompletion (checker));
        EXPECT_FALSE (checker.updateAvailable.load());
    }
    {
        SCOPED_TRACE ("closed without a reply");
        LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket&, const std::atomic<bool>&) {});

        UpdateChecker checker (server.getBaseUrl());
        ASSERT_TRUE (waitForCompletion (checker));
        EXPECT_FALSE (checker.updateAvailable.load());
        // The handler writes nothing. A count of one shows the checker did not retry after the
        // empty answer.
        EXPECT_EQ (server.getRequestCount(), 1);
    }
    {
        SCOPED_TRACE ("closed half-way through the body");
        LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket& socket, const std::atomic<bool>&)
        {
            const auto body = goodReply();
            // The header promises 100 bytes more than the body it is sent with, so the reply ends
            // short and must be rejected.
            LocalHttpServer::send (socket, LocalHttpServer::header (200, {}, (size_t) body.length() + 100) + body);
        });

        UpdateChecker checker (server.getBaseUrl());
        ASSERT_TRUE (waitForCompletion (checker));
        EXPECT_FALSE (checker.updateAvailable.load());
    }
}

// A server that accepts and never answers would hold the request until curl's own
// timeouts (at least the 8 s connection time-out); the deadline ends it sooner.
TEST (UpdateCheckerConnection, DeadlineEndsARequestThatGetsNoAnswer)
{
    LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket&, const std::atomic<bool>& stopping)
    {
        LocalHttpServer::waitUntilStopping (stopping);
    });

    // The second argument is the deadline. Completing within the 6000 ms wait shows the request
    // ended far sooner than the connection time-out would end it.
    UpdateChecker checker (server.getBaseUrl(), 500);

    ASSERT_TRUE (waitForCompletion (checker, 6000));
    EXPECT_FALSE (checker.updateAvailable.load());
    EXPECT_EQ (server.getRequestCount(), 1);
}

// A valid reply trickled so slowly that it would complete long after the deadline.
TEST (UpdateCheckerConnection, DeadlineEndsASlowTrickle)
{
    LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket& socket, const std::atomic<bool>& stopping)
    {
        // About 40100 bytes sent in 100-byte pieces every 20 ms gives roughly 401 sends, around 8
        // s in all.
        const auto body = goodReply() + juce::String::repeatedString (" ", 40000);
        LocalHttpServer::send (socket, LocalHttpServer::header (200, {}, body.getNumBytesAsUTF8()));

        // 100 bytes every 20 ms: fast enough for curl's low-speed limit, 8 s in all.
        for (int start = 0; start < body.length() && ! stopping; start += 100)
        {
            // Stops as soon as a send fails, which happens once the checker has given up and
            // closed the connection.
            if (! LocalHttpServer::send (socket, body.substring (start, start + 100)))
                return;

            std::this_thread::sleep_for (std::chrono::milliseconds (20));
        }
    });

    // A deadline of 1000 with at most 5 s of waiting: completing at all proves the trickle was cut
    // off, since the full reply needs about 8 s.
    UpdateChecker checker (server.getBaseUrl(), 1000);

    ASSERT_TRUE (waitForCompletion (checker, 5000));
    EXPECT_FALSE (checker.updateAvailable.load());
}

// The processor can be destroyed while its check runs (a host's compatibility query,
// "Reset to default state"); the destructor cancels the request rather than waiting
// for a server that never answers.
TEST (UpdateCheckerConnection, DestroyingDuringARequestDoesNotWaitForTheServer)
{
    LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket&, const std::atomic<bool>& stopping)
    {
        LocalHttpServer::waitUntilStopping (stopping);
    });

    auto checker = std::make_unique<UpdateChecker> (server.getBaseUrl());
    // Waits until the request has arrived, so the reset below really lands during it.
    ASSERT_TRUE (waitUntil ([&] { return server.getRequestCount() == 1; }, 5000));
    EXPECT_FALSE (checker->checkComplete.load());

    const auto start = Clock::now();
    checker.reset();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);

    // 4 s is far less than a request held open until the server stops, so passing shows the
    // destructor cancelled instead of waiting.
    EXPECT_LT (waited.count(), 4000);
}

//==============================================================================
TEST (UpdateCheckerProcessor, EachProcessorChecksExactlyOnce)
{
    LocalHttpServer server (serve (200, goodReply ("0.5.0")));
    // The processor takes its service URL from the override, so every instance built below asks
    // this local server.
    const ScopedServiceUrl scoped (server.getBaseUrl().toRawUTF8());

    for (int instance = 1; instance <= 2; ++instance)
    {
        ZorvikAudioProcessor processor;
        ASSERT_TRUE (waitForCompletion (processor.updateChecker));

        EXPECT_TRUE (processor.updateChecker.updateAvailable.load());
        EXPECT_EQ (processor.updateChecker.getLatestVersion(), "0.5.0");
        EXPECT_EQ (processor.updateChecker.getDownloadUrl(), "https://zorvikaudio.com/download");
        // The count rises by exactly one per processor, so each instance makes one request and no
        // more.
        EXPECT_EQ (server.getRequestCount(), instance);
    }

    // Both logged requests must be the check request itself.
    EXPECT_EQ (server.getRequestLines(), juce::StringArray (requestLineForCheck, requestLineForCheck));
}

TEST (UpdateCheckerProcessor, ProcessorBuiltAndDestroyedAtOnceDoesNotWaitForTheServer)
{
    LocalHttpServer server ([] (const juce::String&, juce::StreamingSocket&, const std::atomic<bool>& stopping)
    {
        LocalHttpServer::waitUntilStopping (stopping);
    });
    const ScopedServiceUrl scoped (server.getBaseUrl().toRawUTF8());

    auto processor = std::make_unique<ZorvikAudioProcessor>();
    // Waits for the request to arrive before destroying the processor, so destruction happens
    // while the checker is blocked on it.
    ASSERT_TRUE (waitUntil ([&] { return server.getRequestCount() == 1; }, 5000));

    const auto start = Clock::now();
    processor.reset();
    const auto waited = std::chrono::duration_cast<std::chrono::milliseconds> (Clock::now() - start);

    EXPECT_LT (waited.count(), 4000);
}

TEST (UpdateCheckerReplies, OnlyAUsableAnswerCountsAsAChecked)
{
    // checkSucceeded reports whether a usable answer arrived, newer or not. The same version
    // counts as checked; success false, a body that is not JSON and a 500 status do not.
    const struct { const char* name; int status; juce::String body; bool succeeded; } cases[] = {
        { "newer",          200, goodReply ("0.4.0"), true },
        { "same version",   200, goodReply (UpdateChecker::getCurrentVersion()), true },
        { "success false",  200, R"({"success":false,"latest_version":"0.4.0"})", false },
        { "not JSON",       200, "<html>", false },
        { "server error",   500, goodReply ("0.4.0"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (serve (c.status, c.body));
        UpdateChecker checker (server.getBaseUrl());
        ASSERT_TRUE (waitForCompletion (checker));
        EXPECT_EQ (checker.checkSucceeded.load(), c.succeeded);
    }

    // An address with no test server behind it, so the check ends without any answer.
    UpdateChecker unreachable ("http://127.0.0.1:9/functions/v1");
    ASSERT_TRUE (waitForCompletion (unreachable));
    EXPECT_FALSE (unreachable.checkSucceeded.load());
}
