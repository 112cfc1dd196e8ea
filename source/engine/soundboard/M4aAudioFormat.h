#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

/** Reads ".m4a" files (AAC or Apple Lossless in an MPEG-4 container) through the
    system's libavformat and libavcodec, decoders that are maintained and fuzzed
    upstream. Decodes only: there is no writer.

    The libraries see nothing but the stream they are given: every byte comes through
    callbacks that read the JUCE stream (so a cancelled PadInput stops them at their
    next read), only the MPEG-4 demuxer is used, with no probing of other formats, and
    any attempt to open another file or a network address (a reference to external
    media in the file) is refused. Only a file with an AAC or Apple Lossless track is
    opened; the first such track is played, every other track is skipped unread. The
    demuxer and the decoder run on the calling thread: neither starts threads. */
class M4aAudioFormat : public juce::AudioFormat
{
public:
    M4aAudioFormat();
    ~M4aAudioFormat() override;

    juce::Array<int> getPossibleSampleRates() override;
    juce::Array<int> getPossibleBitDepths() override    { return {}; }
    bool canDoStereo() override                         { return true; }
    bool canDoMono() override                           { return true; }
    bool isCompressed() override                        { return true; }

    /** A reader giving 32-bit float samples, or nullptr when the stream holds no AAC
        or Apple Lossless track that decodes. The rate and channels are those of the
        first decoded frame; the length is the track's own, lowered once a read meets
        the end of what decodes (see PadStream). */
    juce::AudioFormatReader* createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails) override;

    using juce::AudioFormat::createWriterFor;
    juce::AudioFormatWriter* createWriterFor (juce::OutputStream*, double, unsigned int, int,
                                              const juce::StringPairArray&, int) override { return nullptr; }

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (M4aAudioFormat)
};
