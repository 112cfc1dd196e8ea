#include "PadStream.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
    // The head covers a second of the sample, and the ring a second more: the reader
    // wakes every few milliseconds, so both leave it ample time.
    constexpr double headSeconds = 1.0;
    constexpr double ringSeconds = 1.0;
    constexpr juce::int64 minRingFrames = 4096;

    // The largest piece read in one go, so the owner's lock is never held for long.
    constexpr int maxReadFrames = 16384;

    constexpr double maxFileRate = 768000.0;

    // Compressed formats can hold long stretches of silence in very few bytes, but
    // not more frames than this per byte of file.
    constexpr juce::int64 maxFramesPerCompressedByte = 8192;

    /** The most frames a file of this size can hold. Uncompressed formats store every
        frame in full, so their headers are held to exactly what the file has room for. */
    juce::int64 framesTheFileCanHold (const juce::AudioFormatReader& reader, juce::int64 fileBytes)
    {
        const auto bytes = juce::jmax ((juce::int64) 0, fileBytes);
        const auto isUncompressed = reader.getFormatName() == "WAV file" || reader.getFormatName() == "AIFF file";
        const auto bytesPerFrame = (juce::int64) reader.numChannels * (juce::int64) (reader.bitsPerSample / 8);

        if (isUncompressed && bytesPerFrame > 0)
            return bytes / bytesPerFrame;

        return bytes > std::numeric_limits<juce::int64>::max() / maxFramesPerCompressedByte
                   ? std::numeric_limits<juce::int64>::max()
                   : bytes * maxFramesPerCompressedByte;
    }

    // Samples beyond this (+120 dBFS) are held there: no recording comes near it, and
    // neither the rate conversion nor twelve pads at full gain can then overflow.
    constexpr float maxSampleMagnitude = 1.0e6f;

    /** Whatever a file holds, the pads play finite samples: NaN and infinity read as 0. */
    void makeFinite (float* const* channels, int numChannels, int count) noexcept
    {
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < count; ++i)
            {
                auto& sample = channels[ch][i];
                sample = std::isfinite (sample) ? juce::jlimit (-maxSampleMagnitude, maxSampleMagnitude, sample) : 0.0f;
            }
    }

    std::uint32_t ringSizeFor (juce::int64 framesAfterHead, double fileRate)
    {
        const auto wanted = juce::jmax (minRingFrames, juce::jmin ((juce::int64) std::ceil (fileRate * ringSeconds),
                                                                   framesAfterHead));
        return (std::uint32_t) juce::nextPowerOfTwo ((int) wanted);
    }
} // namespace

PadStream::~PadStream() = default;

std::unique_ptr<PadStream> PadStream::open (std::unique_ptr<juce::AudioFormatReader> newReader, juce::int64 fileBytes)
{
    if (newReader == nullptr || newReader->numChannels == 0
        || ! (newReader->sampleRate > 0.0 && newReader->sampleRate <= maxFileRate))
        return {};

    std::unique_ptr<PadStream> stream (new PadStream());
    stream->fileRate = newReader->sampleRate;
    stream->numChannels = (int) juce::jmin (2u, newReader->numChannels);
    auto length = juce::jlimit ((juce::int64) 0, framesTheFileCanHold (*newReader, fileBytes), newReader->lengthInSamples);
    stream->headLength = juce::jmin (length, (juce::int64) std::ceil (stream->fileRate * headSeconds));

    try
    {
        stream->head.setSize (stream->numChannels, (int) stream->headLength);
    }
    catch (const std::bad_alloc&)
    {
        return {};
    }

    if (stream->headLength > 0
        && ! newReader->read (stream->head.getArrayOfWritePointers(), stream->numChannels, 0, (int) stream->headLength))
        return {};

    // A file shorter than its reader first thought ends inside the head.
    length = juce::jlimit ((juce::int64) 0, length, newReader->lengthInSamples);
    stream->headLength = juce::jmin (stream->headLength, length);
    stream->length.store (length, std::memory_order_release);

    // A file that holds no whole frame is no sample.
    if (length == 0)
        return {};

    makeFinite (stream->head.getArrayOfWritePointers(), stream->numChannels, (int) stream->headLength);

    // A sample that fits in its head needs no file any more.
    if (length > stream->headLength)
    {
        try
        {
            stream->ringSize = ringSizeFor (length - stream->headLength, stream->fileRate);
            stream->ring.setSize (stream->numChannels, (int) stream->ringSize);
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }

        stream->reader = std::move (newReader);
        stream->filePosition = stream->headLength;
    }

    return stream;
}

//==============================================================================
bool PadStream::readAhead()
{
    if (ringSize == 0)
        return false;

    const auto wanted = consumed.load (std::memory_order_acquire);

    if (epochOf (wanted) != readerEpoch)
    {
        // Start over from the end of the head: nothing read so far is wanted now.
        readerEpoch = epochOf (wanted);
        written = 0;
        filePosition = headLength;
        produced.store (pack (readerEpoch, 0), std::memory_order_release);
    }

    const auto free = ringSize - (written - countOf (wanted));

    if (free == 0)
        return false;

    auto end = length.load (std::memory_order_relaxed);
    const auto start = written & (ringSize - 1);
    auto count = (int) juce::jmin ((juce::int64) free, (juce::int64) (ringSize - start),
                                   (juce::int64) maxReadFrames, end - filePosition);

    float* destination[2] {};

    for (int ch = 0; ch < numChannels; ++ch)
        destination[ch] = ring.getWritePointer (ch, (int) start);

    // A read error leaves silence, as past the end of a file.
    if (reader->read (destination, numChannels, filePosition, count))
        makeFinite (destination, numChannels, count);
    else
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (destination[ch], count);

    // The reader met the end of a file whose length it did not know: the sample ends
    // there. The length is published before the frames, so the renderer never takes a
    // frame of the next time round for one past the end.
    if (reader->lengthInSamples < end)
    {
        end = juce::jmax (filePosition, reader->lengthInSamples);
        count = (int) juce::jmin ((juce::int64) count, end - filePosition);
        length.store (end, std::memory_order_release);
    }

    filePosition += count;

    if (filePosition >= end)
        filePosition = headLength;

    written += (std::uint32_t) count;
    produced.store (pack (readerEpoch, written), std::memory_order_release);
    return count > 0 && free > (std::uint32_t) count;
}

//==============================================================================
void PadStream::rewind() noexcept
{
    position = 0;

    // Unless nothing has been taken from the ring yet, what it holds no longer
    // follows the head: the reader must start over.
    if (taken != 0)
    {
        ++epoch;
        taken = 0;
        consumed.store (pack (epoch, 0), std::memory_order_release);
    }
}

int PadStream::read (float* const* destination, int numDestinationChannels, int numFrames) noexcept
{
    int done = 0;

    if (position < headLength && numFrames > 0)
    {
        const auto count = (int) juce::jmin ((juce::int64) numFrames, headLength - position);
        copyFrom (head, (int) position, destination, numDestinationChannels, 0, count);
        position += count;
        done += count;
    }

    // The length is read after the frames: it never ends later than they do.
    const auto state = produced.load (std::memory_order_acquire);
    const auto end = length.load (std::memory_order_acquire);

    if (done == numFrames || position >= end || ringSize == 0)
        return done;

    if (epochOf (state) != epoch)
        return done;   // the reader has not started over yet

    const auto available = countOf (state) - taken;
    const auto count = (int) juce::jmin ((juce::int64) (numFrames - done), (juce::int64) available, end - position);

    if (count <= 0)
        return done;

    const auto start = (int) (taken & (ringSize - 1));
    const auto first = juce::jmin (count, (int) ringSize - start);
    copyFrom (ring, start, destination, numDestinationChannels, done, first);

    if (first < count)
        copyFrom (ring, 0, destination, numDestinationChannels, done + first, count - first);

    taken += (std::uint32_t) count;
    position += count;
    consumed.store (pack (epoch, taken), std::memory_order_release);
    return done + count;
}

void PadStream::copyFrom (const juce::AudioBuffer<float>& source, int sourceStart, float* const* destination,
                          int numDestinationChannels, int destinationStart, int count) const noexcept
{
    for (int ch = 0; ch < numDestinationChannels; ++ch)
        juce::FloatVectorOperations::copy (destination[ch] + destinationStart,
                                           source.getReadPointer (juce::jmin (ch, numChannels - 1), sourceStart),
                                           count);
}
