#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <algorithm>
#include <cmath>

// Measures of what came out, as a mixing engineer reads them. They need nothing of the
// plug-in, so tests that only see it from outside use them too.
namespace audioprobe
{
    /** The largest mean over one-second windows, half a second apart from sample
        `from` on, of any channel, Hann-weighted: the offset and the drift below a few
        hertz, without the signal's own tones leaking in at the windows' edges. */
    inline double largestSecondMean (const juce::AudioBuffer<float>& signal, double sampleRate, int from = 0)
    {
        const auto window = (int) sampleRate;
        double worst = 0.0;

        for (int start = from; start + window <= signal.getNumSamples(); start += window / 2)
        {
            for (int ch = 0; ch < signal.getNumChannels(); ++ch)
            {
                double sum = 0.0, weights = 0.0;

                for (int i = 0; i < window; ++i)
                {
                    const auto weight = 0.5 - 0.5 * std::cos (juce::MathConstants<double>::twoPi * i / window);
                    sum += weight * signal.getSample (ch, start + i);
                    weights += weight;
                }

                worst = std::max (worst, std::abs (sum / weights));
            }
        }

        return worst;
    }

    /** How far one signal lies from another, relative to that other, in dB (the power
        of the difference over the power of the reference): `actual` against the span
        of `reference` that starts at sample `from`, over every channel of `actual`. */
    inline double differenceDb (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& reference, int from = 0)
    {
        double difference = 0.0, level = 0.0;

        for (int ch = 0; ch < actual.getNumChannels(); ++ch)
        {
            for (int i = 0; i < actual.getNumSamples(); ++i)
            {
                const auto expected = (double) reference.getSample (ch, from + i);
                difference += (actual.getSample (ch, i) - expected) * (actual.getSample (ch, i) - expected);
                level += expected * expected;
            }
        }

        return 10.0 * std::log10 (std::max (difference, 1.0e-30) / level);
    }
} // namespace audioprobe
