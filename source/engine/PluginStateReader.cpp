/*
 * Reads the processor's saved state block. It first checks the four-byte tag and the declared text
 * length. It then cuts the text at its first zero byte and rejects any byte outside printable
 * ASCII. Finally, a forward-only Cursor walks an optional XML declaration, one PARAMETERS element
 * and its PARAM children. readAttribute hands readDeclaration and readParam name and value spans
 * that point into the block. readParam turns them into an Entry, using parseNumber for the value.
 * Every failure returns false with entries empty, so a caller gets the whole list or nothing.
 */
#include "PluginStateReader.h"

#include <charconv>
#include <cmath>
#include <cstring>

namespace
{
    /** A cursor over the state's text. Every read checks the end first. */
    struct Cursor
    {
        // Next unread character; every method keeps it at or before end.
        const char* p;
        const char* end;

        bool atEnd() const noexcept { return p == end; }

        void skipSpace() noexcept
        {
            while (p != end && (*p == ' ' || *p == '\t' || *p == '\r' || *p == '\n'))
                ++p;
        }

        bool skip (const char* literal) noexcept
        {
            const auto length = std::strlen (literal);

            // The remaining length is compared before memcmp, so the comparison never reads past
            // end; on a mismatch p does not move.
            if ((size_t) (end - p) < length || std::memcmp (p, literal, length) != 0)
                return false;

            p += length;
            return true;
        }
    };

    bool isNameCharacter (char c) noexcept
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '_' || c == '-' || c == '.' || c == ':';
    }

    struct Attribute
    {
        const char* name = nullptr;
        size_t nameLength = 0;
        const char* value = nullptr;
        size_t valueLength = 0;

        bool is (const char* expected) const noexcept
        {
            return nameLength == std::strlen (expected) && std::memcmp (name, expected, nameLength) == 0;
        }
    };

    /** Reads ` name="value"` (either quote); false at the end of the attribute list
        or on anything malformed (ok tells which). Values hold no markup or entities:
        the processor never writes any. */
    bool readAttribute (Cursor& c, Attribute& attribute, bool& ok) noexcept
    {
        // Kept to tell whether any white space came before this attribute.
        const auto* before = c.p;
        c.skipSpace();
        ok = true;

        // False with ok still true is the normal end of the list, for example at "/>" or "?>".
        if (c.atEnd() || ! isNameCharacter (*c.p))
            return false;

        // For example, in `id="a"value="b"` the cursor stands on 'v' right after the closing
        // quote, nothing is skipped, and the element is rejected.
        if (c.p == before)
            return ok = false;   // attributes are separated by white space

        attribute.name = c.p;

        while (! c.atEnd() && isNameCharacter (*c.p))
            ++c.p;

        attribute.nameLength = (size_t) (c.p - attribute.name);
        c.skipSpace();

        if (! c.skip ("="))
            return ok = false;

        c.skipSpace();

        if (c.atEnd() || (*c.p != '"' && *c.p != '\''))
            return ok = false;

        const auto quote = *c.p++;
        attribute.value = c.p;

        while (! c.atEnd() && *c.p != quote)
        {
            if (*c.p == '<' || *c.p == '&')
                return ok = false;

            ++c.p;
        }

        if (c.atEnd())
            return ok = false;

        attribute.valueLength = (size_t) (c.p - attribute.value);
        ++c.p;
        // A name or value of 129 characters or more fails here, with ok set to false.
        return attribute.nameLength <= PluginStateReader::maxAttributeLength
            && attribute.valueLength <= PluginStateReader::maxAttributeLength
            ? true : (ok = false);
    }

    /** `<?xml version="1.0" encoding="UTF-8"?>` as the writer puts it first. */
    bool readDeclaration (Cursor& c) noexcept
    {
        if (! c.skip ("<?xml"))
            return true;   // the declaration is optional

        Attribute attribute;
        bool ok = true;

        while (readAttribute (c, attribute, ok))
        {
            // Only the encoding is checked, and it must be exactly "UTF-8" in that case; other
            // attributes such as version may hold any value.
            if (attribute.is ("encoding") && ! (attribute.valueLength == 5 && std::memcmp (attribute.value, "UTF-8", 5) == 0))
                return false;
        }

        if (! ok)
            return false;

        c.skipSpace();
        return c.skip ("?>");
    }

    /** One `<PARAM id="..." value="..."/>`. */
    bool readParam (Cursor& c, PluginStateReader::Entry& entry) noexcept
    {
        // The name-character test after "<PARAM" rejects longer tag names such as "<PARAMS".
        if (! c.skip ("<PARAM") || c.atEnd() || isNameCharacter (*c.p))
            return false;

        Attribute attribute;
        bool ok = true, sawId = false, sawValue = false;

        while (readAttribute (c, attribute, ok))
        {
            // A repeated id or value, or any other attribute name, rejects the whole element.
            if (attribute.is ("id") && ! sawId)
            {
                sawId = true;
                entry.id = juce::String (attribute.value, attribute.valueLength);
            }
            else if (attribute.is ("value") && ! sawValue)
            {
                sawValue = true;
                // An unreadable number still keeps the element, only with hasValue false.
                entry.hasValue = PluginStateReader::parseNumber (attribute.value, attribute.valueLength, entry.value);
            }
            else
            {
                return false;
            }
        }

        c.skipSpace();
        // The value attribute may be missing; the id may not.
        return ok && sawId && c.skip ("/>");
    }
} // namespace

bool PluginStateReader::parseNumber (const char* text, size_t length, double& value) noexcept
{
    // Only the characters of a plain decimal number: this keeps out the "nan", "inf"
    // and hexadecimal forms. from_chars takes no leading plus sign, so it is skipped here.
    const auto* start = text;
    const auto* end = text + length;

    if (start != end && *start == '+')
        ++start;

    if (start == end)
        return false;

    // This filter lets through some malformed arrangements such as "1-2" or "++5"; from_chars then
    // rejects them through its error code or an unused tail.
    for (auto* p = start; p != end; ++p)
        if (! ((*p >= '0' && *p <= '9') || *p == '.' || *p == '-' || *p == '+' || *p == 'e' || *p == 'E'))
            return false;

    double parsed = 0.0;
    const auto result = std::from_chars (start, end, parsed);

    // "1e999" fails here with an out-of-range error code.
    if (result.ec != std::errc() || result.ptr != end || ! std::isfinite (parsed))
        return false;

    // The value is written only on success; on every failure path it is left as it was.
    value = parsed;
    return true;
}

bool PluginStateReader::read (const void* data, size_t numBytes, std::vector<Entry>& entries)
{
    entries.clear();

    constexpr juce::uint8 magic[] = { 'V', 'C', '2', '!' };
    const auto* bytes = static_cast<const juce::uint8*> (data);

    // The header is 8 bytes: the tag, then the 32-bit text length.
    if (bytes == nullptr || numBytes < 8 || numBytes > maxStateBytes || std::memcmp (bytes, magic, 4) != 0)
        return false;

    const auto declaredLength = (size_t) juce::ByteOrder::littleEndianInt (bytes + 4);

    // For example, with 100 bytes a declared length of 93 is rejected, since only 92 bytes follow
    // the header.
    if (declaredLength > numBytes - 8)
        return false;

    // The text ends at its terminating zero or at the declared length, whichever comes first.
    const auto* text = reinterpret_cast<const char*> (bytes + 8);
    const auto* zero = static_cast<const char*> (std::memchr (text, 0, declaredLength));
    Cursor c { text, zero != nullptr ? zero : text + declaredLength };

    // Bytes above 0x7e are rejected here whether char is signed or not.
    for (auto* p = c.p; p != c.end; ++p)
        if (! ((*p >= 0x20 && *p < 0x7f) || *p == '\t' || *p == '\r' || *p == '\n'))
            return false;

    c.skipSpace();

    if (! readDeclaration (c))
        return false;

    c.skipSpace();

    if (! c.skip ("<PARAMETERS"))
        return false;

    c.skipSpace();

    // An empty `<PARAMETERS/>` is a valid state with no entries.
    if (c.skip ("/>"))
    {
        c.skipSpace();
        return c.atEnd();
    }

    if (! c.skip (">"))
        return false;

    for (;;)
    {
        c.skipSpace();

        // Checked before readParam, so the closing tag is never taken for a PARAM.
        if (c.skip ("</PARAMETERS"))
            break;

        Entry entry;

        if (! readParam (c, entry))
        {
            // Entries read before the bad element are dropped.
            entries.clear();
            return false;
        }

        entries.push_back (std::move (entry));
    }

    c.skipSpace();
    const auto closed = c.skip (">");
    c.skipSpace();

    // Anything but white space after the closing tag rejects the block.
    if (! closed || ! c.atEnd())
    {
        entries.clear();
        return false;
    }

    return true;
}
