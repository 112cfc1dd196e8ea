#include "WetCutFilter.h"

#include "engine/JuceCompat.h"
#include "SignalChecks.h"

#include <cmath>

namespace
{
    constexpr float butterworthQ = 0.70710678f;

    // Filter state this small (about -200 dBFS) is what is left of a tail once it has
    // died away: fed silence, the filters are then cleared and skipped.
    constexpr float restLevel = 1.0e-10f;
}

void WetCutFilter::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    designLowCut();
    designHighCut();
    reset();
}

void WetCutFilter::Section::setCoefficients (const std::array<float, 6>& design) noexcept
{
    const auto coefficients = Biquad::normalised (design);
    b0 = coefficients[0];
    b1 = coefficients[1];
    b2 = coefficients[2];
    a1 = coefficients[3];
    a2 = coefficients[4];
}

float WetCutFilter::cutToHz (float normalised) noexcept
{
    const auto x = std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : 0.0f;
    return 20.0f * std::pow (1000.0f, x);
}

void WetCutFilter::setLowCut (float normalised)
{
    const auto hz = cutToHz (normalised);

    if (zorvik::approximatelyEqual (hz, lowCutHz))
        return;

    lowCutHz = hz;
    designLowCut();
}

void WetCutFilter::setHighCut (float normalised)
{
    const auto hz = cutToHz (normalised);

    if (zorvik::approximatelyEqual (hz, highCutHz))
        return;

    highCutHz = hz;
    designHighCut();
}

float WetCutFilter::limitBelowNyquist (float hz) const noexcept
{
    return juce::jmin (hz, (float) (0.45 * sampleRate));
}

void WetCutFilter::designLowCut() noexcept
{
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, limitBelowNyquist (lowCutHz), butterworthQ);
    highPassLeft.setCoefficients (design);
    highPassRight.setCoefficients (design);
}

void WetCutFilter::designHighCut() noexcept
{
    const auto design = juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, limitBelowNyquist (highCutHz), butterworthQ);
    lowPassLeft.setCoefficients (design);
    lowPassRight.setCoefficients (design);
}

void WetCutFilter::reset()
{
    highPassLeft.reset();
    highPassRight.reset();
    lowPassLeft.reset();
    lowPassRight.reset();
}

bool WetCutFilter::isAtRest() const noexcept
{
    for (auto* filter : { &highPassLeft, &highPassRight, &lowPassLeft, &lowPassRight })
        if (! filter->isAtRest (restLevel))
            return false;

    return true;
}

bool WetCutFilter::restsOn (const juce::AudioBuffer<float>& buffer) const noexcept
{
    if (! isAtRest())
        return false;

    for (int ch = 0; ch < juce::jmin (2, buffer.getNumChannels()); ++ch)
        if (! signalChecks::isSilent (buffer.getReadPointer (ch), buffer.getNumSamples()))
            return false;

    return true;
}

void WetCutFilter::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    // A silent send (an effect switched off, its tail gone) leaves silence: the block
    // already holds it, and the filters start again from clear state.
    if (restsOn (buffer))
    {
        reset();
        return;
    }

    // The filters run on copies in locals: written through a float pointer, the block
    // could be taken to overlap their state, which would then go back to memory
    // after every sample.
    auto highLeft = highPassLeft, highRight = highPassRight;
    auto lowLeft = lowPassLeft, lowRight = lowPassRight;

    if (buffer.getNumChannels() > 1)
    {
        // Both sides in one loop: each filter waits on its own previous sample, so two
        // independent sides fill each other's waiting time.
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = (float) lowLeft.processSample (highLeft.processSample (left[i]));
            right[i] = (float) lowRight.processSample (highRight.processSample (right[i]));
        }
    }
    else if (buffer.getNumChannels() == 1)
    {
        auto* left = buffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            left[i] = (float) lowLeft.processSample (highLeft.processSample (left[i]));
    }

    highPassLeft = highLeft;
    highPassRight = highRight;
    lowPassLeft = lowLeft;
    lowPassRight = lowRight;
}
