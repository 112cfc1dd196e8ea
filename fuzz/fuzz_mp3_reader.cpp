// An MP3 pad file, decoded whole as a pad load would decode it.
#include "FuzzTarget.h"
#include "engine/soundboard/Mpg123AudioFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Mpg123AudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    if (reader == nullptr)
        return 0;

    // The length is found as the stream is decoded: it ends at the read that meets it.
    constexpr juce::int64 maxLength = 1 << 20;
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, 4096);

    for (juce::int64 start = 0; start < juce::jmin (reader->lengthInSamples, maxLength); start += buffer.getNumSamples())
        reader->read (&buffer, 0, (int) juce::jmin ((juce::int64) buffer.getNumSamples(), reader->lengthInSamples - start), start, true, true);

    // A jump back, as a looping pad makes.
    reader->read (&buffer, 0, 64, 0, true, true);
    return 0;
}
