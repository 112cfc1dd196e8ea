#include "PowerSaturator.h"

#include <cmath>

void PowerSaturator::setType (int variant) noexcept
{
    switch (variant)
    {
        case 1:  positiveDrive = 1.5f; negativeDrive = 1.425f; break;   // Analog Tape
        case 2:  positiveDrive = 4.0f; negativeDrive = 2.8f;   break;   // Grit Amp
        case 3:  positiveDrive = 2.8f; negativeDrive = 2.24f;  break;   // Warm Body
        default: positiveDrive = 2.0f; negativeDrive = 1.7f;   break;   // Amber Drive
    }

    positiveNormal = std::tanh (positiveDrive);
    negativeNormal = std::tanh (negativeDrive);
}

void PowerSaturator::setAmount (float percent) noexcept
{
    mix = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

float PowerSaturator::shapeSample (float x) const noexcept
{
    return x >= 0.0f ? std::tanh (positiveDrive * x) / positiveNormal
                     : std::tanh (negativeDrive * x) / negativeNormal;
}

void PowerSaturator::process (juce::AudioBuffer<float>& buffer) noexcept
{
    if (mix <= 0.0f)
        return;

    const auto dry = 1.0f - mix;

    for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
    {
        auto* samples = buffer.getWritePointer (ch);

        for (int i = 0; i < buffer.getNumSamples(); ++i)
            samples[i] = dry * samples[i] + mix * shapeSample (samples[i]);
    }
}
