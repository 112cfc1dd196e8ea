/*
 * Serves HTTP on loopback for tests. The constructor opens a listener on a port the system picks
 * and starts a thread that takes one connection at a time: it reads the request head, records the
 * first line under a mutex, and hands the path and socket to the handler. The destructor raises
 * the shared stopping flag and joins the thread, so handlers must watch that flag. The static
 * helpers write whole replies without SIGPIPE. ScopedServiceUrl sets UpdateChecker's environment
 * variable for one scope, and the last two functions build a canned update reply and a handler
 * that serves it.
 */
#pragma once

#include "update/UpdateChecker.h"

#include <juce_core/juce_core.h>

#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

// A stand-in for the update service on 127.0.0.1, for tests only: nothing here
// reaches any other address.

namespace testsupport
{
using Clock = std::chrono::steady_clock;

/** A one-connection-at-a-time HTTP server on 127.0.0.1 with a port of the system's
    choosing. The handler gets the request's path and answers on the socket; it
    should return when `stopping` turns true. */
class LocalHttpServer
{
public:
    using Handler = std::function<void (const juce::String& path, juce::StreamingSocket&, const std::atomic<bool>& stopping)>;

    explicit LocalHttpServer (Handler handlerToUse)
        : handler (std::move (handlerToUse))
    {
        // Port 0 lets the system choose a free port. If the listener fails, no thread starts and
        // isRunning() reports false.
        if (listener.createListener (0, "127.0.0.1"))
            thread = std::thread ([this] { run(); });
    }

    ~LocalHttpServer()
    {
        // This is set before the join because run() and readRequestLine check it between their 20
        // ms waits. A handler that never looks at it blocks destruction for ever.
        stopping = true;

        if (thread.joinable())
            thread.join();
    }

    bool isRunning() const          { return thread.joinable(); }
    juce::String getOrigin() const  { return "http://127.0.0.1:" + juce::String (listener.getBoundPort()); }
    juce::String getBaseUrl() const { return getOrigin() + "/functions/v1"; }

    juce::StringArray getRequestLines() const
    {
        const std::lock_guard<std::mutex> guard (mutex);
        // Returns a copy, so callers can read it while the server thread keeps adding lines.
        return requestLines;
    }

    int getRequestCount() const { return getRequestLines().size(); }

    //==============================================================================
    /** Sends all bytes; false once the client has gone. Never raises SIGPIPE. */
    static bool send (juce::StreamingSocket& socket, const juce::String& text)
    {
        const auto* data = text.toRawUTF8();
        auto remaining = text.getNumBytesAsUTF8();

        while (remaining > 0)
        {
            // MSG_NOSIGNAL turns a write to a closed peer into an error return instead of a
            // process-killing signal. Partial writes advance the pointer and loop.
            const auto sent = ::send (socket.getRawSocketHandle(), data, remaining, MSG_NOSIGNAL);

            if (sent <= 0)
                return false;

            data += sent;
            remaining -= (size_t) sent;
        }

        return true;
    }

    static juce::String header (int status, const juce::String& extraHeaders, size_t contentLength)
    {
        // The exact Content-Length and "Connection: close" mark where the body ends. Each line in
        // extraHeaders must end in CRLF, as redirect's does.
        return "HTTP/1.1 " + juce::String (status) + " Reply\r\n"
             + "Content-Type: application/json\r\n"
             + "Content-Length: " + juce::String ((juce::int64) contentLength) + "\r\n"
             + "Connection: close\r\n"
             + extraHeaders
             + "\r\n";
    }

    static void reply (juce::StreamingSocket& socket, int status, const juce::String& body, const juce::String& extraHeaders = {})
    {
        send (socket, header (status, extraHeaders, body.getNumBytesAsUTF8()) + body);
    }

    static void redirect (juce::StreamingSocket& socket, const juce::String& location)
    {
        // The body is empty, so Content-Length is 0.
        reply (socket, 302, {}, "Location: " + location + "\r\n");
    }

    static void waitUntilStopping (const std::atomic<bool>& stopping)
    {
        while (! stopping)
            std::this_thread::sleep_for (std::chrono::milliseconds (10));
    }

private:
    void run()
    {
        while (! stopping)
        {
            // The short wait keeps the loop checking stopping; with no pending connection it just
            // goes round again.
            if (listener.waitUntilReady (true, 20) != 1)
                continue;

            std::unique_ptr<juce::StreamingSocket> connection (listener.waitForNextConnection());

            if (connection == nullptr)
                continue;

            const auto requestLine = readRequestLine (*connection);

            // A connection that closes, times out or never sends a full head is dropped
            // unrecorded, and the handler is not called.
            if (requestLine.isEmpty())
                continue;

            {
                const std::lock_guard<std::mutex> guard (mutex);
                requestLines.add (requestLine);
            }

            // The path is the request line's second word, so "GET /functions/v1/latest-version
            // HTTP/1.1" gives "/functions/v1/latest-version". The socket closes when connection
            // leaves scope after the handler returns.
            handler (requestLine.fromFirstOccurrenceOf (" ", false, false).upToFirstOccurrenceOf (" ", false, false),
                     *connection, stopping);
        }
    }

    /** Reads the request head and returns its first line, or empty text. */
    juce::String readRequestLine (juce::StreamingSocket& connection)
    {
        juce::MemoryOutputStream head;
        const auto end = Clock::now() + std::chrono::seconds (5);

        // Any of stopping, 5 s passing or 16384 bytes read ends the loop with empty text. The
        // blank-line check comes first, so a head that arrived complete returns on the next turn.
        while (! stopping && Clock::now() < end && head.getDataSize() < 16384)
        {
            if (head.toString().contains ("\r\n\r\n"))
                return head.toString().upToFirstOccurrenceOf ("\r\n", false, false);

            if (connection.waitUntilReady (true, 20) != 1)
                continue;

            char buffer[1024];
            // A non-blocking read returns what is available; 0 or less means the peer closed or
            // the read failed.
            const auto got = connection.read (buffer, (int) sizeof (buffer), false);

            if (got <= 0)
                break;

            head.write (buffer, (size_t) got);
        }

        return {};
    }

    Handler handler;
    juce::StreamingSocket listener;
    std::atomic<bool> stopping { false };
    mutable std::mutex mutex;
    juce::StringArray requestLines;
    std::thread thread;
};

/** Sets ZORVIK_UPDATE_URL for one test and puts the old value back afterwards. */
class ScopedServiceUrl
{
public:
    explicit ScopedServiceUrl (const char* value)
    {
        // The old value is copied because setenv may invalidate the pointer getenv returned.
        if (const auto* old = std::getenv (UpdateChecker::serviceUrlVariable))
            previous = old;

        // nullptr removes the variable for the scope.
        if (value != nullptr)
            ::setenv (UpdateChecker::serviceUrlVariable, value, 1);
        else
            ::unsetenv (UpdateChecker::serviceUrlVariable);
    }

    ~ScopedServiceUrl()
    {
        // A variable that was absent before is removed again, not left set to an empty value.
        if (previous.has_value())
            ::setenv (UpdateChecker::serviceUrlVariable, previous->c_str(), 1);
        else
            ::unsetenv (UpdateChecker::serviceUrlVariable);
    }

private:
    std::optional<std::string> previous;
};

/** A reply of the update service announcing the given version. */
inline juce::String updateReply (const juce::String& version)
{
    return R"({"success": true, "latest_version": ")" + version
         + R"(", "download_url": "https://zorvikaudio.com/download", "release_notes": "Faster pads."})";
}

/** Answers the check's address with the given status and body, anything else with 404. */
inline LocalHttpServer::Handler serveUpdateReply (int status, const juce::String& body)
{
    // status and body are captured by value so the handler outlives the arguments. The stopping
    // flag goes unused because each reply returns at once.
    return [status, body] (const juce::String& path, juce::StreamingSocket& socket, const std::atomic<bool>&)
    {
        if (path == "/functions/v1/latest-version")
            LocalHttpServer::reply (socket, status, body);
        else
            LocalHttpServer::reply (socket, 404, "{}");
    };
}
} // namespace testsupport
