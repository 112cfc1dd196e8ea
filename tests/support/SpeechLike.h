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

    /** Adds to a voice glottal pulses that lean one way, as real voices' do: in the
        voiced stretches of speechLike()'s syllables, a narrow pulse on the positive side
        of every 140 Hz period, less its own mean, so it adds no offset of its own. A
        curve that bends the two sides differently turns it into one. */
    inline void addLopsidedPulses (juce::AudioBuffer<float>& voice, double sampleRate, float level)
    {
        const auto period = sampleRate / 140.0;
        const auto syllable = (int) (0.26 * sampleRate);
        const auto voiced = (int) (0.16 * sampleRate);
        constexpr double width = 0.03;   // of a period
        const auto pulseAt = [] (double phase) { return std::exp (-0.5 * std::pow ((phase - 0.5) / width, 2.0)); };
        double pulseMean = 0.0;

        for (int k = 0; k < 4096; ++k)
            pulseMean += pulseAt ((k + 0.5) / 4096.0) / 4096.0;

        for (int i = 0; i < voice.getNumSamples(); ++i)
        {
            const auto position = i % syllable;

            if (position >= voiced)
                continue;

            const auto phase = std::fmod ((double) i, period) / period;
            const auto envelope = std::sin (juce::MathConstants<double>::pi * position / voiced);

            for (int ch = 0; ch < voice.getNumChannels(); ++ch)
                voice.addSample (ch, i, (float) (level * envelope * (pulseAt (phase) - pulseMean)));
        }
    }
} // namespace testsupport
