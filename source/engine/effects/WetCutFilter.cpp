#include "WetCutFilter.h"

#include "engine/JuceCompat.h"
#include "SignalChecks.h"

#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace
{
    // A tail has died away once the filters' state is exactly 0, which the processor's
    // flushing of denormal numbers brings a few seconds after it fell below any
    // audible level: fed silence, the filters are then skipped. Skipping them then
    // gives exactly what running them would, so it does not matter at which block's
    // start a host's blocks find them at rest.
    constexpr float restLevel = 0.0f;
}

void WetCutFilter::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    for (auto* cut : { &lowCut, &highCut })
        cut->log2Hz.prepare (sampleRate, glideSeconds);

    lowCut.log2Hz.reset (std::log2 (lowCutHz));
    highCut.log2Hz.reset (std::log2 (highCutHz));

    for (auto* cut : { &lowCut, &highCut })
        cut->designAt (cut->log2Hz.getCurrent(), sampleRate);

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

    // The trapezoidal filter at g is the bilinear transform of the analogue section,
    // so in direct form: s^2 / (s^2 + s / Q + 1) or 1 / (...), with s = (z - 1) / (g (z + 1)).
    const auto norm = 1.0 / (1.0 + Section::damping * g + g * g);
    gain = highPass ? norm : g * g * norm;
    feedback1 = 2.0 * (g * g - 1.0) * norm;
    feedback2 = (1.0 - Section::damping * g + g * g) * norm;
}

WetCutFilter::History WetCutFilter::Cut::restingFrom (Section section) const noexcept
{
    // What the section gives from here on is what it gives for its input plus what its
    // state alone would give fed silence. The latter, for the next two samples, sets
    // the direct form's past (taken with silent past inputs) that gives the same.
    const auto free0 = section.output (0.0, highPass);
    const auto free1 = section.output (0.0, highPass);

    // In direct form with silent past inputs: free0 = -f1 y1 - f2 y2, free1 = -f1 free0 - f2 y1.
    History history;
    history.y1 = -(free1 + feedback1 * free0) / feedback2;
    history.y2 = -(free0 + feedback1 * history.y1) / feedback2;
    return history;
}

void WetCutFilter::Cut::glideFrom (const History& history, Section& section) const noexcept
{
    // The direct form's past, fed silence, gives free0 and then free1; the section's
    // state that gives the same two samples is found from how each of its two state
    // values alone rings out.
    const auto free0 = gain * (edge * history.x1 + history.x2) - feedback1 * history.y1 - feedback2 * history.y2;
    const auto free1 = gain * history.x1 - feedback1 * free0 - feedback2 * history.y1;

    const auto ring = [this, &section] (double s1, double s2, double& first, double& second)
    {
        auto probe = section;
        probe.state1 = s1;
        probe.state2 = s2;
        first = probe.output (0.0, highPass);
        second = probe.output (0.0, highPass);
    };

    double m00, m10, m01, m11;
    ring (1.0, 0.0, m00, m10);
    ring (0.0, 1.0, m01, m11);

    const auto determinant = m00 * m11 - m01 * m10;

    if (determinant == 0.0 || ! std::isfinite (determinant))
    {
        section.reset();
        return;
    }

    section.state1 = (free0 * m11 - m01 * free1) / determinant;
    section.state2 = (m00 * free1 - m10 * free0) / determinant;
}

void WetCutFilter::switchForm (bool toGliding) noexcept
{
    if (gliding == toGliding)
        return;

    for (auto* cut : { &lowCut, &highCut })
    {
        if (toGliding)
        {
            cut->glideFrom (cut->restLeft, cut->left);
            cut->glideFrom (cut->restRight, cut->right);
        }
        else
        {
            cut->restLeft = cut->restingFrom (cut->left);
            cut->restRight = cut->restingFrom (cut->right);
        }
    }

    gliding = toGliding;
}

void WetCutFilter::setCut (Cut& cut, float& storedHz, float hz) noexcept
{
    if (zorvik::approximatelyEqual (hz, storedHz))
        return;

    storedHz = hz;

    // Filters that hold nothing have nothing to step: the new cut lands at once.
    if (isAtRest())
    {
        cut.log2Hz.reset (std::log2 (hz));
        cut.designAt (cut.log2Hz.getCurrent(), sampleRate);
    }
    else
    {
        cut.log2Hz.setTarget (std::log2 (hz));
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
        cut->restLeft = {};
        cut->restRight = {};

        // A cut at rest is already designed where it stands (a resting send resets
        // its filters every block, so this skips the redesign there).
        if (cut->isMoving())
        {
            cut->log2Hz.reset (cut->log2Hz.getTarget());
            cut->designAt (cut->log2Hz.getCurrent(), sampleRate);
        }
    }

    gliding = false;
}

bool WetCutFilter::isAtRest() const noexcept
{
    for (auto* cut : { &lowCut, &highCut })
    {
        const auto rests = gliding ? cut->left.isAtRest (restLevel) && cut->right.isAtRest (restLevel)
                                   : cut->restLeft.isAtRest (restLevel) && cut->restRight.isAtRest (restLevel);

        if (! rests)
            return false;
    }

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

int WetCutFilter::processGliding (float* left, float* right, int numSamples) noexcept
{
    // A cut on its way is redesigned at every sample, so its glide never depends on
    // where a block begins. Only the moving cut pays for it. The glide form ends with
    // the sample on which the last cut lands.
    for (int i = 0; i < numSamples; ++i)
    {
        for (auto* cut : { &lowCut, &highCut })
            if (cut->isMoving())
                cut->designAt (cut->log2Hz.getNext(), sampleRate);

        left[i] = (float) highCut.left.lowPass (lowCut.left.highPass (left[i]));

        if (right != nullptr)
            right[i] = (float) highCut.right.lowPass (lowCut.right.highPass (right[i]));

        if (! (lowCut.isMoving() || highCut.isMoving()))
            return i + 1;
    }

    return numSamples;
}

void WetCutFilter::processResting (float* left, float* right, int numSamples) noexcept
{
    // Both sides side by side in the two lanes of one register, each section one
    // product-sum of its last two inputs and outputs. The only chain from sample to
    // sample is a section's newest output, one product and one sum.
    using Pair = juce::dsp::SIMDRegister<double>;
    const auto pair = [] (double a, double b)
    {
        alignas (16) const double values[] = { a, b };
        return Pair::fromRawArray (values);
    };

    const auto lowGain = Pair::expand (lowCut.gain), lowEdge = Pair::expand (lowCut.edge);
    const auto lowFeedback1 = Pair::expand (lowCut.feedback1), lowFeedback2 = Pair::expand (lowCut.feedback2);
    const auto highGain = Pair::expand (highCut.gain), highEdge = Pair::expand (highCut.edge);
    const auto highFeedback1 = Pair::expand (highCut.feedback1), highFeedback2 = Pair::expand (highCut.feedback2);

    auto lowX1 = pair (lowCut.restLeft.x1, lowCut.restRight.x1), lowX2 = pair (lowCut.restLeft.x2, lowCut.restRight.x2);
    auto lowY1 = pair (lowCut.restLeft.y1, lowCut.restRight.y1), lowY2 = pair (lowCut.restLeft.y2, lowCut.restRight.y2);
    auto highX1 = pair (highCut.restLeft.x1, highCut.restRight.x1), highX2 = pair (highCut.restLeft.x2, highCut.restRight.x2);
    auto highY1 = pair (highCut.restLeft.y1, highCut.restRight.y1), highY2 = pair (highCut.restLeft.y2, highCut.restRight.y2);

    const auto step = [&] (Pair x)
    {
        const auto low = lowGain * (x + lowEdge * lowX1 + lowX2) - lowFeedback2 * lowY2 - lowFeedback1 * lowY1;
        lowX2 = lowX1;  lowX1 = x;
        lowY2 = lowY1;  lowY1 = low;

        const auto high = highGain * (low + highEdge * highX1 + highX2) - highFeedback2 * highY2 - highFeedback1 * highY1;
        highX2 = highX1;  highX1 = low;
        highY2 = highY1;  highY1 = high;
        return high;
    };

    if (right != nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            const auto out = step (pair ((double) left[i], (double) right[i]));
            left[i] = (float) out.get (0);
            right[i] = (float) out.get (1);
        }
    }
    else
    {
        // One channel: the right lane is fed silence.
        for (int i = 0; i < numSamples; ++i)
            left[i] = (float) step (pair ((double) left[i], 0.0)).get (0);
    }

    lowCut.restLeft  = { lowX1.get (0), lowX2.get (0), lowY1.get (0), lowY2.get (0) };
    lowCut.restRight = { lowX1.get (1), lowX2.get (1), lowY1.get (1), lowY2.get (1) };
    highCut.restLeft  = { highX1.get (0), highX2.get (0), highY1.get (0), highY2.get (0) };
    highCut.restRight = { highX1.get (1), highX2.get (1), highY1.get (1), highY2.get (1) };
}

void WetCutFilter::process (juce::AudioBuffer<float>& buffer)
{
    if (buffer.getNumChannels() == 0)
        return;

    // A silent send (an effect switched off, its tail gone) leaves silence: the block
    // already holds it, and the filters start again from clear state.
    if (restsOn (buffer))
    {
        reset();
        return;
    }

    auto* left = buffer.getWritePointer (0);
    auto* right = buffer.getNumChannels() > 1 ? buffer.getWritePointer (1) : nullptr;
    const auto numSamples = buffer.getNumSamples();
    auto done = 0;

    if (lowCut.isMoving() || highCut.isMoving())
    {
        switchForm (true);
        done = processGliding (left, right, numSamples);
    }

    if (done < numSamples)
    {
        switchForm (false);
        processResting (left + done, right != nullptr ? right + done : nullptr, numSamples - done);
    }
}
