#include "PadPlayer.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
    // The low-pass in front of a conversion down: a fourth-order Butterworth, as two
    // sections, just below the new Nyquist frequency.
    constexpr double antiAliasCutoff = 0.45;
    constexpr std::array<float, 2> antiAliasQ { 0.5412f, 1.3066f };

    /** Four-point Lagrange interpolation between h[1] (at 0) and h[2] (at 1). */
    float interpolate (const std::array<float, 4>& h, float x) noexcept
    {
        const auto c1 = h[2] - h[0] * (1.0f / 3.0f) - h[1] * 0.5f - h[3] * (1.0f / 6.0f);
        const auto c2 = (h[0] + h[2]) * 0.5f - h[1];
        const auto c3 = (h[3] - h[0]) * (1.0f / 6.0f) + (h[1] - h[2]) * 0.5f;
        return ((c3 * x + c2) * x + c1) * x + h[1];
    }

    void push (std::array<float, 4>& h, float value) noexcept
    {
        h[0] = h[1];
        h[1] = h[2];
        h[2] = h[3];
        h[3] = value;
    }
} // namespace

//==============================================================================
PadPlayer::PadPlayer()
{
    gainRamp.prepare (processingRate, gainGlideSeconds);
}

// The reader is cancelled, never waited for: its owner's PadReader::Threads join it.
PadPlayer::~PadPlayer() = default;

void PadPlayer::setReader (std::unique_ptr<PadReader> newReader)
{
    {
        const std::lock_guard<std::mutex> guard (streamMutex);

        {
            // Stopping inside the lock means no block can render the old sample under
            // a start that was meant for the new one.
            const juce::SpinLock::ScopedLockType lock (renderLock);
            stop();
            std::swap (reader, newReader);
            stream = reader != nullptr ? reader->getStream() : nullptr;
            configureConversion();
        }

        loaded.store (stream != nullptr, std::memory_order_release);
    }

    // The previous reader is cancelled here, after the renderer has let go of its
    // stream: the stream is freed once its thread has finished with it too.
    newReader.reset();
}

void PadPlayer::prepare (double newProcessingRate)
{
    const std::lock_guard<std::mutex> guard (streamMutex);

    if (newProcessingRate == processingRate)
        return;

    processingRate = newProcessingRate;

    // The stream keeps its place, so a playing pad goes on from where it was.
    const juce::SpinLock::ScopedLockType lock (renderLock);
    configureConversion();
    gainRamp.prepare (processingRate, gainGlideSeconds);
}

void PadPlayer::configureConversion() noexcept
{
    const auto fileRate = stream != nullptr ? stream->getFileRate() : 0.0;
    converting = processingRate > 0.0 && fileRate > 0.0 && fileRate != processingRate;
    step = converting ? fileRate / processingRate : 1.0;
    filtering = converting && step > 1.0;

    if (filtering)
        for (auto& channel : antiAlias)
            for (size_t section = 0; section < channel.size(); ++section)
                channel[section].setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (
                    fileRate, antiAliasCutoff * processingRate, antiAliasQ[section]));

    resetConversion();
}

void PadPlayer::resetConversion() noexcept
{
    // Three frames go in before the first output, which then sits on the first frame.
    phase = 3.0;
    history = {};
    stagingRead = 0;
    stagingCount = 0;
    framesPastEnd = 0;

    for (auto& channel : antiAlias)
        for (auto& section : channel)
            section.reset();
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
bool PadPlayer::renderNextBlock (juce::AudioBuffer<float>& destination, int numSamples) noexcept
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

    if (stream == nullptr)
    {
        stopIfUnchanged();
        return false;
    }

    const auto targetGain = gain.load (std::memory_order_relaxed);
    const auto starts = state >> 1;

    // A pad starts at its gain; a gain changed while it plays glides there.
    if (starts != renderedStarts)
    {
        renderedStarts = starts;
        stream->rewind();
        resetConversion();
        gainRamp.reset (targetGain);
    }
    else
    {
        gainRamp.setTarget (targetGain);
    }

    const auto numChannels = juce::jmin (2, destination.getNumChannels());
    float* channels[2] {};

    for (int ch = 0; ch < numChannels; ++ch)
        channels[ch] = destination.getWritePointer (ch);

    const auto loops = looping.load (std::memory_order_relaxed);
    bool finished = false;
    const auto done = converting ? renderConverted (channels, numChannels, numSamples, loops, finished)
                                 : renderDirect (channels, numChannels, numSamples, loops, finished);

    for (int ch = 0; ch < numChannels; ++ch)
        juce::FloatVectorOperations::clear (channels[ch] + done, numSamples - done);

    if (finished)
        stopIfUnchanged();

    gainRamp.applyGain (destination, 0, numSamples);
    return true;
}

int PadPlayer::renderDirect (float* const* channels, int numChannels, int numSamples, bool loops, bool& finished) noexcept
{
    const auto canLoop = loops && stream->getLength() > 0;
    int done = 0;

    while (done < numSamples)
    {
        if (stream->isAtEnd())
        {
            if (! canLoop)
                break;

            stream->wrapAround();
        }

        float* destination[2] {};

        for (int ch = 0; ch < numChannels; ++ch)
            destination[ch] = channels[ch] + done;

        const auto count = stream->read (destination, numChannels, numSamples - done);

        // Nothing came: the reader is behind, or has just found the sample's end.
        if (count == 0 && ! stream->isAtEnd())
            break;

        done += count;
    }

    finished = stream->isAtEnd() && ! canLoop;
    return done;
}

int PadPlayer::renderConverted (float* const* channels, int numChannels, int numSamples, bool loops, bool& finished) noexcept
{
    const auto lastStreamChannel = stream->getNumChannels() - 1;

    for (int i = 0; i < numSamples; ++i)
    {
        while (phase >= 1.0)
        {
            const auto pushed = pushNextFrame (loops);

            if (pushed != Push::pushed)
            {
                finished = pushed == Push::finished;
                return i;
            }

            phase -= 1.0;
        }

        const auto x = (float) phase;

        for (int ch = 0; ch < numChannels; ++ch)
            channels[ch][i] = interpolate (history[(size_t) juce::jmin (ch, lastStreamChannel)], x);

        phase += step;
    }

    return numSamples;
}

PadPlayer::Push PadPlayer::pushNextFrame (bool loops) noexcept
{
    const auto numStreamChannels = stream->getNumChannels();

    if (stagingRead == stagingCount)
    {
        stagingRead = 0;
        stagingCount = 0;

        // A read may find the end of a sample whose length was not known, and a loop
        // then goes on from its start.
        for (int attempt = 0; attempt < 2 && framesPastEnd == 0 && stagingCount == 0; ++attempt)
        {
            if (stream->isAtEnd())
            {
                if (! (loops && stream->getLength() > 0))
                    break;

                stream->wrapAround();
            }

            float* destination[2] { staging[0].data(), staging[1].data() };
            stagingCount = stream->read (destination, numStreamChannels, stagingSize);

            if (stagingCount == 0 && ! stream->isAtEnd())
                return Push::starved;
        }

        if (stagingCount == 0)
        {
            // Past the end of a sample that does not loop, silence follows until the
            // last frame has moved through the interpolation.
            if (++framesPastEnd > 2)
                return Push::finished;

            for (int ch = 0; ch < numStreamChannels; ++ch)
                push (history[(size_t) ch], 0.0f);

            return Push::pushed;
        }
    }

    for (int ch = 0; ch < numStreamChannels; ++ch)
    {
        auto value = staging[(size_t) ch][(size_t) stagingRead];

        if (filtering)
            for (auto& section : antiAlias[(size_t) ch])
                value = section.processSample (value);

        push (history[(size_t) ch], value);
    }

    ++stagingRead;
    return Push::pushed;
}
