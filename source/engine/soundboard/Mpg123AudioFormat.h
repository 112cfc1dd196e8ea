#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads MP3 files through the system's libmpg123, a decoder that is maintained and
    fuzzed upstream, so that a damaged or hostile pad file costs a decoding error and
    nothing worse. Decodes only: there is no writer. */
class Mpg123AudioFormat : public juce::AudioFormat
{
public:
    Mpg123AudioFormat();
    ~Mpg123AudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override    { return {}; }
    bool canDoStereo() override                         { return true; }
    bool canDoMono() override                           { return true; }
    bool isCompressed() override                        { return true; }

    /** A reader giving 32-bit float samples, or nullptr when the stream holds no MPEG
        audio that libmpg123 can decode. Only the start of the stream is read: an MP3
        file's length is known only once it is decoded, so the reader says it is as long
        as can be, and its length becomes the last decoded frame's end once a read
        meets it (see PadStream). */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (Mpg123AudioFormat)
};
