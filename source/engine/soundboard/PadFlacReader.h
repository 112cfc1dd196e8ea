#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include <memory>

/** Reads a FLAC stream through libFLAC, forward only, trusting its frames no further
    than it must.

    JUCE's own FLAC reader takes every frame to have the channel count of the stream's
    STREAMINFO (a frame with fewer channels hands it pointers to channels that are not
    there), keeps the length in 32 bits, and goes back with libFLAC's seek, which
    follows the seek table and the totals the file claims and can search a damaged
    file for ever. This reader copies each frame's own channels (a channel a frame
    lacks reads as silence), keeps the length whole, and never seeks: going back starts
    the decoder over at the first frame and decodes up to the place wanted, which costs
    what that stretch costs to decode (a pad only ever goes back to the end of the
    second it keeps in memory).

    A stream whose STREAMINFO does not give its length says it is as long as can be,
    and its length becomes the end of its last frame once a read meets it (see
    PadStream): nothing is decoded ahead to count the frames.

    A read that fails before the end of the file is picked up again after the last
    frame decoded. Only frames past the furthest one ever decoded count as progress:
    once PadInput::failedReadsBeforeEnd reads have failed without it, the stream ends
    at that frame, as at the end of its file, whatever its STREAMINFO says. */
class PadFlacReader : public juce::AudioFormatReader
{
public:
    /** Reads the stream, which it owns, and its metadata. */
    explicit PadFlacReader (juce::InputStream* stream);
    ~PadFlacReader() override;

    /** True when the stream's STREAMINFO was read and gives a rate and channels. */
    bool isOpen() const noexcept;

    bool readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                      juce::int64 startSampleInFile, int numSamples) override;

private:
    struct Decoder;
    std::unique_ptr<Decoder> decoder;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadFlacReader)
};
