#include "PadFlacReader.h"

#include "PadInput.h"

#include <FLAC/stream_decoder.h>

#include <cstring>
#include <limits>
#include <vector>

/** libFLAC's decoder, its callbacks, and the last frame it decoded. */
struct PadFlacReader::Decoder
{
    explicit Decoder (PadFlacReader& ownerToUse) : owner (ownerToUse), handle (FLAC__stream_decoder_new()) {}

    ~Decoder()
    {
        if (handle != nullptr)
            FLAC__stream_decoder_delete (handle);
    }

    bool start()
    {
        return handle != nullptr
            && FLAC__stream_decoder_init_stream (handle, read, seek, tell, length, isAtEnd, write, metadata, error, this)
                   == FLAC__STREAM_DECODER_INIT_STATUS_OK
            && FLAC__stream_decoder_process_until_end_of_metadata (handle);
    }

    /** Back to the first frame: the decoder reads the stream again from its start. */
    bool startOver()
    {
        frameStart = frameLength = 0;
        hasNextFrameByte = false;
        mustResume = false;
        return FLAC__stream_decoder_reset (handle) && FLAC__stream_decoder_process_until_end_of_metadata (handle);
    }

    /** After a read that failed: the decoder drops what it holds and reads on from the
        end of the last frame it decoded, as if the read had not happened. */
    bool resume()
    {
        if (! hasNextFrameByte)
            return startOver();

        mustResume = false;
        return FLAC__stream_decoder_flush (handle) && owner.input->setPosition ((juce::int64) nextFrameByte);
    }

    /** Decodes the frame after the current one; false at the end of the stream. */
    bool decodeNextFrame()
    {
        const auto next = frameStart + frameLength;

        for (;;)
        {
            const auto state = FLAC__stream_decoder_get_state (handle);

            if (state == FLAC__STREAM_DECODER_END_OF_STREAM || state >= FLAC__STREAM_DECODER_OGG_ERROR)
                return false;

            hasNewFrame = false;

            if (! FLAC__stream_decoder_process_single (handle))
                return false;

            if (hasNewFrame)
            {
                frameStart = next;
                hasNextFrameByte = FLAC__stream_decoder_get_decode_position (handle, &nextFrameByte);

                // Only new ground is progress: frames decoded again after starting
                // over clear no failed read.
                if (frameStart + frameLength > furthest)
                {
                    furthest = frameStart + frameLength;
                    failedReads = 0;
                }

                return true;
            }
        }
    }

    //==============================================================================
    static FLAC__StreamDecoderReadStatus read (const FLAC__StreamDecoder*, FLAC__byte buffer[], size_t* bytes, void* data)
    {
        auto& in = *static_cast<Decoder*> (data)->owner.input;
        const auto got = in.read (buffer, (int) juce::jmin (*bytes, (size_t) (1 << 20)));
        *bytes = (size_t) juce::jmax (0, got);

        // A read that fails before the end stops the decoder where it is, instead of
        // letting it skip to the next frame it finds.
        if (got > 0)
            return FLAC__STREAM_DECODER_READ_STATUS_CONTINUE;

        return PadInput::isAtItsEnd (in) ? FLAC__STREAM_DECODER_READ_STATUS_END_OF_STREAM
                                         : FLAC__STREAM_DECODER_READ_STATUS_ABORT;
    }

    static FLAC__StreamDecoderSeekStatus seek (const FLAC__StreamDecoder*, FLAC__uint64 offset, void* data)
    {
        auto& in = *static_cast<Decoder*> (data)->owner.input;
        return offset <= (FLAC__uint64) in.getTotalLength() && in.setPosition ((juce::int64) offset)
                   ? FLAC__STREAM_DECODER_SEEK_STATUS_OK
                   : FLAC__STREAM_DECODER_SEEK_STATUS_ERROR;
    }

    static FLAC__StreamDecoderTellStatus tell (const FLAC__StreamDecoder*, FLAC__uint64* offset, void* data)
    {
        *offset = (FLAC__uint64) static_cast<Decoder*> (data)->owner.input->getPosition();
        return FLAC__STREAM_DECODER_TELL_STATUS_OK;
    }

    static FLAC__StreamDecoderLengthStatus length (const FLAC__StreamDecoder*, FLAC__uint64* bytes, void* data)
    {
        *bytes = (FLAC__uint64) static_cast<Decoder*> (data)->owner.input->getTotalLength();
        return FLAC__STREAM_DECODER_LENGTH_STATUS_OK;
    }

    static FLAC__bool isAtEnd (const FLAC__StreamDecoder*, void* data)
    {
        return static_cast<Decoder*> (data)->owner.input->isExhausted();
    }

    static void metadata (const FLAC__StreamDecoder*, const FLAC__StreamMetadata* block, void* data)
    {
        auto& self = *static_cast<Decoder*> (data);

        // Read again whenever the decoder starts over; the first reading holds.
        if (block->type != FLAC__METADATA_TYPE_STREAMINFO || self.hasStreamInfo)
            return;

        self.hasStreamInfo = true;
        const auto& info = block->data.stream_info;
        self.owner.sampleRate = info.sample_rate;
        self.owner.bitsPerSample = info.bits_per_sample;
        self.owner.numChannels = info.channels;
        self.owner.lengthInSamples = info.total_samples > 0 ? (juce::int64) info.total_samples
                                                      : std::numeric_limits<juce::int64>::max();
        self.owner.usesFloatingPointData = false;
    }

    static FLAC__StreamDecoderWriteStatus write (const FLAC__StreamDecoder*, const FLAC__Frame* frame,
                                                 const FLAC__int32* const buffer[], void* data)
    {
        auto& self = *static_cast<Decoder*> (data);
        const auto channels = (int) self.owner.numChannels;
        const auto samples = (int) frame->header.blocksize;

        if ((int) self.frame.size() < channels * samples)
            self.frame.resize ((size_t) (channels * samples));

        // Samples as JUCE reads integers: the top bits of 32.
        const auto shift = 32 - (int) juce::jlimit (1u, 32u, frame->header.bits_per_sample);

        for (int ch = 0; ch < channels; ++ch)
        {
            auto* out = self.frame.data() + ch * samples;

            if (ch < (int) frame->header.channels && buffer[ch] != nullptr)
                for (int i = 0; i < samples; ++i)
                    out[i] = (int) ((juce::uint32) buffer[ch][i] << shift);
            else
                std::fill (out, out + samples, 0);
        }

        self.frameLength = samples;
        self.hasNewFrame = true;
        return FLAC__STREAM_DECODER_WRITE_STATUS_CONTINUE;
    }

    static void error (const FLAC__StreamDecoder*, FLAC__StreamDecoderErrorStatus, void*) {}

    //==============================================================================
    PadFlacReader& owner;
    FLAC__StreamDecoder* handle;

    // The last frame decoded: its samples, channel after channel, and where it lies.
    std::vector<int> frame;
    juce::int64 frameStart = 0;
    int frameLength = 0;
    bool hasNewFrame = false;

    // Where the frame after the last one decoded begins in the stream, if known.
    FLAC__uint64 nextFrameByte = 0;
    bool hasNextFrameByte = false;

    // The end of the furthest frame ever decoded, the reads that failed before the end
    // of the file since it was reached, and whether the next read must pick up after a
    // failed one.
    juce::int64 furthest = 0;
    int failedReads = 0;
    bool mustResume = false;

    bool hasStreamInfo = false;
};

//==============================================================================
PadFlacReader::PadFlacReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "FLAC file"), decoder (std::make_unique<Decoder> (*this))
{
    sampleRate = 0;
    numChannels = 0;

    if (! decoder->start() || ! isOpen())
        sampleRate = 0;
}

PadFlacReader::~PadFlacReader() = default;

bool PadFlacReader::isOpen() const noexcept
{
    return sampleRate > 0 && numChannels > 0;
}

bool PadFlacReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                 juce::int64 startSampleInFile, int numSamples)
{
    if (! isOpen())
        return false;

    auto& d = *decoder;

    if (startSampleInFile < d.frameStart)
    {
        if (! d.startOver())
            return false;
    }
    else if (d.mustResume)
    {
        // One that cannot is left in its failed state: its next frame fails too.
        d.resume();
    }

    bool retried = false;

    auto position = startSampleInFile;
    auto offset = startOffsetInDestBuffer;
    auto remaining = numSamples;

    while (remaining > 0)
    {
        const auto frameEnd = d.frameStart + d.frameLength;

        if (position >= frameEnd)
        {
            if (d.decodeNextFrame())
                continue;

            // A read that failed before the end of the file: the decoder reads on after
            // the last frame it decoded, at once and once more at the next read; the
            // stretch between is silent. A file that cannot be read past a point ends
            // there.
            const auto atEnd = PadInput::isAtItsEnd (*input) || ++d.failedReads >= PadInput::failedReadsBeforeEnd;

            if (! atEnd && ! retried)
            {
                retried = true;

                if (d.resume())
                    continue;
            }

            d.mustResume = ! atEnd;

            // Past the last frame: silence, and the stream ends at the furthest frame
            // decoded, whatever its header said.
            if (atEnd)
                lengthInSamples = juce::jmin (lengthInSamples, d.furthest);

            for (int ch = 0; ch < numDestChannels; ++ch)
                if (destSamples[ch] != nullptr)
                    std::fill (destSamples[ch] + offset, destSamples[ch] + offset + remaining, 0);

            break;
        }

        const auto count = (int) juce::jmin ((juce::int64) remaining, frameEnd - position);
        const auto from = (int) (position - d.frameStart);

        for (int ch = 0; ch < numDestChannels && ch < (int) numChannels; ++ch)
            if (destSamples[ch] != nullptr)
                std::memcpy (destSamples[ch] + offset, d.frame.data() + ch * d.frameLength + from, (size_t) count * sizeof (int));

        position += count;
        offset += count;
        remaining -= count;
    }

    return true;
}
