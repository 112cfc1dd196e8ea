#include "LinearPhaseEqualizer.h"

#include <vector>

LinearPhaseEqualizer::LinearPhaseEqualizer()
    : juce::Thread ("Linear-phase design")
{
}

LinearPhaseEqualizer::~LinearPhaseEqualizer()
{
    // Waits only for a design under way on the unit's own thread, never for the
    // message thread, so a host may destroy the unit on any thread at any time.
    stopThread (-1);
}

//==============================================================================
void LinearPhaseEqualizer::prepare (CharacterEq& equaliserToFollow, double newSampleRate, int maximumBlockSize)
{
    {
        const std::lock_guard<std::mutex> lock (designLock);

        equaliser = &equaliserToFollow;
        sampleRate = newSampleRate;

        // Taps designed before this point were for the old preparation.
        newestTaps.pull();
        newestTaps.front() = {};

        // Whatever was marked so far is covered by the design made here.
        dirty.store (false);

        const auto firstTaps = designImpulseResponse (equaliser->getPublishedDesign(), sampleRate);
        convolver.prepare (sampleRate, numTaps);
        convolver.setTaps (firstTaps.getReadPointer (0), firstTaps.getNumSamples());
        ++designCount;

        const auto blockSize = juce::jmax (1, maximumBlockSize);
        dryDelay.prepare (2, latencySamples);
        scratch.setSize (2, blockSize);
        recentInput.setSize (2, numTaps);
        recentInput.clear();
        recentWrite = 0;
        enabled.store (true);
    }

    if (! isThreadRunning())
        startThread();
}

void LinearPhaseEqualizer::reset()
{
    convolver.reset();
    dryDelay.reset();
    recentInput.clear();
    recentWrite = 0;
}

void LinearPhaseEqualizer::run()
{
    while (! threadShouldExit())
    {
        wait (rebuildIntervalMs);

        if (! threadShouldExit() && ! offline.load() && dirty.exchange (false))
            rebuild();
    }
}

void LinearPhaseEqualizer::rebuild()
{
    const std::lock_guard<std::mutex> lock (designLock);

    if (! enabled.load() || equaliser == nullptr)
        return;

    newestTaps.write (designImpulseResponse (equaliser->getPublishedDesign(), sampleRate));
    ++designCount;
}

//==============================================================================
void LinearPhaseEqualizer::listen (const juce::AudioBuffer<float>& moduleInput,
                                   const juce::AudioBuffer<float>& equaliserInput) noexcept
{
    if (! enabled.load (std::memory_order_relaxed))
        return;

    dryDelay.push (moduleInput);
    remember (equaliserInput);
}

void LinearPhaseEqualizer::start() noexcept
{
    if (! enabled.load (std::memory_order_relaxed) || equaliser == nullptr)
        return;

    // The response of the current settings, at once. Taps the design thread finished
    // earlier are older than that and are dropped; a design it may still be making
    // is followed by one more of the current settings, which only fades to the same.
    newestTaps.pull();
    design (equaliser->getDesign(), sampleRate, audioThreadSpace);
    convolver.reset();
    convolver.setTaps (audioThreadSpace.taps.data(), numTaps);
    offlineDesignDue = false;
    ++designCount;
    markDirty();

    // The recent input, oldest first, leaves the convolution where it would be had it
    // been playing all along.
    forRecentInput ([this] (const float* left, const float* right, int numSamples)
                    { convolver.feed (left, right, numSamples); });
}

void LinearPhaseEqualizer::handOver() noexcept
{
    if (! enabled.load (std::memory_order_relaxed) || equaliser == nullptr)
        return;

    equaliser->restartShaping();
    forRecentInput ([this] (const float* left, const float* right, int numSamples)
                    { equaliser->warmShaping (left, right, numSamples); });
}

template <typename Function>
void LinearPhaseEqualizer::forRecentInput (Function&& function) const noexcept
{
    // The ring's oldest sample sits where the next one will be written.
    const auto older = numTaps - recentWrite;
    function (recentInput.getReadPointer (0, recentWrite), recentInput.getReadPointer (1, recentWrite), older);
    function (recentInput.getReadPointer (0), recentInput.getReadPointer (1), recentWrite);
}

void LinearPhaseEqualizer::remember (const juce::AudioBuffer<float>& block) noexcept
{
    const auto numSamples = juce::jmin (block.getNumSamples(), numTaps);
    const auto skipped = block.getNumSamples() - numSamples;

    for (int ch = 0; ch < 2; ++ch)
    {
        // A mono block stands for both sides.
        const auto* samples = block.getReadPointer (juce::jmin (ch, block.getNumChannels() - 1)) + skipped;
        const auto first = juce::jmin (numSamples, numTaps - recentWrite);
        recentInput.copyFrom (ch, recentWrite, samples, first);
        recentInput.copyFrom (ch, 0, samples + first, numSamples - first);
    }

    recentWrite = (recentWrite + numSamples) % numTaps;
}

void LinearPhaseEqualizer::setNonRealtime (bool isOffline) noexcept
{
    if (isOffline == offline.load (std::memory_order_relaxed))
        return;

    // Going offline, the audio thread designs the current response before the next
    // block; back in real time, the design thread designs it at its next look.
    offline.store (isOffline);
    offlineDesignDue = isOffline;

    if (! isOffline)
        markDirty();
}

void LinearPhaseEqualizer::process (juce::AudioBuffer<float>& block) noexcept
{
    process (block, block);
}

bool LinearPhaseEqualizer::beginBlock (const juce::AudioBuffer<float>& block) noexcept
{
    if (! enabled.load (std::memory_order_relaxed) || block.getNumChannels() == 0)
        return false;

    followDesign();
    remember (block);
    return true;
}

void LinearPhaseEqualizer::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>& dry) noexcept
{
    if (! beginBlock (block))
        return;

    // The same buffer as both: the delay only keeps it for a later switch.
    if (&dry == &block)
        dryDelay.push (dry);
    else
        dryDelay.process (dry);

    convolve (block, block.getNumSamples());
}

void LinearPhaseEqualizer::processKeepingDry (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& dry) noexcept
{
    if (! beginBlock (block))
        return;

    dryDelay.push (dry);
    convolve (block, block.getNumSamples());
}

void LinearPhaseEqualizer::processBypassed (juce::AudioBuffer<float>& block) noexcept
{
    if (! beginBlock (block))
        return;

    const auto numChannels = juce::jmin (block.getNumChannels(), scratch.getNumChannels());
    const auto numSamples = juce::jmin (block.getNumSamples(), scratch.getNumSamples());

    for (int ch = 0; ch < numChannels; ++ch)
        scratch.copyFrom (ch, 0, block, ch, 0, numSamples);

    juce::AudioBuffer<float> copy (scratch.getArrayOfWritePointers(), numChannels, numSamples);
    convolve (copy, numSamples);
    dryDelay.process (block);
}

void LinearPhaseEqualizer::followDesign() noexcept
{
    if (! offline.load (std::memory_order_relaxed))
    {
        loadNewestImpulseResponse();
        return;
    }

    // Offline: a change waits only for the fade under way, exactly as long in every
    // render. The equaliser's setters run on this thread, so its design is read directly.
    if (dirty.exchange (false))
        offlineDesignDue = true;

    if (! offlineDesignDue || convolver.isCrossfading() || equaliser == nullptr)
        return;

    design (equaliser->getDesign(), sampleRate, audioThreadSpace);
    convolver.crossfadeTo (audioThreadSpace.taps.data(), numTaps);
    offlineDesignDue = false;
    ++designCount;
}

void LinearPhaseEqualizer::loadNewestImpulseResponse() noexcept
{
    // Taps that arrive during a fade wait in the triple buffer (where a newer design
    // may still replace them) until the fade is complete. The taps stay in their slot,
    // which the message thread's next design refills, so nothing is freed here.
    if (convolver.isCrossfading() || ! newestTaps.pull())
        return;

    const auto& taps = newestTaps.front();

    if (taps.getNumSamples() > 0)
        convolver.crossfadeTo (taps.getReadPointer (0), taps.getNumSamples());
}

void LinearPhaseEqualizer::convolve (juce::AudioBuffer<float>& buffer, int numSamples) noexcept
{
    const auto numChannels = juce::jmin (2, buffer.getNumChannels());

    if (numChannels == 0 || numSamples == 0)
        return;

    auto* left = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // Offline, a design held back by the fade under way is taken on the sample the
    // fade ends, wherever the block around it begins: while one waits, the convolution
    // runs a sample at a time and looks after each.
    for (int done = 0; done < numSamples;)
    {
        if (done > 0)
            followDesign();

        const auto piece = offlineDesignDue && convolver.isCrossfading() ? 1 : numSamples - done;
        convolver.process (left + done, right != nullptr ? right + done : nullptr, piece);
        done += piece;
    }
}

//==============================================================================
LinearPhaseEqualizer::DesignSpace::DesignSpace()
    : fft (fftOrder),
      real ((size_t) fft.getSize()),
      imag ((size_t) fft.getSize()),
      taps ((size_t) numTaps)
{
}

juce::AudioBuffer<float> LinearPhaseEqualizer::designImpulseResponse (const CharacterEq::Design& d, double rate)
{
    DesignSpace space;
    design (d, rate, space);

    juce::AudioBuffer<float> taps (1, numTaps);
    taps.copyFrom (0, 0, space.taps.data(), numTaps);
    return taps;
}

void LinearPhaseEqualizer::design (const CharacterEq::Design& d, double rate, DesignSpace& space) noexcept
{
    const auto fftSize = space.fft.getSize();
    const auto half = fftSize / 2;

    // The magnitude on every bin (every section but the low cut, designed once),
    // mirrored: a real, even spectrum whose inverse is a
    // real impulse centred on sample 0 (and wrapping round to the end). The inverse
    // transform takes its bins in bit-reversed order and does not scale.
    std::fill (space.imag.begin(), space.imag.end(), 0.0f);
    const CharacterEq::Response response (d, false);

    for (int bin = 0; bin <= half; ++bin)
    {
        const auto hz = juce::jlimit (1.0, rate * 0.5 - 1.0, rate * bin / fftSize);
        const auto magnitude = (float) response.magnitudeAt (hz) / (float) fftSize;
        space.real[(size_t) space.fft.binPosition (bin)] = magnitude;

        if (bin > 0 && bin < half)
            space.real[(size_t) space.fft.binPosition (fftSize - bin)] = magnitude;
    }

    space.fft.inverse (space.real.data(), space.imag.data());

    // Tap j takes the impulse at j - latency, so its peak lands on the centre tap, and
    // a four-term Blackman-Harris window symmetric about that tap ends it smoothly.
    for (int j = 0; j < numTaps; ++j)
    {
        const auto phase = juce::MathConstants<float>::twoPi * (float) j / (float) (numTaps - 1);
        const auto window = 0.35875f - 0.48829f * std::cos (phase) + 0.14128f * std::cos (2.0f * phase)
                          - 0.01168f * std::cos (3.0f * phase);
        const auto index = (j - latencySamples + fftSize) % fftSize;
        space.taps[(size_t) j] = window * space.real[(size_t) index];
    }
}
