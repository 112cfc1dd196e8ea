#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <complex>
#include <functional>
#include <vector>

namespace testsupport
{
    /** Amplitude of one frequency in a signal: a Hann-windowed projection, so the
        other side of the spectrum and harmonics barely leak into it. */
    inline double toneAmplitude (const float* samples, int numSamples, double frequency, double sampleRate)
    {
        std::complex<double> sum;
        double windowSum = 0.0;

        for (int i = 0; i < numSamples; ++i)
        {
            const auto window = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (numSamples - 1));
            sum += window * (double) samples[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
            windowSum += window;
        }

        return 2.0 * std::abs (sum) / windowSum;
    }

    /** Runs a stereo sine through a block processor and returns its gain in dB at that
        frequency, measured on channel 0 after the given settling time. */
    inline double sineGainDb (const std::function<void (juce::AudioBuffer<float>&)>& process,
                              double sampleRate, double frequency, float amplitude = 0.25f,
                              double settleSeconds = 0.5, double measureSeconds = 0.5, int blockSize = 256)
    {
        const auto settle = (int) (settleSeconds * sampleRate);
        const auto total = settle + (int) (measureSeconds * sampleRate);
        std::vector<float> output;
        output.reserve ((size_t) total);

        juce::AudioBuffer<float> block (2, blockSize);

        for (int start = 0; start < total; start += blockSize)
        {
            const auto n = juce::jmin (blockSize, total - start);
            block.setSize (2, n, false, false, true);

            for (int i = 0; i < n; ++i)
            {
                const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * (start + i) / sampleRate);
                block.setSample (0, i, x);
                block.setSample (1, i, x);
            }

            process (block);
            output.insert (output.end(), block.getReadPointer (0), block.getReadPointer (0) + n);
        }

        const auto measured = toneAmplitude (output.data() + settle, total - settle, frequency, sampleRate);
        return 20.0 * std::log10 (measured / amplitude);
    }

    inline double toDb (double magnitude)   { return 20.0 * std::log10 (magnitude); }
} // namespace testsupport
