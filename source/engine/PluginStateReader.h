#pragma once

#include <juce_core/juce_core.h>

#include <vector>

/** Reads the plug-in state block exactly in the form the processor writes it, and
    nothing else: "VC2!", a 32-bit little-endian text length, and one line of plain
    ASCII XML holding a "PARAMETERS" element whose only children are empty "PARAM"
    elements with an "id" and a "value" attribute.

    A host hands over whatever a project file holds, so the block is read by this
    small, non-recursive reader with a fixed size limit instead of a general XML
    parser: a damaged block costs one pass over its bytes and is then ignored. */
class PluginStateReader
{
public:
    /** Far above the few kilobytes a state holds; anything larger is not ours. */
    static constexpr size_t maxStateBytes = 256 * 1024;

    /** The longest parameter ID and value text taken. */
    static constexpr size_t maxAttributeLength = 128;

    struct Entry
    {
        juce::String id;
        double value = 0.0;
        bool hasValue = false;  // false when the value was missing or not a finite number
    };

    /** Reads a state block into entries, in the order of the block. Returns false, with
        entries empty, when the block is not exactly the form described above. */
    static bool read (const void* data, size_t numBytes, std::vector<Entry>& entries);

    /** A finite number in the plain decimal form ("-12.5", "0.001", "1e-06"), or false
        for anything else ("nan", "inf", "0x10", "12abc", a number beyond the double range). */
    static bool parseNumber (const char* text, size_t length, double& value) noexcept;
};
