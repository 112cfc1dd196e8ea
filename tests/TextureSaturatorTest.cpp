#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/effects/PowerSaturator.h"
#include "support/AudioProbe.h"

#include <cmath>
#include <vector>

// The waveshaper's curve, read on DC: each side bends by its own drive and full scale
// stays full scale.

namespace
{
    /** The saturator's output once a steady DC input has settled. */
    float shapeDc (PowerSaturator& saturator, float input)
    {
        saturator.prepare (48000.0, 4096);
        juce::AudioBuffer<float> block (2, 4096);
        for (int ch = 0; ch < 2; ++ch)
            juce::FloatVectorOperations::fill (block.getWritePointer (ch), input, 4096);

        saturator.process (block);

        EXPECT_NEAR (block.getSample (0, 4095), block.getSample (1, 4000), 1.0e-6f) << "every channel shapes alike";
        return block.getSample (0, 4095);
    }

    struct CurvePoint
    {
        const char* name;
        int variant;
        float input, expected;
    };

    // tanh(k x) / tanh(k) worked out by hand for each drive pair.
    const CurvePoint curvePoints[] = {
        { "Amber Drive",   0,  1.0f,   1.0f },
        { "Amber Drive",   0, -1.0f,  -1.0f },
        { "Amber Drive",   0,  0.5f,   0.790013f },
        { "Amber Drive",   0, -0.5f,  -0.738789f },
        { "Amber Drive",   0,  0.25f,  0.479361f },
        { "Analog Tape",   1,  0.5f,   0.701707f },
        { "Analog Tape",   1, -0.5f,  -0.687420f },
        { "Analog Tape",   1, -1.0f,  -1.0f },
        { "Grit Amp",      2,  0.5f,   0.964675f },
        { "Grit Amp",      2, -0.5f,  -0.891924f },
        { "Grit Amp",      2,  1.0f,   1.0f },
        { "Warm Body",     3,  0.5f,   0.891924f },
        { "Warm Body",     3, -0.5f,  -0.826084f },
        { "unknown -> Amber Drive", 7, 0.5f, 0.790013f },
        { "unknown -> Amber Drive", -1, -0.5f, -0.738789f },
    };
} // namespace

TEST (TextureSaturator, CurveOnDcMatchesEachTypesDrives)
{
    for (const auto& point : curvePoints)
    {
        SCOPED_TRACE (juce::String (point.name) + " at " + juce::String (point.input));

        PowerSaturator saturator;
        saturator.setType (point.variant);
        saturator.setAmount (100.0f);

        EXPECT_NEAR (shapeDc (saturator, point.input), point.expected, 2.0e-6f);
    }
}

TEST (TextureSaturator, AmountBlendsDryAndShapedAndClamps)
{
    struct Case { float amountPercent; float expected; };

    // Amber Drive at 0.5: shaped 0.790013.
    const Case cases[] = {
        { 0.0f,    0.5f },
        { -20.0f,  0.5f },
        { 50.0f,   0.5f * 0.5f + 0.5f * 0.790013f },
        { 100.0f,  0.790013f },
        { 250.0f,  0.790013f },
    };

    for (const auto& c : cases)
    {
        PowerSaturator saturator;
        saturator.setAmount (c.amountPercent);
        EXPECT_NEAR (shapeDc (saturator, 0.5f), c.expected, 2.0e-6f) << c.amountPercent;
    }
}

TEST (TextureSaturator, AmountZeroLeavesTheBlockBitForBit)
{
    PowerSaturator saturator;
    saturator.prepare (48000.0, 64);
    saturator.setType (2);
    saturator.setAmount (0.0f);

    juce::AudioBuffer<float> block (2, 64);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    juce::AudioBuffer<float> original (block);
    saturator.process (block);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < 64; ++i)
            ASSERT_EQ (block.getSample (ch, i), original.getSample (ch, i));
}

//==============================================================================
namespace
{
    constexpr double rate = 48000.0;
    const char* const typeNames[] = { "Amber Drive", "Analog Tape", "Grit Amp", "Warm Body" };

    /** A sine through the saturator at amount 100 (or the given one) in 128-sample
        blocks, after a settling half second. */
    std::vector<float> shapeSine (int variant, double hz, float amplitude, int numSamples, float amount = 100.0f)
    {
        PowerSaturator saturator;
        saturator.prepare (rate, 128);
        saturator.setType (variant);
        saturator.setAmount (amount);

        const auto settle = (int) (0.5 * rate);
        const auto total = settle + numSamples;
        auto signal = audioprobe::sine (rate, hz, amplitude, total);

        for (int start = 0; start < total; start += 128)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (128, total - start));
            saturator.process (block);
        }

        return { signal.getReadPointer (0) + settle, signal.getReadPointer (0) + total };
    }

    /** The strongest component that is neither the tone nor one of its harmonics, in dB
        below the tone (Blackman-Harris window; the tone sits on a bin). */
    double worstInharmonicDbc (const std::vector<float>& samples, int toneBin)
    {
        constexpr int order = 15;
        constexpr int size = 1 << order;
        std::vector<float> data (2 * size, 0.0f);

        for (int i = 0; i < size; ++i)
        {
            const auto t = juce::MathConstants<double>::twoPi * i / size;
            const auto window = 0.35875 - 0.48829 * std::cos (t) + 0.14128 * std::cos (2 * t) - 0.01168 * std::cos (3 * t);
            data[(size_t) i] = (float) (samples[(size_t) i] * window);
        }

        juce::dsp::FFT (order).performFrequencyOnlyForwardTransform (data.data());

        const auto tone = data[(size_t) toneBin];
        float worst = 0.0f;

        for (int bin = 8; bin < size / 2; ++bin)
        {
            const auto nearestHarmonic = (int) std::lround ((double) bin / toneBin) * toneBin;

            if (std::abs (bin - nearestHarmonic) > 6)
                worst = std::max (worst, data[(size_t) bin]);
        }

        return audioprobe::toDb (worst / tone);
    }
} // namespace

TEST (TextureSaturator, HighTonesFoldNoInharmonicTonesBackIntoTheBand)
{
    // A 7 kHz sine at -6 dBFS: its harmonics above 24 kHz would come back as tones at
    // 6, 13 or 20 kHz if the curve ran at the host rate alone.
    constexpr int toneBin = 4779;   // 7000.5 Hz in 32768 bins at 48 kHz
    const auto hz = toneBin * rate / 32768.0;

    for (int variant = 0; variant < 4; ++variant)
    {
        const auto dbc = worstInharmonicDbc (shapeSine (variant, hz, 0.5f, 32768), toneBin);
        std::cout << typeNames[variant] << ": worst inharmonic component " << dbc << " dBc\n";
        EXPECT_LT (dbc, -60.0) << typeNames[variant];
    }
}

TEST (TextureSaturator, LowTonesSoundAsTheCurveItselfShapesThem)
{
    // At 200 Hz there is nothing to fold back: the tone and its first harmonics must
    // come out as the bare curve, (1 - mix) x + mix f(x), gives them.
    double worstFundamental = 0.0, worstHarmonic = 0.0;

    for (int variant = 0; variant < 4; ++variant)
    {
        PowerSaturator curve;
        curve.setType (variant);

        for (const auto amount : { 10.0f, 25.0f, 50.0f, 75.0f, 100.0f })
        {
            for (const auto amplitude : { 0.02f, 0.1f, 0.25f, 0.5f, 1.0f })
            {
                constexpr int length = 9600;
                const auto shaped = shapeSine (variant, 200.0, amplitude, length, amount);
                const auto mix = amount / 100.0f;
                std::vector<float> reference ((size_t) length);

                for (int i = 0; i < length; ++i)
                {
                    const auto x = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * 200.0 * (i + (int) (0.5 * rate)) / rate);
                    reference[(size_t) i] = (1.0f - mix) * x + mix * curve.shapeSample (x);
                }

                const auto fundamental = audioprobe::toneLevel (reference.data(), length, rate, 200.0);

                for (int harmonic = 1; harmonic <= 3; ++harmonic)
                {
                    const auto expected = audioprobe::toneLevel (reference.data(), length, rate, 200.0 * harmonic);
                    const auto measured = audioprobe::toneLevel (shaped.data(), length, rate, 200.0 * harmonic);

                    // Harmonics too faint to hear are not compared.
                    if (expected < fundamental * 1.0e-3)
                        continue;

                    const auto differenceDb = std::abs (audioprobe::toDb (measured / expected));
                    (harmonic == 1 ? worstFundamental : worstHarmonic) = std::max (harmonic == 1 ? worstFundamental : worstHarmonic, differenceDb);
                    EXPECT_LT (differenceDb, 0.5) << typeNames[variant] << ", amount " << amount << ", amplitude " << amplitude
                                                  << ", harmonic " << harmonic;
                }
            }
        }
    }

    std::cout << "200 Hz against the bare curve: fundamental within " << worstFundamental
              << " dB, 2nd and 3rd harmonics within " << worstHarmonic << " dB\n";
}

TEST (TextureSaturator, ShapingLeavesTheChainsTimingAsItIs)
{
    // A click through the chain lands on the same sample with Texture off and with
    // each waveshaper fully on, and the reported latency stays what it was.
    const auto clickPosition = [] (bool textureOn, int textureType)
    {
        ZorvikAudioProcessor processor;
        audioprobe::setPlain (processor, ParamIDs::power_active, textureOn ? 1.0f : 0.0f);
        audioprobe::setPlain (processor, ParamIDs::power_preset_type, (float) textureType);
        audioprobe::setPlain (processor, ParamIDs::power_amount, 100.0f);
        processor.prepareToPlay (rate, 128);
        const auto latency = processor.getLatencySamples();

        juce::AudioBuffer<float> signal (2, 4096);
        signal.clear();
        for (int ch = 0; ch < 2; ++ch)
            signal.setSample (ch, 2000, 0.05f);

        audioprobe::runThrough (processor, signal, 128);

        auto peakAt = 0;
        for (int i = 0; i < signal.getNumSamples(); ++i)
            if (std::abs (signal.getSample (0, i)) > std::abs (signal.getSample (0, peakAt)))
                peakAt = i;

        return std::make_pair (peakAt, latency);
    };

    const auto off = clickPosition (false, 0);

    for (const auto textureType : { 0, 3, 4, 5 })
        EXPECT_EQ (clickPosition (true, textureType), off) << "Texture type " << textureType;
}

TEST (TextureSaturator, ATypeChangeMidSignalBendsNoFurtherThanEitherCurve)
{
    // The shaped signal's mean over each step is taken from the curve's integral; on a
    // change of type, both ends of that step must be read under the same curve.
    for (int from = 0; from < 4; ++from)
    {
        for (int to = 0; to < 4; ++to)
        {
            if (from == to)
                continue;

            PowerSaturator saturator;
            saturator.prepare (rate, 128);
            saturator.setType (from);
            saturator.setAmount (100.0f);

            auto signal = audioprobe::sine (rate, 1000.0, 0.9f, 4800);

            for (int start = 0; start < signal.getNumSamples(); start += 128)
            {
                if (start == 2432)
                    saturator.setType (to);

                juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, juce::jmin (128, signal.getNumSamples() - start));
                saturator.process (block);
            }

            // Around the change, no higher than where either curve has settled.
            const auto settledPeak = juce::jmax (signal.getMagnitude (0, 1200, 1200), signal.getMagnitude (0, 3600, 1200));
            EXPECT_LT (signal.getMagnitude (0, 2400, 480), settledPeak * 1.02f) << typeNames[from] << " to " << typeNames[to];
        }
    }
}
