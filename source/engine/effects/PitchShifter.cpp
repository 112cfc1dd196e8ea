#include "PitchShifter.h"
#include "DelayLineTap.h"

#include "engine/JuceCompat.h"

#include <algorithm>
#include <cmath>

void PitchShifter::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    window = (float) (0.04 * sampleRate);

    const auto lineLength = (size_t) (8 + (int) (0.12 * sampleRate));
    leftLine.assign (lineLength, 0.0f);
    rightLine.assign (lineLength, 0.0f);

    reset();
}

void PitchShifter::reset() noexcept
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    writePosition = 0;
    headPhaseA = 0.0f;
    headPhaseB = 0.5f;
    linesAreStale = false;
}

void PitchShifter::setSemitones (float semitones) noexcept
{
    setRatio (std::pow (2.0f, semitones / 12.0f));
}

void PitchShifter::setRatio (float newRatio) noexcept
{
    ratio = juce::jlimit (0.25f, 4.0f, newRatio);
}

void PitchShifter::setMix (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

inline void PitchShifter::addHead (float& phase, float phaseStep, int position,
                                  float& wetLeft, float& wetRight) const noexcept
{
    const auto lineLength = (int) leftLine.size();

    phase += phaseStep;
    if (phase >= 1.0f) phase -= 1.0f;
    if (phase < 0.0f)  phase += 1.0f;

    const auto tap = DelayLineTap::at ((float) position - phase * window, lineLength);
    const auto weight = (1.0f - std::cos (juce::MathConstants<float>::twoPi * phase)) * 0.5f;

    wetLeft  += weight * tap.read (leftLine);
    wetRight += weight * tap.read (rightLine);
}

void PitchShifter::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (leftLine.empty() || numChannels == 0)
        return;

    if (mix <= 0.0f || zorvik::approximatelyEqual (ratio, 1.0f))
    {
        // The lines miss this block; what they hold is no longer the recent past.
        linesAreStale = true;
        return;
    }

    if (linesAreStale)
        reset();

    const auto lineLength = (int) leftLine.size();
    const auto phaseStep = (1.0f - ratio) / window;
    const auto dry = 1.0f - mix;

    auto* left  = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    // The heads and the write position live in locals for the loop, so they stay in
    // registers instead of going back to memory after every write to the lines.
    auto phaseA = headPhaseA;
    auto phaseB = headPhaseB;
    auto position = writePosition;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto inLeft  = left[i];
        const auto inRight = right != nullptr ? right[i] : inLeft;

        leftLine[(size_t) position]  = inLeft;
        rightLine[(size_t) position] = inRight;

        float wetLeft = 0.0f, wetRight = 0.0f;
        addHead (phaseA, phaseStep, position, wetLeft, wetRight);
        addHead (phaseB, phaseStep, position, wetLeft, wetRight);

        left[i] = dry * inLeft + mix * wetLeft;
        if (right != nullptr)
            right[i] = dry * inRight + mix * wetRight;

        if (++position >= lineLength)
            position = 0;
    }

    headPhaseA = phaseA;
    headPhaseB = phaseB;
    writePosition = position;
}
