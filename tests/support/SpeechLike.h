#pragma once

#include "engine/effects/Biquad.h"

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include <cmath>

namespace testsupport
{
    /** Speech-like test material: syllables of a buzzing voiced part (a 140 Hz pulse
        of harmonics up to 4 kHz) followed by a hiss of noise between 4 and 9 kHz, each
        with its own rise and fall, at the levels of a close-miked voice. */
    inline juce::AudioBuffer<float> speechLike (double sampleRate, int numSamples)
    {
        juce::AudioBuffer<float> signal (2, numSamples);
        signal.clear();
        juce::Random random (7);

        Biquad hissHigh, hissLow;
        hissHigh.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, 4000.0f, 1.0f));
        hissLow.setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, 9000.0f, 1.0f));

        const auto syllable = (int) (0.26 * sampleRate);
        const auto voiced = (int) (0.16 * sampleRate);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto position = i % syllable;
            const auto syllableIndex = i / syllable;
            float x = 0.0f;

            if (position < voiced)
            {
                const auto envelope = (float) std::sin (juce::MathConstants<double>::pi * position / voiced);
                const auto t = (double) i / sampleRate;

                for (int harmonic = 1; harmonic * 140.0 < 4000.0; ++harmonic)
                    x += (float) (std::sin (juce::MathConstants<double>::twoPi * 140.0 * harmonic * t) / harmonic);

                x *= 0.12f * envelope;
            }

            // The hiss is always fed through its filters so they never start cold.
            const auto noise = 2.0f * random.nextFloat() - 1.0f;
            const auto hiss = hissLow.processSample (hissHigh.processSample (noise));

            if (position >= voiced)
            {
                const auto envelope = (float) std::sin (juce::MathConstants<double>::pi * (position - voiced) / (syllable - voiced));
                x += hiss * envelope * (syllableIndex % 3 == 0 ? 0.5f : 0.3f);
            }

            signal.setSample (0, i, x);
            signal.setSample (1, i, x);
        }

        return signal;
    }
} // namespace testsupport
