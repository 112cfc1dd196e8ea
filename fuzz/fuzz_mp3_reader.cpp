// An MP3 pad file, decoded whole as a pad load would decode it.
#include "FuzzTarget.h"
#include "engine/soundboard/Mpg123AudioFormat.h"

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    Mpg123AudioFormat format;
    std::unique_ptr<juce::AudioFormatReader> reader (format.createReaderFor (new juce::MemoryInputStream (data, size, false), true));

    if (reader == nullptr)
        return 0;

    const auto length = (int) juce::jmin (reader->lengthInSamples, (juce::int64) 1 << 20);
    juce::AudioBuffer<float> buffer ((int) reader->numChannels, 4096);

    for (int start = 0; start < length; start += buffer.getNumSamples())
        reader->read (&buffer, 0, juce::jmin (buffer.getNumSamples(), length - start), start, true, true);

    // A jump back, as a looping pad makes.
    reader->read (&buffer, 0, 64, 0, true, true);
    return 0;
}
