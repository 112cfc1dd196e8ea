#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "engine/PluginProcessor.h"
#include "support/SignalMeasures.h"

#include <cmath>
#include <vector>

// Small measuring tools for tests that listen to what an effect does: test tones,
// the level of one frequency, the strongest frequency, and running a processor over
// a long signal block by block.
namespace audioprobe
{
    /** White noise in [-amplitude, amplitude], the same for the same seed. */
    inline juce::AudioBuffer<float> noise (int numChannels, int numSamples, float amplitude, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, amplitude * (2.0f * random.nextFloat() - 1.0f));
        return buffer;
    }

    inline juce::AudioBuffer<float> sine (double sampleRate, double hz, float amplitude, int numSamples, int numChannels = 2)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * hz * i / sampleRate));

        return buffer;
    }

    /** Amplitude of the hz component of samples [start, start + length), Hann-windowed,
        so a steady sine of amplitude A reads A. */
    inline double toneLevel (const float* samples, int length, double sampleRate, double hz)
    {
        double re = 0.0, im = 0.0, windowSum = 0.0;
        const auto step = juce::MathConstants<double>::twoPi * hz / sampleRate;

        for (int i = 0; i < length; ++i)
        {
            const auto w = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (length - 1));
            re += w * samples[i] * std::cos (step * i);
            im -= w * samples[i] * std::sin (step * i);
            windowSum += w;
        }

        return 2.0 * std::sqrt (re * re + im * im) / windowSum;
    }

    inline double toDb (double gain)  { return 20.0 * std::log10 (juce::jmax (gain, 1.0e-12)); }

    inline double centsBetween (double hz, double referenceHz)  { return 1200.0 * std::log2 (hz / referenceHz); }

    /** The strongest frequency between loHz and hiHz in the 65536 samples from start,
        refined between FFT bins by a parabola through the log magnitudes. */
    inline double strongestFrequency (const float* samples, double sampleRate, double loHz, double hiHz)
    {
        constexpr int order = 16;
        constexpr int size = 1 << order;

        std::vector<float> data (2 * size, 0.0f);
        for (int i = 0; i < size; ++i)
            data[(size_t) i] = samples[i] * (float) (0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / (size - 1)));

        juce::dsp::FFT fft (order);
        fft.performFrequencyOnlyForwardTransform (data.data());

        const auto binHz = sampleRate / size;
        const auto first = juce::jmax (1, (int) (loHz / binHz));
        const auto last = juce::jmin (size / 2 - 2, (int) (hiHz / binHz) + 1);

        auto peak = first;
        for (int bin = first; bin <= last; ++bin)
            if (data[(size_t) bin] > data[(size_t) peak])
                peak = bin;

        const auto a = std::log (data[(size_t) peak - 1] + 1.0e-20);
        const auto b = std::log (data[(size_t) peak] + 1.0e-20);
        const auto c = std::log (data[(size_t) peak + 1] + 1.0e-20);
        const auto offset = 0.5 * (a - c) / (a - 2.0 * b + c);

        return (peak + offset) * binHz;
    }

    inline void setPlain (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        auto* parameter = processor.apvts.getParameter (id);
        jassert (parameter != nullptr);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (value));
    }

    /** Runs the signal through the processor in blocks of blockSize, in place. */
    inline void runThrough (ZorvikAudioProcessor& processor, juce::AudioBuffer<float>& signal, int blockSize)
    {
        juce::MidiBuffer midi;

        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, signal.getNumSamples() - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            processor.processBlock (block, midi);
        }
    }

    /** Runs a unit over the signal, in place, in blocks whose sizes repeat the pattern.
        Before the sample at each position in changeAt, change (position) is called, and
        a block is cut there, so every change lands on the same sample whatever the
        pattern: what comes out may then differ only by where the blocks begin. */
    template <typename Unit, typename Change>
    void runInPattern (Unit& unit, juce::AudioBuffer<float>& signal, const std::vector<int>& pattern,
                       const std::vector<int>& changeAt, Change&& change)
    {
        size_t next = 0, nextChange = 0;

        for (int start = 0; start < signal.getNumSamples();)
        {
            while (nextChange < changeAt.size() && changeAt[nextChange] <= start)
                change (changeAt[nextChange++]);

            auto length = juce::jmin (pattern[next++ % pattern.size()], signal.getNumSamples() - start);

            if (nextChange < changeAt.size())
                length = juce::jmin (length, changeAt[nextChange] - start);

            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start, length);
            unit.process (block);
            start += length;
        }
    }
} // namespace audioprobe
