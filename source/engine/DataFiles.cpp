#include "DataFiles.h"

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <climits>
#include <cstdlib>
#include <limits>
#include <string>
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

bool isStrictUtf8 (const void* data, size_t numBytes) noexcept
{
    const auto* bytes = static_cast<const juce::uint8*> (data);
    size_t i = 0;

    while (i < numBytes)
    {
        const auto lead = bytes[i];

        if (lead == 0)
            return false;

        if (lead < 0x80)
        {
            ++i;
            continue;
        }

        size_t length;
        juce::uint32 codePoint, smallest;

        if      ((lead & 0xe0) == 0xc0) { length = 2; codePoint = lead & 0x1fu; smallest = 0x80; }
        else if ((lead & 0xf0) == 0xe0) { length = 3; codePoint = lead & 0x0fu; smallest = 0x800; }
        else if ((lead & 0xf8) == 0xf0) { length = 4; codePoint = lead & 0x07u; smallest = 0x10000; }
        else return false;

        if (numBytes - i < length)
            return false;

        for (size_t k = 1; k < length; ++k)
        {
            const auto next = bytes[i + k];

            if ((next & 0xc0) != 0x80)
                return false;

            codePoint = (codePoint << 6) | (next & 0x3fu);
        }

        // Overlong forms, encoded surrogate halves and values past the last code point
        // are what lets a decoder disagree with the byte count.
        if (codePoint < smallest || codePoint > 0x10ffff || (codePoint >= 0xd800 && codePoint <= 0xdfff))
            return false;

        i += length;
    }

    return true;
}

bool decodeUtf8Text (const void* data, size_t numBytes, juce::String& text)
{
    text = {};

    if (numBytes == 0)
        return true;

    if (data == nullptr || numBytes > (size_t) std::numeric_limits<int>::max() || ! isStrictUtf8 (data, numBytes))
        return false;

    // A byte-order mark that another editor put in front is not part of the text,
    // however many of them there are.
    auto* start = static_cast<const char*> (data);

    while (numBytes >= 3 && (juce::uint8) start[0] == 0xef && (juce::uint8) start[1] == 0xbb && (juce::uint8) start[2] == 0xbf)
    {
        start += 3;
        numBytes -= 3;
    }

    text = juce::String::fromUTF8 (start, (int) numBytes);
    return true;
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

    return decodeUtf8Text (data.getData(), data.getSize(), text);
}

namespace
{
    // JUCE's number parser adds digits into a 64-bit integer and exponent digits into
    // an int without checking: these limits keep every token well inside both.
    constexpr size_t maxIntegerDigits  = 18;
    constexpr size_t maxExponentDigits = 4;
    constexpr size_t maxNumberLength   = 64;

    bool isDigit (juce::uint8 c) noexcept       { return c >= '0' && c <= '9'; }
    bool isAsciiSpace (juce::uint8 c) noexcept  { return c == ' ' || (c >= 9 && c <= 13); }

    int hexValue (juce::uint8 c) noexcept
    {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    }

    /** The value of "\uXXXX" at bytes[i], or -1 when there is none. */
    int readEscapedUnit (const juce::uint8* bytes, size_t size, size_t i) noexcept
    {
        if (size - i < 6 || bytes[i] != '\\' || bytes[i + 1] != 'u')
            return -1;

        int value = 0;

        for (size_t k = 2; k < 6; ++k)
        {
            const auto digit = hexValue (bytes[i + k]);

            if (digit < 0)
                return -1;

            value = (value << 4) | digit;
        }

        return value;
    }

    /** Length of the number token at bytes[i], or 0 when its digits are more than the
        parser's arithmetic can take. */
    size_t measureNumber (const juce::uint8* bytes, size_t size, size_t i) noexcept
    {
        const auto start = i;
        auto countDigits = [&]
        {
            const auto first = i;
            while (i < size && isDigit (bytes[i]))
                ++i;
            return i - first;
        };

        if (countDigits() > maxIntegerDigits)
            return 0;

        if (i < size && bytes[i] == '.')
        {
            ++i;
            countDigits();
        }

        if (i < size && (bytes[i] == 'e' || bytes[i] == 'E'))
        {
            ++i;

            if (i < size && (bytes[i] == '+' || bytes[i] == '-'))
                ++i;

            if (countDigits() > maxExponentDigits)
                return 0;
        }

        return i - start > maxNumberLength ? 0 : i - start;
    }

    void appendUtf8 (std::string& out, juce::uint32 c)
    {
        if (c < 0x80)
        {
            out += (char) c;
        }
        else if (c < 0x800)
        {
            out += (char) (0xc0 | (c >> 6));
            out += (char) (0x80 | (c & 0x3f));
        }
        else if (c < 0x10000)
        {
            out += (char) (0xe0 | (c >> 12));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
        else
        {
            out += (char) (0xf0 | (c >> 18));
            out += (char) (0x80 | ((c >> 12) & 0x3f));
            out += (char) (0x80 | ((c >> 6) & 0x3f));
            out += (char) (0x80 | (c & 0x3f));
        }
    }

    /** One pass over the bytes of JSON text: checks nesting and numbers outside strings,
        and writes each escaped surrogate pair inside a string as its literal character
        into `rewritten` (left empty when nothing needed rewriting). */
    JsonReadProblem checkJsonBytes (const juce::uint8* bytes, size_t size, int maxDepth, std::string& rewritten)
    {
        int depth = 0;
        size_t copied = 0;
        juce::uint8 quote = 0;   // the open string's quote character, 0 outside strings

        auto replace = [&] (size_t from, size_t length, juce::uint32 character)
        {
            rewritten.append (reinterpret_cast<const char*> (bytes + copied), from - copied);
            appendUtf8 (rewritten, character);
            copied = from + length;
        };

        for (size_t i = 0; i < size;)
        {
            const auto c = bytes[i];

            if (quote != 0)
            {
                if (c == quote)
                {
                    quote = 0;
                    ++i;
                }
                else if (c != '\\')
                {
                    ++i;
                }
                else if (const auto unit = readEscapedUnit (bytes, size, i); unit >= 0xd800 && unit <= 0xdfff)
                {
                    const auto low = unit <= 0xdbff ? readEscapedUnit (bytes, size, i + 6) : -1;

                    if (low >= 0xdc00 && low <= 0xdfff)
                    {
                        replace (i, 12, 0x10000u + (((juce::uint32) unit - 0xd800u) << 10) + ((juce::uint32) low - 0xdc00u));
                        i += 12;
                    }
                    else
                    {
                        replace (i, 6, 0xfffd);
                        i += 6;
                    }
                }
                else
                {
                    i += 2;   // the escaped character, whatever it is, never ends the string
                }

                continue;
            }

            if (c == '"' || c == '\'')
            {
                quote = c;
                ++i;
            }
            else if (c == '[' || c == '{')
            {
                if (++depth > maxDepth)
                    return JsonReadProblem::tooDeep;

                ++i;
            }
            else if (c == ']' || c == '}')
            {
                if (--depth < 0)
                    return JsonReadProblem::notJson;

                ++i;
            }
            else if (c == '-')
            {
                // The parser reads the first character after a minus sign and the white
                // space behind it as a digit without looking: it must be one.
                do { ++i; } while (i < size && isAsciiSpace (bytes[i]));

                if (i == size || ! isDigit (bytes[i]))
                    return JsonReadProblem::notJson;
            }
            else if (isDigit (c))
            {
                const auto length = measureNumber (bytes, size, i);

                if (length == 0)
                    return JsonReadProblem::notJson;

                i += length;
            }
            else
            {
                ++i;
            }
        }

        if (copied > 0)
            rewritten.append (reinterpret_cast<const char*> (bytes + copied), size - copied);

        return JsonReadProblem::none;
    }
} // namespace

juce::var parseJsonBounded (const juce::String& text, int maxDepth, JsonReadProblem* problem)
{
    const auto fail = [problem] (JsonReadProblem why)
    {
        if (problem != nullptr)
            *problem = why;

        return juce::var();
    };

    const auto* bytes = reinterpret_cast<const juce::uint8*> (text.toRawUTF8());
    const auto size = text.getNumBytesAsUTF8();

    if (! isStrictUtf8 (bytes, size))
        return fail (JsonReadProblem::notJson);

    std::string rewritten;

    if (const auto why = checkJsonBytes (bytes, size, maxDepth, rewritten); why != JsonReadProblem::none)
        return fail (why);

    juce::var result;
    const auto parsed = rewritten.empty() ? juce::JSON::parse (text, result)
                                          : juce::JSON::parse (juce::String::fromUTF8 (rewritten.data(), (int) rewritten.size()), result);

    if (parsed.failed())
        return fail (JsonReadProblem::notJson);

    if (problem != nullptr)
        *problem = JsonReadProblem::none;

    return result;
}

juce::var readJsonFile (const juce::File& file, size_t maxBytes, int maxDepth, JsonReadProblem* problem)
{
    juce::String text;

    if (! readTextFileBounded (file, maxBytes, text))
    {
        if (problem != nullptr)
            *problem = ! isRegularFile (file)                    ? JsonReadProblem::unreadable
                     : file.getSize() > (juce::int64) maxBytes  ? JsonReadProblem::tooLarge
                                                                 : JsonReadProblem::notJson;
        return {};
    }

    return parseJsonBounded (text, maxDepth, problem);
}

namespace
{
    /** The number at the start of text, read as JUCE reads it (white space, a sign,
        "nan" or "inf", digits with a point and an exponent; what follows is ignored),
        but without JUCE's conversion, whose exponent and digit counters overflow. */
    double numberInText (const juce::String& text)
    {
        const auto* p = text.toRawUTF8();

        while (isAsciiSpace ((juce::uint8) *p))
            ++p;

        const bool negative = *p == '-';

        if (*p == '-' || *p == '+')
            ++p;

        if (juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 ("nan"), 3) == 0)
            return std::numeric_limits<double>::quiet_NaN();

        if (juce::CharacterFunctions::compareIgnoreCaseUpTo (juce::CharPointer_UTF8 (p), juce::CharPointer_UTF8 ("inf"), 3) == 0)
            return negative ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();

        // The longest decimal number here; an exponent counts only with a digit in it.
        const auto* start = p;
        int significantDigits = 0;
        bool seenPoint = false;

        for (;; ++p)
        {
            if (isDigit ((juce::uint8) *p))
            {
                if (! seenPoint && (significantDigits > 0 || *p != '0'))
                    ++significantDigits;
            }
            else if (*p == '.' && ! seenPoint)
            {
                seenPoint = true;
            }
            else
            {
                break;
            }
        }

        long exponent = 0;

        if (p != start && (*p == 'e' || *p == 'E'))
        {
            auto* e = p + 1;
            const bool negativeExponent = *e == '-';

            if (*e == '-' || *e == '+')
                ++e;

            if (isDigit ((juce::uint8) *e))
            {
                for (; isDigit ((juce::uint8) *e); ++e)
                    exponent = juce::jmin (exponent * 10 + (*e - '0'), 100000L);

                exponent = negativeExponent ? -exponent : exponent;
                p = e;
            }
        }

        double magnitude = 0.0;
        const auto result = std::from_chars (start, p, magnitude);

        if (result.ec == std::errc::result_out_of_range)
            magnitude = significantDigits + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
        else if (result.ec != std::errc())
            magnitude = 0.0;

        return negative ? -magnitude : magnitude;
    }

    /** Text as JUCE reads it as a flag: a whole number other than 0, "true" or "yes". */
    bool flagInText (const juce::String& text)
    {
        const auto* p = text.toRawUTF8();

        while (isAsciiSpace ((juce::uint8) *p))
            ++p;

        if (*p == '-')
            ++p;

        for (; isDigit ((juce::uint8) *p); ++p)
            if (*p != '0')
                return true;

        const auto trimmed = text.trim();
        return trimmed.equalsIgnoreCase ("true") || trimmed.equalsIgnoreCase ("yes");
    }

    /** A value as a double; text through numberInText. */
    double toNumber (const juce::var& value)
    {
        return value.isString() ? numberInText (value.toString()) : (double) value;
    }
} // namespace

int toClampedInt (const juce::var& value)
{
    const auto number = toNumber (value);

    if (std::isnan (number))
        return 0;

    constexpr auto lowest  = (double) std::numeric_limits<int>::min();
    constexpr auto highest = (double) std::numeric_limits<int>::max();
    return (int) juce::jlimit (lowest, highest, number);
}

float toClampedFloat (const juce::var& value)
{
    const auto number = toNumber (value);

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
    if (! isPlainValue (value))
        return fallback;

    return value.isString() ? flagInText (value.toString()) : (bool) value;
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
