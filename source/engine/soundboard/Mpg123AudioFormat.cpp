#include "Mpg123AudioFormat.h"

#include "PadInput.h"

#include <mpg123.h>

#include <climits>
#include <limits>
#include <vector>

namespace
{
    constexpr int scratchFrames = 4096;

    /** libmpg123 reads through these callbacks from the JUCE stream the reader owns. */
    mpg123_ssize_t readFromStream (void* handle, void* buffer, size_t numBytes)
    {
        auto* stream = static_cast<juce::InputStream*> (handle);
        const auto got = stream->read (buffer, (int) juce::jmin (numBytes, (size_t) INT_MAX));
        return got < 0 ? -1 : (mpg123_ssize_t) got;
    }

    off_t seekInStream (void* handle, off_t offset, int whence)
    {
        auto* stream = static_cast<juce::InputStream*> (handle);
        juce::int64 base = 0;

        if (whence == SEEK_CUR)
            base = stream->getPosition();
        else if (whence == SEEK_END)
            base = stream->getTotalLength();
        else if (whence != SEEK_SET)
            return -1;

        if (base < 0 || (offset < 0 && -(juce::int64) offset > base))
            return -1;

        const auto target = base + (juce::int64) offset;

        if (! stream->setPosition (target))
            return -1;

        return (off_t) stream->getPosition();
    }

    struct Mpg123Library
    {
        Mpg123Library()   { mpg123_init(); }
    };

    class Mpg123Reader : public juce::AudioFormatReader
    {
    public:
        Mpg123Reader (juce::InputStream* stream, const juce::String& formatName)
            : juce::AudioFormatReader (stream, formatName)
        {
            static Mpg123Library library;
            handle = mpg123_new (nullptr, nullptr);
        }

        ~Mpg123Reader() override
        {
            if (handle != nullptr)
            {
                mpg123_close (handle);
                mpg123_delete (handle);
            }
        }

        bool open()
        {
            if (handle == nullptr)
                return false;

            mpg123_param (handle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);

            // Float output in whatever rate and channel count the file has: no resampling.
            const long* rates = nullptr;
            size_t numRates = 0;
            mpg123_rates (&rates, &numRates);
            mpg123_format_none (handle);

            for (size_t i = 0; i < numRates; ++i)
                mpg123_format (handle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_FLOAT_32);

            if (mpg123_replace_reader_handle (handle, readFromStream, seekInStream, nullptr) != MPG123_OK
                || mpg123_open_handle (handle, input) != MPG123_OK)
                return false;

            long rate = 0;
            int channels = 0, encoding = 0;

            if (mpg123_getformat (handle, &rate, &channels, &encoding) != MPG123_OK
                || rate <= 0 || (channels != 1 && channels != 2) || encoding != MPG123_ENC_FLOAT_32)
                return false;

            // Holds the format: a later frame of another format ends the decoding
            // instead of changing what the samples mean.
            mpg123_format_none (handle);
            mpg123_format (handle, rate, channels, encoding);

            sampleRate = (double) rate;
            numChannels = (unsigned int) channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;
            lengthInSamples = std::numeric_limits<juce::int64>::max();

            if (mpg123_seek (handle, 0, SEEK_SET) < 0)
                return false;

            scratch.resize ((size_t) scratchFrames * (size_t) channels);
            return true;
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            const auto channels = (int) numChannels;

            // A read that fails before the end of the file is tried again at once, so a
            // read error that passes costs nothing; after that the rest of this read is
            // silent, and the next one seeks back to where it is wanted.
            for (int tries = 0; tries < 2 && numSamples > 0 && startSampleInFile < lengthInSamples; ++tries)
            {
                if (startSampleInFile != position)
                {
                    const auto landed = mpg123_seek (handle, (off_t) startSampleInFile, SEEK_SET);
                    position = landed < 0 ? -1 : (juce::int64) landed;

                    if (landed < 0 && ++failedReads >= PadInput::failedReadsBeforeEnd)
                        lengthInSamples = juce::jmin (lengthInSamples, furthest);
                }

                while (numSamples > 0 && position == startSampleInFile)
                {
                    const auto wanted = juce::jmin (numSamples, scratchFrames);
                    size_t doneBytes = 0;
                    const auto result = mpg123_read (handle, scratch.data(), (size_t) wanted * (size_t) channels * sizeof (float), &doneBytes);
                    const auto frames = juce::jmin (wanted, (int) (doneBytes / (sizeof (float) * (size_t) channels)));

                    for (int ch = 0; ch < numDestChannels; ++ch)
                    {
                        if (destChannels[ch] == nullptr)
                            continue;

                        auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;

                        for (int i = 0; i < frames; ++i)
                            dest[i] = ch < channels ? scratch[(size_t) (i * channels + ch)] : 0.0f;
                    }

                    startOffsetInDestBuffer += frames;
                    numSamples -= frames;
                    startSampleInFile += frames;
                    position += frames;

                    // Only new ground is progress: frames decoded again after a seek
                    // back clear no failed read.
                    if (frames > 0 && position > furthest)
                    {
                        furthest = position;
                        failedReads = 0;
                    }

                    // The end of the stream, or as far as it decodes: the length is known,
                    // unless a read failed before the end of the file.
                    if ((result != MPG123_OK && result != MPG123_NEW_FORMAT) || (frames == 0 && result == MPG123_OK))
                    {
                        if (PadInput::isAtItsEnd (*input))
                            lengthInSamples = juce::jmin (lengthInSamples, position);
                        else if (++failedReads >= PadInput::failedReadsBeforeEnd)
                            lengthInSamples = juce::jmin (lengthInSamples, furthest);
                        else
                            position = -1;

                        break;
                    }

                    if (result == MPG123_NEW_FORMAT && frames == 0 && ++formatChanges > 16)
                    {
                        lengthInSamples = juce::jmin (lengthInSamples, position);
                        break;
                    }
                }
            }

            // Past the end, after a decoding error or a failed seek the rest is silence.
            PadInput::silenceRest (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);

            return true;
        }

    private:
        mpg123_handle* handle = nullptr;
        juce::int64 position = 0;
        int formatChanges = 0;

        // The furthest frame ever decoded, and the reads that failed before the end of
        // the file since it was reached.
        juce::int64 furthest = 0;
        int failedReads = 0;
        std::vector<float> scratch;
    };
} // namespace

//==============================================================================
Mpg123AudioFormat::Mpg123AudioFormat()  : juce::AudioFormat ("MP3 file", ".mp3") {}
Mpg123AudioFormat::~Mpg123AudioFormat() = default;

juce::Array<int> Mpg123AudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000 };
}

juce::AudioFormatReader* Mpg123AudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    auto reader = std::make_unique<Mpg123Reader> (sourceStream, getFormatName());

    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}
