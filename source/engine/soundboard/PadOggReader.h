#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reads an Ogg Vorbis stream through libvorbisfile, telling the library when a read
    fails.

    A read of nothing short of the end of the file (a read error, or a read of a
    cancelled PadInput) reaches libvorbisfile as an error, never as the end of the
    file, and a seek that fails as a failed seek: libvorbisfile then gives up what it
    is doing at once, the open included, where it would otherwise take the file for
    shorter than it is, or go on looking back through it for a page it cannot read.

    While reading, progress is new ground: reads that fail keep a count, which only
    frames decoded past the furthest point reached so far clear. Once the count reaches
    PadInput::failedReadsBeforeEnd the stream ends at that point, as it would at the
    end of its file, so a file cut short or failing for good ends its pad, and its
    reader rests. The stream's channel count and rate are those of its first link
    (OggVorbisCheck makes sure every link has them). */
class PadOggReader : public juce::AudioFormatReader
{
public:
    /** Reads the stream, which it owns, and its headers. */
    explicit PadOggReader (juce::InputStream* stream);
    ~PadOggReader() override;

    /** True when the headers were read and give a rate and channels. */
    bool isOpen() const noexcept;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadOggReader)
};
