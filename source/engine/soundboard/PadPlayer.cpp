#include "PadPlayer.h"
#include "../JuceCompat.h"

#include <cmath>
#include <limits>
#include <new>

namespace
{
    using Buffer = juce::AudioBuffer<float>;

    /** The sample at another rate, converted offline through JUCE's resampler (the
        one a live transport would use), so the audio thread only copies. Returns
        null when the rates match, when the player is not prepared yet, or when the
        copy does not fit in memory; the caller then plays the decoded sample. */
    std::unique_ptr<Buffer> convertRate (const Buffer& input, double fromRate, double toRate)
    {
        if (toRate <= 0.0 || fromRate <= 0.0 || fromRate == toRate || input.getNumSamples() == 0)
            return {};

        const auto exactLength = std::ceil ((double) input.getNumSamples() * toRate / fromRate);

        if (exactLength > (double) std::numeric_limits<int>::max())
            return {};

        const auto outputLength = juce::jmax (1, (int) exactLength);
        std::unique_ptr<Buffer> output;

        try
        {
            output = std::make_unique<Buffer> (input.getNumChannels(), outputLength);
        }
        catch (const std::bad_alloc&)
        {
            return {};
        }

        // A view of the input that the memory source can take without copying; it is
        // only ever read.
        Buffer view (const_cast<float* const*> (input.getArrayOfReadPointers()),
                     input.getNumChannels(), input.getNumSamples());
        juce::MemoryAudioSource memory (view, false, false);
        juce::ResamplingAudioSource resampler (&memory, false, input.getNumChannels());
        resampler.setResamplingRatio (fromRate / toRate);

        constexpr int chunkSize = 4096;
        resampler.prepareToPlay (chunkSize, toRate);

        for (int start = 0; start < outputLength; start += chunkSize)
            resampler.getNextAudioBlock (juce::AudioSourceChannelInfo (output.get(), start,
                                                                      juce::jmin (chunkSize, outputLength - start)));

        return output;
    }
} // namespace

//==============================================================================
PadPlayer::~PadPlayer() = default;

void PadPlayer::setSample (std::unique_ptr<Buffer> newDecoded, double newFileRate)
{
    if (newDecoded == nullptr)
    {
        clearSample();
        return;
    }

    const std::lock_guard<std::mutex> guard (sampleMutex);

    auto newConverted = convertRate (*newDecoded, newFileRate, processingRate);
    const auto* playable = newConverted != nullptr ? newConverted.get() : newDecoded.get();

    {
        // Stopping inside the lock means no block can render the old sample under a
        // start that was meant for the new one.
        const juce::SpinLock::ScopedLockType lock (renderLock);
        stop();
        source = playable;
        sourceRate = newConverted != nullptr ? processingRate : newFileRate;
    }

    loaded.store (true, std::memory_order_release);
    fileRate = newFileRate;
    std::swap (decoded, newDecoded);
    std::swap (converted, newConverted);
    // The previous sample is freed here, after the renderer has let go of it.
}

void PadPlayer::clearSample()
{
    const std::lock_guard<std::mutex> guard (sampleMutex);
    loaded.store (false, std::memory_order_release);

    {
        const juce::SpinLock::ScopedLockType lock (renderLock);
        stop();
        source = nullptr;
        sourceRate = 0.0;
    }

    decoded.reset();
    converted.reset();
    fileRate = 0.0;
}

void PadPlayer::prepare (double newProcessingRate)
{
    const std::lock_guard<std::mutex> guard (sampleMutex);

    if (newProcessingRate == processingRate)
        return;

    processingRate = newProcessingRate;

    if (decoded == nullptr)
        return;

    auto newConverted = convertRate (*decoded, fileRate, processingRate);
    const auto* playable = newConverted != nullptr ? newConverted.get() : decoded.get();
    const auto playableRate = newConverted != nullptr ? processingRate : fileRate;

    {
        const juce::SpinLock::ScopedLockType lock (renderLock);

        // A pad that plays on keeps its place in the sample.
        if (sourceRate > 0.0)
            position = (int) std::floor ((double) position * playableRate / sourceRate);

        source = playable;
        sourceRate = playableRate;
    }

    std::swap (converted, newConverted);
}

//==============================================================================
void PadPlayer::press (WhenPlaying whenPlaying) noexcept
{
    if (! hasSample())
        return;

    auto state = transport.load (std::memory_order_acquire);

    for (;;)
    {
        std::uint32_t next;

        if ((state & playingBit) == 0 || whenPlaying == WhenPlaying::restart)
            next = ((state & ~playingBit) + 2) | playingBit;   // one more start, playing
        else if (whenPlaying == WhenPlaying::stop)
            next = state & ~playingBit;
        else
            return;

        if (transport.compare_exchange_weak (state, next, std::memory_order_acq_rel, std::memory_order_acquire))
            return;
    }
}

void PadPlayer::stop() noexcept
{
    transport.fetch_and (~playingBit, std::memory_order_acq_rel);
}

//==============================================================================
bool PadPlayer::renderNextBlock (Buffer& destination, int numSamples) noexcept
{
    jassert (numSamples <= destination.getNumSamples());

    const juce::SpinLock::ScopedTryLockType lock (renderLock);

    if (! lock.isLocked())
        return false;

    const auto state = transport.load (std::memory_order_acquire);

    if ((state & playingBit) == 0 || numSamples <= 0)
        return false;

    // The sample ended, or the state changed since: only then the player stops.
    const auto stopIfUnchanged = [this, state]
    {
        auto expected = state;
        transport.compare_exchange_strong (expected, state & ~playingBit,
                                           std::memory_order_acq_rel, std::memory_order_acquire);
    };

    if (source == nullptr || source->getNumSamples() <= 0 || source->getNumChannels() <= 0)
    {
        stopIfUnchanged();
        return false;
    }

    const auto targetGain = gain.load (std::memory_order_relaxed);
    const auto starts = state >> 1;

    if (starts != renderedStarts)
    {
        renderedStarts = starts;
        position = 0;
        lastGain = targetGain;
    }

    const auto length = source->getNumSamples();
    const auto loops = looping.load (std::memory_order_relaxed);
    const auto numSourceChannels = source->getNumChannels();
    const auto numChannels = destination.getNumChannels();
    int done = 0;

    while (done < numSamples)
    {
        if (position >= length)
        {
            if (! loops)
                break;

            position = 0;
        }

        const auto count = juce::jmin (numSamples - done, length - position);

        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::copy (destination.getWritePointer (ch, done),
                                               source->getReadPointer (juce::jmin (ch, numSourceChannels - 1), position),
                                               count);

        position += count;
        done += count;
    }

    if (done < numSamples)
        for (int ch = 0; ch < numChannels; ++ch)
            juce::FloatVectorOperations::clear (destination.getWritePointer (ch, done), numSamples - done);

    if (! loops && position >= length)
        stopIfUnchanged();

    if (! zorvik::exactlyEqual (lastGain, targetGain))
        destination.applyGainRamp (0, numSamples, lastGain, targetGain);
    else if (! zorvik::exactlyEqual (targetGain, 1.0f))
        destination.applyGain (0, numSamples, targetGain);

    lastGain = targetGain;
    return true;
}
