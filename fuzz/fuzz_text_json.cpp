// Bytes as a file or an update reply holds them: the UTF-8 check, then the JSON reader.
#include "FuzzTarget.h"
#include "engine/DataFiles.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    juce::String text;

    if (decodeUtf8Text (data, size, text))
    {
        const auto parsed = parseJsonBounded (text, 8);

        // What was read can be written and read again.
        if (! parsed.isVoid())
            parseJsonBounded (juce::JSON::toString (parsed), 8);
    }

    return 0;
}
