/*
 * Runs one update check. The constructor starts a check thread, which starts a request thread and
 * waits on requestEvent until the request ends, the deadline passes or the destructor cancels. The
 * request thread fetches base + "/latest-version", caps and decodes the body, and parses it as
 * JSON. For a successful reply naming a newer version, it stores the version, the vetted address,
 * any refusal reason and the notes under the lock, then sets updateAvailable. requestMutex guards
 * activeRequest and requestDone so the watcher can cancel the stream in flight. checkComplete is
 * set only after the request thread has been joined.
 */
#include "UpdateChecker.h"

#include "engine/DataFiles.h"

#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace
{
    /** A reply member as text: strings as they are, numbers as their decimal text,
        anything else (objects, arrays, booleans, null) as empty text. */
    juce::String memberText (const juce::DynamicObject& object, const juce::Identifier& name)
    {
        const auto& value = object.getProperty (name);

        // A missing member gives a void var, which none of these tests accept, so it reads as
        // empty text.
        if (value.isString() || value.isInt() || value.isInt64() || value.isDouble())
            return value.toString();

        return {};
    }

    /** One version part, read like C's atol but clamped to the range of int. */
    int versionPartToInt (juce::String::CharPointerType text)
    {
        // Skips the same white space atol does: a space, or tab through carriage return.
        while (*text == ' ' || (*text >= '\t' && *text <= '\r'))
            ++text;

        bool negative = false;

        if (*text == '+' || *text == '-')
            negative = (text.getAndAdvance() == '-');

        long long value = 0;

        // The value is capped at INT_MAX + 1 after each digit, so a long digit run never
        // overflows. For example, "-99999999999" stops at 2147483648 and negates to INT_MIN, while
        // the positive form clamps to INT_MAX.
        while (*text >= '0' && *text <= '9')
            value = juce::jmin (value * 10 + (long long) (text.getAndAdvance() - '0'), (long long) INT_MAX + 1);

        if (negative)
            value = -value;

        return (int) juce::jlimit ((long long) INT_MIN, (long long) INT_MAX, value);
    }

    bool isHttpAddress (const juce::String& address)
    {
        return address.startsWithIgnoreCase ("http://") || address.startsWithIgnoreCase ("https://");
    }
} // namespace

//==============================================================================
UpdateChecker::UpdateChecker()
    : UpdateChecker (getServiceBaseUrl())
{
}

UpdateChecker::UpdateChecker (const juce::String& baseUrl, int deadline)
    : serviceBaseUrl (baseUrl),
      deadlineMs (juce::jmax (0, deadline))
{
    try
    {
        // checkThread is the last member declared, so every member the thread reads is already
        // constructed when it starts.
        checkThread = std::thread ([this] { runCheckThread(); });
    }
    catch (...)
    {
        // No thread, no check: it ends at once with no update.
        checkComplete = true;
    }
}

UpdateChecker::~UpdateChecker()
{
    {
        // cancelled is set under requestMutex so the watcher's wait predicate cannot miss it
        // between its test and its sleep.
        const std::lock_guard<std::mutex> guard (requestMutex);
        cancelled = true;
    }

    requestEvent.notify_all();

    // Only the check thread is joined here; it joins the request thread itself before ending, so
    // both threads are gone afterwards.
    if (checkThread.joinable())
        checkThread.join();
}

//==============================================================================
juce::String UpdateChecker::getLatestVersion() const
{
    const juce::ScopedLock sl (lock);
    return latestVersion;
}

juce::String UpdateChecker::getDownloadUrl() const
{
    const juce::ScopedLock sl (lock);
    return downloadUrl;
}

juce::String UpdateChecker::getReleaseNotes() const
{
    const juce::ScopedLock sl (lock);
    return releaseNotes;
}

juce::String UpdateChecker::getDownloadRefusal() const
{
    const juce::ScopedLock sl (lock);
    return downloadUrlProblem.isEmpty() ? juce::String() : "The download page wasn't opened: " + downloadUrlProblem + ".";
}

juce::String UpdateChecker::getCurrentVersion()
{
    return JucePlugin_VersionString;
}

//==============================================================================
std::vector<int> UpdateChecker::parseVersion (const juce::String& version)
{
    std::vector<int> parts;

    // An empty text gives no parts, "1..2" gives {1, 0, 2} and "1." gives {1, 0}.
    if (version.isEmpty())
        return parts;

    int start = 0;

    for (;;)
    {
        const auto dot = version.indexOfChar (start, '.');
        const auto part = dot < 0 ? version.substring (start) : version.substring (start, dot);
        parts.push_back (versionPartToInt (part.getCharPointer()));

        if (dot < 0)
            return parts;

        start = dot + 1;
    }
}

bool UpdateChecker::isNewerVersion (const juce::String& a, const juce::String& b)
{
    const auto partsA = parseVersion (a);
    const auto partsB = parseVersion (b);
    const auto count = juce::jmax (partsA.size(), partsB.size());

    for (size_t i = 0; i < count; ++i)
    {
        const auto partA = i < partsA.size() ? partsA[i] : 0;
        const auto partB = i < partsB.size() ? partsB[i] : 0;

        // The first differing part decides. For example, "1.10" against "1.9.5" gives {1, 10}
        // against {1, 9, 5}, and 10 > 9 makes a newer. "1.0" against "1" compares equal and gives
        // false.
        if (partA != partB)
            return partA > partB;
    }

    return false;
}

bool UpdateChecker::isSafeDownloadUrl (const juce::String& url)
{
    return describeDownloadUrlProblem (url).isEmpty();
}

juce::String UpdateChecker::describeDownloadUrlProblem (const juce::String& url)
{
    if (url.isEmpty())
        return "the update service sent no address for it";

    if (url.length() > maxDownloadUrlLength)
        return "its address is longer than " + juce::String (maxDownloadUrlLength) + " characters";

    if (! url.startsWithIgnoreCase ("https://"))
        return "its address isn't a secure (https) address";

    if (! juce::CharacterFunctions::isLetterOrDigit (url[8]))
        return "its address names no web site";

    // Every character an address may hold, except '$': the browser is started through
    // a shell with the address inside double quotes, where only $, backquote,
    // backslash and the double quote itself have a meaning (none of the others is an
    // address character, nor are blanks and control characters).
    if (! url.containsOnly ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789"
                            "-._~:/?#[]@!&'()*+,;=%"))
        return "its address holds characters that aren't safe to hand to the browser";

    return {};
}

juce::String UpdateChecker::getServiceBaseUrl()
{
    const auto* value = std::getenv (serviceUrlVariable);

    // An unset or empty variable selects the default; any other value replaces the default or
    // empties the base.
    if (value == nullptr || *value == 0)
        return defaultServiceBaseUrl;

    juce::String base;

    // A value that isn't valid UTF-8, isn't http or https, or holds white space gives an empty
    // base, on which fetchReply starts no request.
    if (! decodeUtf8Text (value, std::strlen (value), base) || ! isHttpAddress (base) || base.containsAnyOf (" \t\r\n"))
        return {};

    // Trailing slashes are dropped so that appending "/latest-version" leaves a single slash.
    while (base.endsWithChar ('/'))
        base = base.dropLastCharacters (1);

    return base;
}

//==============================================================================
void UpdateChecker::runCheckThread()
{
    std::thread request;

    try
    {
        // The request gets its own thread so that this thread can stop waiting at the deadline and
        // cancel the stream.
        request = std::thread ([this]
        {
            try
            {
                checkForUpdate();
            }
            catch (...) {} // out of memory in the middle of a reply: no update

            {
                // requestDone is set whether the check returned or threw, so the watcher wakes as
                // soon as the request ends.
                const std::lock_guard<std::mutex> guard (requestMutex);
                requestDone = true;
            }

            requestEvent.notify_all();
        });
    }
    catch (...)
    {
        // The request thread could not start: no update.
        checkComplete = true;
        return;
    }

    // The wait comes first so a late request is cancelled before the join. checkComplete follows
    // the join, so readers never see it while the request thread can still write the strings.
    waitForRequestOrDeadline();
    request.join();
    checkComplete = true;
}

void UpdateChecker::waitForRequestOrDeadline()
{
    std::unique_lock<std::mutex> guard (requestMutex);

    requestEvent.wait_for (guard, std::chrono::milliseconds (deadlineMs),
                           [this] { return requestDone || cancelled; });

    // A request that finished just before the deadline leaves requestDone true, and nothing is
    // cancelled.
    if (! requestDone)
    {
        // Past the deadline, or the owner is going away: stop the request. The
        // request thread sees `cancelled` before it starts one and between reads.
        cancelled = true;

        // activeRequest is non-null only between fetchReply's two locked blocks, so while
        // requestMutex is held here the stream it points at is still alive.
        if (activeRequest != nullptr)
            activeRequest->cancel();
    }
}

void UpdateChecker::checkForUpdate()
{
    juce::String body;

    if (! fetchReply (body))
        return;

    const auto reply = parseJsonBounded (body);
    const auto* object = reply.getDynamicObject();

    if (object == nullptr)
        return;

    const auto& success = object->getProperty ("success");

    // Only a boolean true counts; a string "true" or the number 1 is treated as a failed reply.
    if (! (success.isBool() && (bool) success))
        return;

    // Set before the version test, so an up-to-date reply still counts as a successful check.
    checkSucceeded = true;

    const auto version = memberText (*object, "latest_version").substring (0, maxVersionLength);

    if (! isNewerVersion (version, getCurrentVersion()))
        return;

    auto url = memberText (*object, "download_url");
    const auto urlProblem = describeDownloadUrlProblem (url);

    // A refused address is dropped, but the update is still reported; the reason reaches the user
    // through getDownloadRefusal.
    if (urlProblem.isNotEmpty())
        url = {};

    const auto notes = memberText (*object, "release_notes").substring (0, maxReleaseNotesLength);

    {
        const juce::ScopedLock sl (lock);
        latestVersion = version;
        downloadUrl = url;
        downloadUrlProblem = urlProblem;
        releaseNotes = notes;
    }

    // Set after the strings are stored and the lock is released, so a reader that sees it true
    // copies a complete set.
    updateAvailable = true;
}

bool UpdateChecker::fetchReply (juce::String& body)
{
    if (serviceBaseUrl.isEmpty())
        return false;

    // A GET with the parameters in the address (there are none) and no extra headers.
    juce::WebInputStream stream (juce::URL (serviceBaseUrl + "/latest-version"), false);
    stream.withConnectionTimeout (connectionTimeoutMs)
          .withNumRedirectsToFollow (maxRedirects);

    {
        const std::lock_guard<std::mutex> guard (requestMutex);

        // Tested under the same mutex the watcher cancels under: either the watcher finds
        // activeRequest and cancels it, or this finds cancelled and returns.
        if (cancelled)
            return false;

        activeRequest = &stream;
    }

    // The body is read only for a 200 reply with no stream error; the && chain stops at the first
    // failure.
    const auto received = stream.connect (nullptr)
                       && ! stream.isError()
                       && stream.getStatusCode() == 200
                       && readReplyBody (stream, body);

    {
        const std::lock_guard<std::mutex> guard (requestMutex);
        // Cleared before the stream leaves scope, so the watcher never cancels a destroyed stream.
        activeRequest = nullptr;
    }

    return received;
}

bool UpdateChecker::readReplyBody (juce::WebInputStream& stream, juce::String& body) const
{
    juce::MemoryBlock data;
    char buffer[1024];

    while (! stream.isExhausted())
    {
        if (cancelled)
            return false;

        // Asks for at most one byte past the cap, so an over-long reply is caught without reading
        // further. For example, with 65530 bytes held it asks for 65536 + 1 - 65530 = 7.
        const auto wanted = (int) juce::jmin (sizeof (buffer), (size_t) maxReplyBytes + 1 - data.getSize());
        const auto got = stream.read (buffer, wanted);

        if (got > 0)
            data.append (buffer, (size_t) got);

        if (data.getSize() > (size_t) maxReplyBytes)
            return false;
    }

    // A cancelled, failed or cut-short transfer leaves the stream in error.
    if (cancelled || stream.isError())
        return false;

    // The whole body is decoded once, after the loop, so a multi-byte character split across reads
    // is never cut.
    return decodeUtf8Text (data.getData(), data.getSize(), body);
}
