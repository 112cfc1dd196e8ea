#pragma once

#include <juce_core/juce_core.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

/** Asks the update service once, on a background thread, whether a newer release
    than the running one exists, and holds the answer for the editor, the top bar and
    the About page.

    Constructing it starts the check; there is no retry and no re-check. The check
    thread runs the request on a thread of its own and watches it: the request
    thread stores the three strings under the lock, then sets updateAvailable; the
    check thread sets checkComplete once the request has ended. Readers test
    checkComplete first (where they wait for the end), then updateAvailable, and only
    then copy the strings.

    Destroying it cancels a request still in flight and joins both threads, so
    nothing they touch outlives the processor (a plug-in's code may be unloaded right
    after). The wait is short: the request is cancelled, the reply body is capped and
    the whole check has a deadline. */
class UpdateChecker
{
public:
    /** Where the service lives when ZORVIK_UPDATE_URL does not say otherwise. */
    static constexpr const char* defaultServiceBaseUrl = "https://updates.zorvikaudio.com/functions/v1";
    /** The environment variable that points the check at another service base
        (an http or https address), for development and tests. */
    static constexpr const char* serviceUrlVariable = "ZORVIK_UPDATE_URL";

    static constexpr int connectionTimeoutMs = 8000;
    static constexpr int maxRedirects = 5;
    static constexpr int defaultDeadlineMs = 15000;
    static constexpr int maxReplyBytes = 64 * 1024;
    static constexpr int maxVersionLength = 64;
    static constexpr int maxReleaseNotesLength = 4000;
    static constexpr int maxDownloadUrlLength = 2048;

    /** Starts the check against the service base from getServiceBaseUrl(). */
    UpdateChecker();

    /** Starts the check against the given service base ("/latest-version" is appended),
        giving up after `deadline` milliseconds. An empty base starts no request: the
        check completes at once with no update. */
    explicit UpdateChecker (const juce::String& baseUrl, int deadline = defaultDeadlineMs);

    /** Cancels a request still in flight and waits for the thread to end. */
    ~UpdateChecker();

    //==============================================================================
    std::atomic<bool> updateAvailable { false };
    std::atomic<bool> checkComplete   { false };
    /** Set before checkComplete when the service answered with a usable reply (a 200
        reply that parsed with "success": true), newer version or not; a check that
        ended without one must not read as "up to date". */
    std::atomic<bool> checkSucceeded  { false };

    juce::String getLatestVersion() const;
    juce::String getDownloadUrl() const;
    juce::String getReleaseNotes() const;

    /** When an update was found but its download address will not be opened (the
        service sent none, or one that isSafeDownloadUrl refuses), one line that tells
        the user so and why; empty text otherwise. */
    juce::String getDownloadRefusal() const;

    //==============================================================================
    /** The running version, the one the build was given. */
    static juce::String getCurrentVersion();

    /** The parts of a dotted version: split at every "." (empty parts count, an empty
        text has none), each part read like C's atol (leading white space, a sign, the
        digits up to the first other character; no digits gives 0). Parts beyond the
        range of int are clamped to it. */
    static std::vector<int> parseVersion (const juce::String& version);

    /** True when version a is greater than version b, part by part, a missing part
        counting as 0. */
    static bool isNewerVersion (const juce::String& a, const juce::String& b);

    /** True for an https address of at most maxDownloadUrlLength characters made only
        of the characters an address may hold (letters, digits and
        - . _ ~ : / ? # [ ] @ ! & ' ( ) * + , ; = %) but '$'. Opening an address in the
        browser goes through a shell on Linux, with the address in double quotes, so
        anything the shell would read there (double quotes, $, backquotes,
        backslashes), blanks and control characters keep an address from being opened. */
    static bool isSafeDownloadUrl (const juce::String& url);

    /** Why isSafeDownloadUrl refuses the address, as a short phrase about "its
        address"; empty text for an address it accepts. */
    static juce::String describeDownloadUrlProblem (const juce::String& url);

    /** The service base: ZORVIK_UPDATE_URL when it is set and not empty, else the
        default. A set value that is not an http or https address gives an empty text,
        so a mistyped override never falls back to the real service. */
    static juce::String getServiceBaseUrl();

private:
    //==============================================================================
    void runCheckThread();
    void waitForRequestOrDeadline();
    void checkForUpdate();
    bool fetchReply (juce::String& body);
    bool readReplyBody (juce::WebInputStream& stream, juce::String& body) const;

    //==============================================================================
    juce::CriticalSection lock;
    juce::String latestVersion;
    juce::String downloadUrl;
    juce::String releaseNotes;
    juce::String downloadUrlProblem;

    const juce::String serviceBaseUrl;
    const int deadlineMs;

    // The check thread watches the request thread: when the deadline passes or the
    // destructor asks to stop, it cancels the request in flight through activeRequest.
    std::mutex requestMutex;
    std::condition_variable requestEvent;
    juce::WebInputStream* activeRequest = nullptr;
    bool requestDone = false;
    std::atomic<bool> cancelled { false };

    std::thread checkThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (UpdateChecker)
};
