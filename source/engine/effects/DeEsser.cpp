#include "DeEsser.h"
#include "DynamicsMath.h"
#include "../JuceCompat.h"

namespace
{
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    /** The reduction moves 30 % of the way to its target every 512 samples at 48 kHz;
        as a time constant this holds at any rate. */
    const float reductionSeconds = (512.0f / 48000.0f) / -std::log (0.7f);

    /** How far back the detector's peak reaches. The depth follows past samples only;
        over 5.3 ms it cuts a voice's sibilance as deeply as a peak taken over each
        128-sample block at 48 kHz, including the block being cut, would. */
    constexpr double windowSeconds = 512.0 / 96000.0;

    constexpr double listenFadeSeconds = 0.01;
} // namespace

void DeEsser::Section::setCoefficients (const std::array<float, 6>& design) noexcept
{
    const auto coefficients = Biquad::normalised (design);
    b0 = coefficients[0];
    b1 = coefficients[1];
    b2 = coefficients[2];
    a1 = coefficients[3];
    a2 = coefficients[4];
}

void DeEsser::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    windowIntervals = juce::jlimit (1, maxWindowIntervals, (int) std::lround (windowSeconds * sampleRate / updateInterval));
    intervalCoefficient = std::exp (-(float) updateInterval / (reductionSeconds * (float) sampleRate));
    listenFade.prepare (sampleRate, listenFadeSeconds);
    frequencyGlide.prepare (sampleRate, frequencyGlideSeconds);
    designHz = frequency;
    updateDetectorFilter();
    updateListenFilter();
    updatePeakTerms();
    reset();
}

void DeEsser::reset() noexcept
{
    // Clean filters may take the frequency at once.
    heard = false;
    frequencyGlide.reset (std::log (frequency));

    if (! zorvik::exactlyEqual (designHz, frequency))
    {
        designHz = frequency;
        designFilters();
    }

    reductionDb = 0.0f;
    updateCutFilter (0.0f);

    for (auto* section : { &detector, &cutLeft, &cutRight })
        section->reset();

    listenLeft.reset();
    listenRight.reset();

    intervalPeaks.fill (0.0f);
    nextPeakSlot = 0;
    intervalPosition = 0;
    intervalPeak = 0.0f;

    listenFade.reset (listen ? 1.0f : 0.0f);
    cutPathIdle = listen;
    listenPathIdle = ! listen;
}

void DeEsser::setAmount (float newAmount) noexcept
{
    amount = juce::jlimit (0.0f, 100.0f, newAmount);
}

void DeEsser::setListen (bool shouldListen) noexcept
{
    listen = shouldListen;
    listenFade.setTarget (shouldListen ? 1.0f : 0.0f);
}

void DeEsser::setFrequency (float hz) noexcept
{
    const auto clamped = juce::jlimit (minFrequency, maxFrequency, hz);

    if (zorvik::approximatelyEqual (clamped, frequency))
        return;

    frequency = clamped;

    // A filter redesigned at once under a running signal would splash far above it.
    if (heard)
    {
        frequencyGlide.setTarget (std::log (frequency));
        return;
    }

    frequencyGlide.reset (std::log (frequency));
    designHz = frequency;
    designFilters();
}

void DeEsser::designFilters() noexcept
{
    updateDetectorFilter();
    updateListenFilter();
    updatePeakTerms();
    updateCutFilter (reductionDb);
}

float DeEsser::designFrequency() const noexcept
{
    return std::min (designHz, 0.45f * (float) sampleRate);
}

void DeEsser::updateDetectorFilter() noexcept
{
    detector.setCoefficients (ArrayCoefficients::makeBandPass (sampleRate, designFrequency(), 2.0f));
    ++detectorDesigns;
}

void DeEsser::updateListenFilter() noexcept
{
    const auto coefficients = ArrayCoefficients::makeBandPass (sampleRate, designFrequency(), 4.0f);
    listenLeft.setCoefficients (coefficients);
    listenRight.setCoefficients (coefficients);
}

void DeEsser::updatePeakTerms() noexcept
{
    const auto omega = juce::MathConstants<float>::twoPi * designFrequency() / (float) sampleRate;
    peakAlpha = std::sin (omega) / (2.0f * 2.0f);
    peakCosineTerm = -2.0f * std::cos (omega);
}

void DeEsser::updateCutFilter (float reduction) noexcept
{
    // The peak filter of ArrayCoefficients::makePeakFilter at Q 2, from the terms that
    // depend only on the frequency.
    const auto a = std::sqrt (dynamics::dbToGain (-reduction));
    const std::array<float, 6> design { 1.0f + peakAlpha * a, peakCosineTerm, 1.0f - peakAlpha * a,
                                        1.0f + peakAlpha / a, peakCosineTerm, 1.0f - peakAlpha / a };
    cutLeft.setCoefficients (design);
    cutRight.setCoefficients (design);
    cutFilterReductionDb = reduction;
}

void DeEsser::finishInterval() noexcept
{
    intervalPeaks[(size_t) nextPeakSlot] = intervalPeak;
    nextPeakSlot = (nextPeakSlot + 1) % windowIntervals;
    intervalPeak = 0.0f;

    float windowPeak = 0.0f;

    for (int i = 0; i < windowIntervals; ++i)
        windowPeak = std::max (windowPeak, intervalPeaks[(size_t) i]);

    const auto level = dynamics::levelDb (windowPeak);
    const auto thresholdDb = -12.0f - amount * 18.0f / 100.0f;
    const auto maximumCutDb = amount * 14.0f / 100.0f;
    const auto target = level > thresholdDb ? std::min ((level - thresholdDb) * 0.6f, maximumCutDb) : 0.0f;

    reductionDb = dynamics::smooth (reductionDb, target, intervalCoefficient);

    if (! zorvik::approximatelyEqual (reductionDb, cutFilterReductionDb))
        updateCutFilter (reductionDb);
}

void DeEsser::processCut (juce::AudioBuffer<float>& block, int start, int n) noexcept
{
    const auto numChannels = block.getNumChannels();

    // Detection on the average of every channel. The filters run as local copies, so
    // their state stays in registers rather than going through memory every sample.
    auto peak = intervalPeak;
    auto detecting = detector;

    if (numChannels == 2)
    {
        const auto* left = block.getReadPointer (0, start);
        const auto* right = block.getReadPointer (1, start);

        for (int i = 0; i < n; ++i)
            peak = std::max (peak, std::abs (detecting.processSample ((left[i] + right[i]) * 0.5f)));
    }
    else
    {
        const auto channelScale = 1.0f / (float) numChannels;

        for (int i = 0; i < n; ++i)
        {
            float sum = 0.0f;

            for (int ch = 0; ch < numChannels; ++ch)
                sum += block.getSample (ch, start + i);

            peak = std::max (peak, std::abs (detecting.processSample (sum * channelScale)));
        }
    }

    detector = detecting;
    intervalPeak = peak;

    // The cut, with the depth of the interval.
    if (numChannels == 1)
    {
        auto* mono = block.getWritePointer (0, start);
        auto cutting = cutLeft;

        for (int i = 0; i < n; ++i)
            mono[i] = cutting.processSample (mono[i]);

        cutLeft = cutting;
    }
    else
    {
        // Both channels in one loop: two independent recursions side by side.
        auto* left = block.getWritePointer (0, start);
        auto* right = block.getWritePointer (1, start);
        auto cuttingLeft = cutLeft, cuttingRight = cutRight;

        for (int i = 0; i < n; ++i)
        {
            left[i] = cuttingLeft.processSample (left[i]);
            right[i] = cuttingRight.processSample (right[i]);
        }

        cutLeft = cuttingLeft;
        cutRight = cuttingRight;
    }

    intervalPosition += n;

    if (intervalPosition >= updateInterval)
    {
        intervalPosition = 0;
        finishInterval();
    }
}

void DeEsser::processListen (const juce::AudioBuffer<float>& block, int ch, int start, int n, float* out) noexcept
{
    auto& filter = ch == 0 ? listenLeft : listenRight;
    const auto* in = block.getReadPointer (ch, start);

    for (int i = 0; i < n; ++i)
        out[i] = filter.processSample (in[i]);
}

void DeEsser::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = block.getNumChannels();
    const auto numSamples = block.getNumSamples();
    const auto numListened = std::min (numChannels, 2);

    if (numChannels == 0 || numSamples == 0)
        return;

    heard = true;

    // One update interval at a time, so the depth changes at the same samples whatever
    // the block size; while the frequency glides, one sample at a time, each with its
    // own design, landing on the set frequency's own design.
    for (int start = 0; start < numSamples;)
    {
        auto n = std::min (updateInterval - intervalPosition, numSamples - start);

        if (! frequencyGlide.isSettled())
        {
            const auto logHz = frequencyGlide.getNext();
            designHz = frequencyGlide.isSettled() ? frequency : std::exp (logHz);
            designFilters();
            n = 1;
        }

        if (listenFade.isSettledAt (0.0f))
        {
            listenPathIdle = true;
            processCut (block, start, n);
        }
        else if (listenFade.isSettledAt (1.0f))
        {
            // Listening: the detector and the cut rest and the depth is held.
            cutPathIdle = true;

            for (int ch = 0; ch < numListened; ++ch)
                processListen (block, ch, start, n, block.getWritePointer (ch, start));

            intervalPosition = (intervalPosition + n) % updateInterval;
        }
        else
        {
            // Switching: both paths run and the listened band fades in or out, up to
            // the sample the fade arrives; from there on a settled path takes over.
            n = std::min (n, listenFade.samplesToArrive());

            if (listenPathIdle)
            {
                listenLeft.reset();
                listenRight.reset();
                listenPathIdle = false;
            }

            if (cutPathIdle)
            {
                for (auto* section : { &detector, &cutLeft, &cutRight })
                    section->reset();

                intervalPeaks.fill (0.0f);
                intervalPeak = 0.0f;
                cutPathIdle = false;
            }

            for (int ch = 0; ch < numListened; ++ch)
                processListen (block, ch, start, n, listenScratch[(size_t) ch].data());

            processCut (block, start, n);

            listenFade.fill (shareScratch.data(), n);

            for (int ch = 0; ch < numListened; ++ch)
            {
                auto* samples = block.getWritePointer (ch, start);
                const auto* listened = listenScratch[(size_t) ch].data();

                for (int i = 0; i < n; ++i)
                    samples[i] += shareScratch[(size_t) i] * (listened[i] - samples[i]);
            }
        }

        start += n;
    }
}
