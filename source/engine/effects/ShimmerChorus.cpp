#include "ShimmerChorus.h"

#include <algorithm>
#include <cmath>

namespace
{
    constexpr float twoPi = 6.2831855f;

    void advance (float& phase, float increment) noexcept
    {
        phase += increment;
        if (phase > twoPi)
            phase -= twoPi;
    }

    /** Linear read, delaySamples behind the write position. */
    float readDelayed (const std::vector<float>& line, int writePosition, float delaySamples) noexcept
    {
        const auto length = (int) line.size();
        auto readPosition = (float) writePosition - delaySamples;

        while (readPosition < 0.0f)
            readPosition += (float) length;

        const auto whole = std::floor (readPosition);
        const auto fraction = readPosition - whole;
        const auto j = (int) whole % length;

        return (1.0f - fraction) * line[(size_t) j] + fraction * line[(size_t) ((j + 1) % length)];
    }
}

void ShimmerChorus::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    const auto lineLength = (size_t) (4 + (int) (0.019 * sampleRate));
    leftLine.assign (lineLength, 0.0f);
    rightLine.assign (lineLength, 0.0f);
    phaseIncrement = (float) (juce::MathConstants<double>::twoPi * 0.6 / sampleRate);

    reset();
}

void ShimmerChorus::reset() noexcept
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    leftWritePosition = 0;
    rightWritePosition = 0;
    leftPhase = 0.0f;
    rightPhase = juce::MathConstants<float>::halfPi;
}

void ShimmerChorus::setAmount (float percent) noexcept
{
    amount = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void ShimmerChorus::process (juce::AudioBuffer<float>& buffer) noexcept
{
    const auto numChannels = buffer.getNumChannels();

    if (amount <= 0.0f || numChannels == 0 || leftLine.empty() || rightLine.empty())
        return;

    const auto leftLength  = (int) leftLine.size();
    const auto rightLength = (int) rightLine.size();
    const auto samplesPerMs = (float) (0.001 * sampleRate);
    const auto dry = 1.0f - amount;

    auto* left  = buffer.getWritePointer (0);
    auto* right = numChannels > 1 ? buffer.getWritePointer (1) : nullptr;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto inLeft  = left[i];
        const auto inRight = right != nullptr ? right[i] : inLeft;

        advance (leftPhase, phaseIncrement);
        advance (rightPhase, phaseIncrement);

        const auto leftDelayMs  = 5.0f * std::sin (leftPhase) + 12.0f;
        const auto rightDelayMs = 5.0f * std::sin (rightPhase) + 12.0f;

        const auto leftTap  = readDelayed (leftLine, leftWritePosition, leftDelayMs * samplesPerMs);
        const auto rightTap = readDelayed (rightLine, rightWritePosition, rightDelayMs * samplesPerMs);

        leftLine[(size_t) leftWritePosition]   = inLeft;
        rightLine[(size_t) rightWritePosition] = inRight;

        left[i] = dry * inLeft + amount * leftTap;
        if (right != nullptr)
            right[i] = dry * inRight + amount * rightTap;

        if (++leftWritePosition >= leftLength)    leftWritePosition = 0;
        if (++rightWritePosition >= rightLength)  rightWritePosition = 0;
    }
}
