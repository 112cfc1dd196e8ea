#include "WetCutFilter.h"

#include "engine/JuceCompat.h"
#include "SignalChecks.h"

#include <cmath>

namespace
{
    // Filter state this small (about -200 dBFS) is what is left of a tail once it has
    // died away: fed silence, the filters are then cleared and skipped.
    constexpr float restLevel = 1.0e-10f;
}

void WetCutFilter::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    for (auto* cut : { &lowCut, &highCut })
        cut->log2Hz.reset (sampleRate, glideSeconds);

    lowCut.log2Hz.setCurrentAndTargetValue (std::log2 (lowCutHz));
    highCut.log2Hz.setCurrentAndTargetValue (std::log2 (highCutHz));

    for (auto* cut : { &lowCut, &highCut })
        cut->designAt (cut->log2Hz.getCurrentValue(), sampleRate);

    reset();
}

float WetCutFilter::cutToHz (float normalised) noexcept
{
    const auto x = std::isfinite (normalised) ? juce::jlimit (0.0f, 1.0f, normalised) : 0.0f;
    return 20.0f * std::pow (1000.0f, x);
}

void WetCutFilter::Cut::designAt (float hzLog2, double rate) noexcept
{
    // The cut stays below the Nyquist frequency at low rates.
    const auto hz = juce::jmin ((double) std::exp2 (hzLog2), 0.45 * rate);
    const auto g = std::tan (juce::MathConstants<double>::pi * hz / rate);
    left.design (g);
    right.design (g);
}

void WetCutFilter::setCut (Cut& cut, float& storedHz, float hz) noexcept
{
    if (zorvik::approximatelyEqual (hz, storedHz))
        return;

    storedHz = hz;

    // Filters that hold nothing have nothing to step: the new cut lands at once.
    if (isAtRest())
    {
        cut.log2Hz.setCurrentAndTargetValue (std::log2 (hz));
        cut.designAt (cut.log2Hz.getCurrentValue(), sampleRate);
    }
    else
    {
        cut.log2Hz.setTargetValue (std::log2 (hz));
    }
}

void WetCutFilter::setLowCut (float normalised)
{
    setCut (lowCut, lowCutHz, lowCutPosition.toHz (normalised));
}

void WetCutFilter::setHighCut (float normalised)
{
    setCut (highCut, highCutHz, highCutPosition.toHz (normalised));
}

void WetCutFilter::reset()
{
    for (auto* cut : { &lowCut, &highCut })
    {
        cut->left.reset();
        cut->right.reset();

        // A cut at rest is already designed where it stands (a resting send resets
        // its filters every block, so this skips the redesign there).
        if (cut->isMoving())
        {
            cut->log2Hz.setCurrentAndTargetValue (cut->log2Hz.getTargetValue());
            cut->designAt (cut->log2Hz.getCurrentValue(), sampleRate);
        }
    }
}

bool WetCutFilter::isAtRest() const noexcept
{
    for (auto* section : { &lowCut.left, &lowCut.right, &highCut.left, &highCut.right })
        if (! section->isAtRest (restLevel))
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

void WetCutFilter::processGliding (juce::AudioBuffer<float>& buffer) noexcept
{
    // A cut on its way is redesigned at every sample, so its glide never depends on
    // where a block begins. Only the moving cut pays for it.
    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        for (auto* cut : { &lowCut, &highCut })
            if (cut->isMoving())
                cut->designAt (cut->log2Hz.getNextValue(), sampleRate);

        left[i] = (float) highCut.left.lowPass (lowCut.left.highPass (left[i]));

        if (right != nullptr)
            right[i] = (float) highCut.right.lowPass (lowCut.right.highPass (right[i]));
    }
}

void WetCutFilter::process (juce::AudioBuffer<float>& buffer)
{
    const auto numSamples = buffer.getNumSamples();

    if (buffer.getNumChannels() == 0)
        return;

    // A silent send (an effect switched off, its tail gone) leaves silence: the block
    // already holds it, and the filters start again from clear state.
    if (restsOn (buffer))
    {
        reset();
        return;
    }

    if (lowCut.isMoving() || highCut.isMoving())
    {
        processGliding (buffer);
        return;
    }

    // The filters run on copies in locals: written through a float pointer, the block
    // could be taken to overlap their state, which would then go back to memory
    // after every sample.
    auto lowCutLeft = lowCut.left, lowCutRight = lowCut.right;
    auto highCutLeft = highCut.left, highCutRight = highCut.right;

    if (buffer.getNumChannels() > 1)
    {
        // Both sides in one loop: each filter waits on its own previous sample, so two
        // independent sides fill each other's waiting time.
        auto* left = buffer.getWritePointer (0);
        auto* right = buffer.getWritePointer (1);

        for (int i = 0; i < numSamples; ++i)
        {
            left[i] = (float) highCutLeft.lowPass (lowCutLeft.highPass (left[i]));
            right[i] = (float) highCutRight.lowPass (lowCutRight.highPass (right[i]));
        }
    }
    else
    {
        auto* left = buffer.getWritePointer (0);

        for (int i = 0; i < numSamples; ++i)
            left[i] = (float) highCutLeft.lowPass (lowCutLeft.highPass (left[i]));
    }

    lowCut.left = lowCutLeft;
    lowCut.right = lowCutRight;
    highCut.left = highCutLeft;
    highCut.right = highCutRight;
}
