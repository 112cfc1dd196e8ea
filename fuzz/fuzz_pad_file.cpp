// A pad file as the soundboard opens and plays it: the first byte picks the extension
// (so every format the pads read is reached), the rest is the file. It goes through
// the header check to its reader, the head is decoded, the ring read ahead and the
// sample played to its end and from the start again. Every frame played must be finite.
#include "FuzzTarget.h"
#include "PadFileInput.h"
#include "engine/soundboard/PadFileCheck.h"
#include "engine/soundboard/PadStream.h"

#include <cmath>

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);

    if (size == 0)
        return 0;

    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pads");
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile ("pad" + padfileinput::extensionFor (data[0]));
    file.replaceWithData (data + 1, size - 1);

    auto stream = PadStream::open (PadFileCheck::createReaderFor (padfileinput::formats(), file), file.getSize());
    file.deleteFile();

    if (stream == nullptr)
        return 0;

    // The ring is filled a piece at a time, as the read-ahead thread fills it, and
    // drained by the renderer, for at most a few seconds of the sample.
    float left[512], right[512];
    float* channels[] { left, right };
    constexpr int maxFrames = 1 << 18;

    for (int played = 0; played < maxFrames && ! stream->isAtEnd();)
    {
        stream->readAhead();
        const auto got = stream->read (channels, 2, 512);

        for (int i = 0; i < got; ++i)
            if (! (std::isfinite (left[i]) && std::isfinite (right[i])))
                std::abort();

        // A piece the reader has not reached yet counts as played, so this ends.
        played += juce::jmax (got, 512);
    }

    // A jump back to the start, as a restart or a loop makes.
    stream->rewind();
    stream->readAhead();
    stream->read (channels, 2, 512);
    return 0;
}
