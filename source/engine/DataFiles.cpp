#include "DataFiles.h"

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <limits>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>
#include <sys/stat.h>

juce::File getSettingsFolder()
{
   #if JUCE_LINUX || JUCE_BSD
    // JUCE builds the application-data folder from HOME; an empty or relative HOME
    // would land the files in whatever folder the host happens to run in.
    if (const auto* home = std::getenv ("HOME"); home != nullptr && home[0] != '/')
        return {};
   #endif

    const auto base = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);
    const auto basePath = base.getFullPathName();

    if (basePath.isEmpty() || ! juce::File::isAbsolutePath (basePath))
        return {};

    return base.getChildFile ("Zorvik Audio").getChildFile ("ZORVIK");
}

juce::File getSettingsFile (const juce::String& fileName)
{
    const auto folder = getSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile (fileName);
}

bool isRegularFile (const juce::File& file)
{
    if (file == juce::File())
        return false;

    struct stat info {};
    return ::stat (file.getFullPathName().toRawUTF8(), &info) == 0 && S_ISREG (info.st_mode);
}

static juce::MemoryBlock toUtf8WithCrLf (const juce::String& text)
{
    // One pass over the UTF-8 bytes: every line end becomes CR LF, whether the text
    // came with LF or already with CR LF.
    const auto utf8 = text.toUTF8();
    const auto* bytes = utf8.getAddress();
    const auto length = utf8.sizeInBytes() - 1;

    juce::MemoryOutputStream out (length + length / 16 + 16);

    for (size_t i = 0; i < length; ++i)
    {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            out.writeByte ('\r');

        out.writeByte (bytes[i]);
    }

    return out.getMemoryBlock();
}

/** Writes all bytes and forces them to the disk. JUCE's buffered stream can miss a
    short write (a full disk returns fewer bytes without an error), so this checks
    every write itself. */
static bool writeWholeFile (const juce::File& file, const juce::MemoryBlock& data)
{
    const int fd = ::open (file.getFullPathName().toRawUTF8(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);

    if (fd < 0)
        return false;

    auto* bytes = static_cast<const char*> (data.getData());
    size_t remaining = data.getSize();
    bool ok = true;

    while (ok && remaining > 0)
    {
        const auto written = ::write (fd, bytes, remaining);

        if (written > 0)
        {
            bytes += written;
            remaining -= (size_t) written;
        }
        else if (written < 0 && errno == EINTR)
        {
            continue;
        }
        else
        {
            ok = false;
        }
    }

    ok = ok && ::fsync (fd) == 0;
    return ::close (fd) == 0 && ok;
}

bool writeTextFileAtomically (const juce::File& target, const juce::String& text)
{
    if (target == juce::File() || target.isDirectory())
        return false;

    if (! target.getParentDirectory().createDirectory().wasOk())
        return false;

    juce::TemporaryFile temp (target, juce::TemporaryFile::useHiddenFile);

    if (! writeWholeFile (temp.getFile(), toUtf8WithCrLf (text)))
        return false;

    // One rename: JUCE's own replace tries five times with pauses in between, which
    // would hold up the message thread for half a second on every failed save.
    return ::rename (temp.getFile().getFullPathName().toRawUTF8(), target.getFullPathName().toRawUTF8()) == 0;
}

bool setAsideUnreadableFile (const juce::File& file)
{
    const auto keptCopy = file.getSiblingFile (file.getFileName() + ".unreadable").getNonexistentSibling (false);
    return file.moveFileTo (keptCopy);
}

bool replaceJsonArrayFile (const juce::File& file, const juce::var& array, size_t maxBytes, int maxDepth)
{
    if (isRegularFile (file) && ! readJsonFile (file, maxBytes, maxDepth).isArray() && ! setAsideUnreadableFile (file))
        return false;

    return writeTextFileAtomically (file, juce::JSON::toString (array));
}

bool readTextFileBounded (const juce::File& file, size_t maxBytes, juce::String& text)
{
    if (! isRegularFile (file) || file.getSize() > (juce::int64) maxBytes)
        return false;

    juce::FileInputStream in (file);

    if (! in.openedOk())
        return false;

    juce::MemoryBlock data;
    const auto bytesRead = in.readIntoMemoryBlock (data, (ssize_t) maxBytes + 1);

    if ((size_t) bytesRead > maxBytes || in.getStatus().failed())
        return false;

    // A byte-order mark that another editor put in front is not part of the text.
    auto* start = static_cast<const char*> (data.getData());
    auto size = data.getSize();

    if (size >= 3 && (juce::uint8) start[0] == 0xef && (juce::uint8) start[1] == 0xbb && (juce::uint8) start[2] == 0xbf)
    {
        start += 3;
        size -= 3;
    }

    text = juce::String::fromUTF8 (start, (int) size);
    return true;
}

static bool isNestedWithin (const juce::String& text, int maxDepth)
{
    int depth = 0;
    bool inString = false;
    bool escaped = false;

    for (auto p = text.getCharPointer(); ! p.isEmpty(); ++p)
    {
        const auto c = *p;

        if (inString)
        {
            if (escaped)             escaped = false;
            else if (c == '\\')      escaped = true;
            else if (c == '"')       inString = false;
            continue;
        }

        if (c == '"')
            inString = true;
        else if (c == '[' || c == '{')
        {
            if (++depth > maxDepth)
                return false;
        }
        else if (c == ']' || c == '}')
            --depth;
    }

    return true;
}

juce::var parseJsonBounded (const juce::String& text, int maxDepth)
{
    if (! isNestedWithin (text, maxDepth))
        return {};

    juce::var result;

    if (juce::JSON::parse (text, result).failed())
        return {};

    return result;
}

juce::var readJsonFile (const juce::File& file, size_t maxBytes, int maxDepth)
{
    juce::String text;

    if (! readTextFileBounded (file, maxBytes, text))
        return {};

    return parseJsonBounded (text, maxDepth);
}

int toClampedInt (const juce::var& value)
{
    const auto number = (double) value;

    if (std::isnan (number))
        return 0;

    constexpr auto lowest  = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, number);
}

float toClampedFloat (const juce::var& value)
{
    const auto number = (double) value;

    if (std::isnan (number))
        return 0.0f;

    constexpr auto largest = (double) std::numeric_limits<float>::max();
    return (float) juce::jlimit (-largest, largest, number);
}

static bool isPlainValue (const juce::var& value)
{
    return value.isInt() || value.isInt64() || value.isDouble() || value.isBool() || value.isString();
}

int readIntMember (const juce::var& record, const juce::Identifier& name, int fallback)
{
    const auto value = record.getProperty (name, {});
    return isPlainValue (value) ? toClampedInt (value) : fallback;
}

float readFloatMember (const juce::var& record, const juce::Identifier& name, float fallback)
{
    const auto value = record.getProperty (name, {});
    return isPlainValue (value) ? toClampedFloat (value) : fallback;
}

bool readBoolMember (const juce::var& record, const juce::Identifier& name, bool fallback)
{
    const auto value = record.getProperty (name, {});
    return isPlainValue (value) ? (bool) value : fallback;
}

int readSettingsValue (const juce::File& file, int minValue, int maxValue)
{
    juce::String text;

    if (! readTextFileBounded (file, 4096, text))
        return 0;

    const auto trimmed = text.trim().toStdString();
    errno = 0;
    char* end = nullptr;
    const long value = std::strtol (trimmed.c_str(), &end, 10);

    if (end == trimmed.c_str() || errno == ERANGE || value < minValue || value > maxValue)
        return 0;

    return (int) value;
}

bool writeSettingsValue (const juce::File& file, int value)
{
    return writeTextFileAtomically (file, juce::String (value));
}
