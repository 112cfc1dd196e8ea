#include "PadOggReader.h"

#include "PadInput.h"

// The library's ready-made callbacks read FILE handles; these are ours.
#define OV_EXCLUDE_STATIC_CALLBACKS
#include <vorbis/vorbisfile.h>

#include <cerrno>
#include <limits>

namespace
{
    // The most frames asked of the decoder in one go.
    constexpr int maxDecodeFrames = 4096;
}

/** libvorbisfile's decoder, its callbacks, and where it stands. */
struct PadOggReader::Decoder
{
    explicit Decoder (juce::InputStream& in) : input (in) {}

    ~Decoder()
    {
        if (isOpen)
            ov_clear (&file);
    }

    bool open()
    {
        ov_callbacks callbacks {};
        callbacks.read_func = read;
        callbacks.seek_func = seek;
        callbacks.close_func = nullptr;   // the stream belongs to the reader
        callbacks.tell_func = tell;

        isOpen = ov_open_callbacks (&input, &file, nullptr, 0, callbacks) == 0;
        return isOpen;
    }

    /** A read that failed where no new ground has been reached since the last one
        that did; enough of them end the stream at the furthest point reached. */
    void noteFailedRead (PadOggReader& owner)
    {
        if (++failedReads >= PadInput::failedReadsBeforeEnd)
            owner.lengthInSamples = juce::jmin (owner.lengthInSamples, furthest);
    }

    void noteDecodedUpTo (juce::int64 end)
    {
        if (end > furthest)
        {
            furthest = end;
            failedReads = 0;
        }
    }

    //==============================================================================
    static size_t read (void* buffer, size_t size, size_t count, void* data)
    {
        auto& in = *static_cast<juce::InputStream*> (data);
        const auto got = in.read (buffer, (int) juce::jmin (size * count, (size_t) (1 << 20)));

        if (got > 0)
            return (size_t) got / juce::jmax ((size_t) 1, size);

        // libvorbisfile tells a failed read from the end of the file by errno alone.
        if (! PadInput::isAtItsEnd (in))
            errno = EIO;

        return 0;
    }

    static int seek (void* data, ogg_int64_t offset, int whence)
    {
        auto& in = *static_cast<juce::InputStream*> (data);
        juce::int64 base = 0;

        if (whence == SEEK_CUR)
            base = in.getPosition();
        else if (whence == SEEK_END)
            base = in.getTotalLength();
        else if (whence != SEEK_SET)
            return -1;

        const auto target = base + (juce::int64) offset;
        return target >= 0 && in.setPosition (target) ? 0 : -1;
    }

    static long tell (void* data)
    {
        return (long) static_cast<juce::InputStream*> (data)->getPosition();
    }

    //==============================================================================
    juce::InputStream& input;
    OggVorbis_File file {};
    bool isOpen = false;

    // The frame the decoder gives next (-1: not known, it must seek), the furthest
    // frame decoded, and the reads that failed since that was reached.
    juce::int64 position = 0;
    juce::int64 furthest = 0;
    int failedReads = 0;
};

//==============================================================================
PadOggReader::PadOggReader (juce::InputStream* stream)
    : juce::AudioFormatReader (stream, "Ogg-Vorbis file"), decoder (std::make_unique<Decoder> (*stream))
{
    sampleRate = 0;
    numChannels = 0;
    bitsPerSample = 32;
    usesFloatingPointData = true;

    if (! decoder->open())
        return;

    if (const auto* info = ov_info (&decoder->file, -1); info != nullptr && info->channels > 0 && info->rate > 0)
    {
        numChannels = (unsigned int) info->channels;
        sampleRate = (double) info->rate;
        const auto total = ov_pcm_total (&decoder->file, -1);
        lengthInSamples = total >= 0 ? (juce::int64) total : std::numeric_limits<juce::int64>::max();
    }
}

PadOggReader::~PadOggReader() = default;

bool PadOggReader::isOpen() const noexcept
{
    return decoder->isOpen && sampleRate > 0 && numChannels > 0;
}

bool PadOggReader::readSamples (int* const* destSamples, int numDestChannels, int startOffsetInDestBuffer,
                                juce::int64 startSampleInFile, int numSamples)
{
    if (! isOpen())
        return false;

    auto& d = *decoder;

    // A read that fails is tried again at once, so a read error that passes costs
    // nothing; after that the rest of this read is silent.
    for (int tries = 0; tries < 2 && numSamples > 0 && startSampleInFile < lengthInSamples; ++tries)
    {
        if (startSampleInFile != d.position)
        {
            d.position = ov_pcm_seek (&d.file, (ogg_int64_t) startSampleInFile) == 0 ? startSampleInFile : -1;

            if (d.position < 0)
            {
                d.noteFailedRead (*this);
                continue;
            }
        }

        while (numSamples > 0)
        {
            float** pcm = nullptr;
            int link = 0;
            const auto got = ov_read_float (&d.file, &pcm, juce::jmin (numSamples, maxDecodeFrames), &link);

            // A gap in the data: the decoder has found its way past it.
            if (got == OV_HOLE)
                continue;

            if (got <= 0)
            {
                if (got == 0 && PadInput::isAtItsEnd (d.input))
                    lengthInSamples = juce::jmin (lengthInSamples, d.position);
                else
                    d.noteFailedRead (*this);

                break;
            }

            const auto* info = ov_info (&d.file, link);
            const auto linkChannels = info != nullptr ? info->channels : 0;
            const auto count = (int) juce::jmin ((long) numSamples, got);

            for (int ch = 0; ch < numDestChannels; ++ch)
            {
                if (destSamples[ch] == nullptr)
                    continue;

                auto* out = reinterpret_cast<float*> (destSamples[ch]) + startOffsetInDestBuffer;

                if (ch < (int) numChannels && ch < linkChannels)
                    juce::FloatVectorOperations::copy (out, pcm[ch], count);
                else
                    juce::FloatVectorOperations::clear (out, count);
            }

            startOffsetInDestBuffer += count;
            startSampleInFile += count;
            numSamples -= count;
            d.position += count;
            d.noteDecodedUpTo (d.position);
        }
    }

    // Past the end, or after a read that failed twice, the rest is silence.
    PadInput::silenceRest (destSamples, numDestChannels, startOffsetInDestBuffer, numSamples);

    return true;
}
