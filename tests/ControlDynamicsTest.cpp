#include <gtest/gtest.h>

#include "engine/effects/DeEsser.h"
#include "engine/effects/ExpanderGate.h"
#include "engine/effects/MacroCompressor.h"

#include <cmath>
#include <vector>

// The Control units on their own: the gate, the one-knob compressor and the de-esser,
// checked against their documented numbers on constant levels and sines.

namespace
{
    constexpr double rate = 48000.0;

    float dbToGain (float db)  { return std::pow (10.0f, db / 20.0f); }

    int samplesFor (double seconds, double sampleRate = rate)  { return (int) std::lround (seconds * sampleRate); }

    /** Runs a stereo unit on a constant magnitude for a while. */
    template <typename Unit>
    void runConstant (Unit& unit, float magnitude, int numSamples, float* lastOutput = nullptr)
    {
        for (int i = 0; i < numSamples; ++i)
        {
            float left = magnitude, right = -magnitude;
            unit.processSample (left, right);

            if (lastOutput != nullptr)
                *lastOutput = left;
        }
    }

    juce::AudioBuffer<float> sine (int numChannels, int numSamples, float frequency, float amplitude, double sampleRate,
                                   int startSample = 0)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency
                                                                       * (startSample + i) / sampleRate));
        return buffer;
    }

    float peak (const juce::AudioBuffer<float>& buffer, int channel, int start = 0)
    {
        return buffer.getMagnitude (channel, start, buffer.getNumSamples() - start);
    }
} // namespace

//==============================================================================
TEST (ExpanderGate, AmountSetsThresholdAndRatio)
{
    struct Case { float amount, threshold, ratio; };
    const Case cases[] = {
        { 0.0f, -70.0f, 1.0f }, { 50.0f, -50.0f, 5.5f }, { 100.0f, -30.0f, 10.0f },
        { -20.0f, -70.0f, 1.0f }, { 400.0f, -30.0f, 10.0f },
    };

    ExpanderGate gate;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.amount);
        gate.setAmount (c.amount);
        EXPECT_FLOAT_EQ (gate.getThresholdDb(), c.threshold);
        EXPECT_FLOAT_EQ (gate.getRatio(), c.ratio);
    }
}

TEST (ExpanderGate, AtAmountZeroEverySamplePassesUnchanged)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (0.0f);
    juce::Random random (7);

    for (int i = 0; i < samplesFor (0.5); ++i)
    {
        // Long stretches of silence and quiet samples, where a gate would act.
        const auto in = (i / 2000) % 2 == 0 ? 0.0f : (random.nextFloat() - 0.5f) * 0.001f;
        float left = in, right = -in;
        gate.processSample (left, right);
        ASSERT_EQ (left, in);
        ASSERT_EQ (right, -in);
    }
}

TEST (ExpanderGate, SettlesAtTheExpandedGainBelowTheThreshold)
{
    struct Case { float magnitude, expectedGainChangeDb; };
    const Case cases[] = {
        { dbToGain (-50.0f), -18.0f },   // 0.9 x (-50 - -30)
        { 0.0f, -63.0f },                // silence reads as -100 dB
        { dbToGain (-20.0f), 0.0f },     // above the threshold
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.expectedGainChangeDb);
        ExpanderGate gate;
        gate.prepare (rate);
        gate.setAmount (100.0f);

        float out = 0.0f;
        runConstant (gate, c.magnitude, samplesFor (3.0), &out);

        EXPECT_NEAR (gate.getGainChangeDb(), c.expectedGainChangeDb, 0.02f); // single-precision steps stall this close
        EXPECT_NEAR (out, c.magnitude * dbToGain (c.expectedGainChangeDb), 1.0e-4f * c.magnitude + 1.0e-12f);
    }
}

TEST (ExpanderGate, OpensFastForAPhraseAndClosesSlowlyAfterIt)
{
    ExpanderGate gate;
    gate.prepare (rate);
    gate.setAmount (100.0f);

    runConstant (gate, 0.0f, samplesFor (2.0));
    ASSERT_NEAR (gate.getGainChangeDb(), -63.0f, 0.02f);

    // A phrase starts: within 10 ms the gate is fully open, so the onset is heard.
    runConstant (gate, 0.5f, samplesFor (0.010));
    EXPECT_GT (gate.getGainChangeDb(), -0.1f);

    runConstant (gate, 0.5f, samplesFor (1.0));

    // The phrase ends: the gain glides down on the slow time instead of chasing the
    // falling envelope, so it stays well above where the envelope alone would put it.
    runConstant (gate, 0.0f, samplesFor (0.1));
    const auto envelopeTarget = 0.9f * (gate.getEnvelopeDb() - gate.getThresholdDb());
    ASSERT_LT (envelopeTarget, -15.0f);
    EXPECT_GT (gate.getGainChangeDb(), 0.5f * envelopeTarget);
    EXPECT_LT (gate.getGainChangeDb(), -1.0f);
}

//==============================================================================
TEST (MacroCompressor, MacroAndColorAtZeroLeaveTheSignalUntouched)
{
    MacroCompressor compressor;
    compressor.prepare (rate);
    compressor.setMacro (0.0f);
    compressor.setColor (0.0f);
    runConstant (compressor, 0.0f, samplesFor (0.05)); // let the Color ramp finish

    juce::Random random (3);

    for (int i = 0; i < samplesFor (0.5); ++i)
    {
        const auto in = (random.nextFloat() - 0.5f) * 3.0f;
        float left = in, right = in * 0.5f;
        compressor.processSample (left, right);
        ASSERT_EQ (left, in);
        ASSERT_EQ (right, in * 0.5f);
    }
}

TEST (MacroCompressor, ColorAloneShapesEachSampleByItsCurve)
{
    // Reference values of the shaping, worked out by hand from the curve's Color row.
    struct Case { int curve; float colorAmount, in, expected; };
    const Case cases[] = {
        { 0, 100.0f, 0.5f, 0.479257f },     // "Polish", full drive
        { 5, 100.0f, -0.25f, -0.431785f },  // "Amber Punch": asymmetric pre-shaping, negative trim
        { 1, 50.0f, 0.8f, 0.812981f },      // "Snap" at half Color: drive 0.5^1.5
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.curve);
        MacroCompressor compressor;
        compressor.setCurve (c.curve);
        compressor.setMacro (0.0f);
        compressor.prepare (rate);
        compressor.setColor (c.colorAmount);
        runConstant (compressor, 0.0f, samplesFor (0.05));
        EXPECT_NEAR (compressor.saturate (c.in, std::pow (c.colorAmount / 100.0f, 1.5f)), c.expected, 2.0e-6f);

        // After silence, the blocker that takes the stage's offset out lets a first
        // sample through all but as the curve gives it.
        float left = c.in, right = c.in;
        compressor.processSample (left, right);
        EXPECT_NEAR (left, c.expected, 2.0e-3f * std::abs (c.expected));
        EXPECT_NEAR (right, c.expected, 2.0e-3f * std::abs (c.expected));
    }
}

TEST (MacroCompressor, MacroMapsToThresholdRatioKneeAndMakeup)
{
    struct Case { int curve; float macro, threshold, ratio, knee, makeupDb; };
    const Case cases[] = {
        { 3, 0.0f,   0.0f,   1.0f, 12.0f, 0.0f },   // "Dual Drive" scales nothing
        { 3, 25.0f,  -4.0f,  2.0f, 12.0f, 1.5f },
        { 3, 50.0f,  -8.0f,  3.0f, 12.0f, 3.0f },
        { 3, 75.0f,  -12.0f, 4.5f, 9.0f,  5.0f },
        { 3, 100.0f, -16.0f, 6.0f, 6.0f,  7.0f },
        { 4, 100.0f, -18.4f, 8.5f, 3.6f, 10.5f },   // "Front Line": x1.15, x1.5, x0.6, x1.5
        { 2, 50.0f,  -7.2f,  2.2f, 19.2f, 1.8f },   // "Blend Glue": x0.9, x0.6, x1.6, x0.6
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << "curve " << c.curve << " macro " << c.macro);
        MacroCompressor compressor;
        compressor.prepare (rate);
        compressor.setCurve (c.curve);
        compressor.setMacro (c.macro);
        runConstant (compressor, 0.0f, samplesFor (0.05));

        EXPECT_NEAR (compressor.getThresholdDb(), c.threshold, 1.0e-4f);
        EXPECT_NEAR (compressor.getRatio(), c.ratio, 1.0e-4f);
        EXPECT_NEAR (compressor.getKneeDb(), c.knee, 1.0e-4f);
        EXPECT_NEAR (compressor.getMakeupGain(), dbToGain (c.makeupDb), 1.0e-4f);
    }
}

TEST (MacroCompressor, SoftKneeCurve)
{
    MacroCompressor compressor;
    compressor.prepare (rate);
    compressor.setCurve (3);
    compressor.setMacro (100.0f); // threshold -16, ratio 6, knee 6
    runConstant (compressor, 0.0f, samplesFor (0.05));

    const auto slope = 1.0f - 1.0f / 6.0f;
    EXPECT_EQ (compressor.computeGainReduction (-19.5f), 0.0f);                   // below the knee
    EXPECT_NEAR (compressor.computeGainReduction (-16.0f), slope * 9.0f / 12.0f, 1.0e-5f); // centre of the knee
    EXPECT_NEAR (compressor.computeGainReduction (-13.0f), slope * 3.0f, 1.0e-5f); // knee meets the line
    EXPECT_NEAR (compressor.computeGainReduction (0.0f), slope * 16.0f, 1.0e-4f);
}

TEST (MacroCompressor, SettlesOnASteadyLevel)
{
    // "Dual Drive" at macro 100: a steady -10 dB input is 6 dB over the threshold, so
    // every follower asks for 5 dB of reduction; 7 dB of makeup leaves +2 dB.
    MacroCompressor compressor;
    compressor.prepare (rate);
    compressor.setCurve (3);
    compressor.setMacro (100.0f);
    compressor.setColor (0.0f);

    float out = 0.0f;
    runConstant (compressor, dbToGain (-10.0f), samplesFor (3.0), &out);

    EXPECT_NEAR (compressor.getGainReductionDb(), 5.0f, 0.01f);
    EXPECT_NEAR (out, dbToGain (-8.0f), 1.0e-3f);
}

TEST (MacroCompressor, ReductionNeverExceedsTheCurvesLimit)
{
    const float limits[] = { 10.0f, 14.0f, 8.0f, 12.0f, 16.0f, 13.0f, 9.0f };

    for (int curve = 0; curve < MacroCompressor::numCurves; ++curve)
    {
        SCOPED_TRACE (curve);
        MacroCompressor compressor;
        compressor.prepare (rate);
        compressor.setCurve (curve);
        compressor.setMacro (100.0f);
        compressor.setColor (0.0f);

        float largest = 0.0f;

        for (int i = 0; i < samplesFor (2.0); ++i)
        {
            // Bursts of +20 dB, far beyond any curve's limit.
            float left = (i / 4800) % 2 == 0 ? 10.0f : 0.01f, right = left;
            compressor.processSample (left, right);
            largest = std::max (largest, compressor.getGainReductionDb());
        }

        EXPECT_LE (largest, limits[curve] + 1.0e-4f);
        EXPECT_GT (largest, limits[curve] - 0.01f);
    }
}

TEST (MacroCompressor, MacroGlidesToANewSettingIn20Milliseconds)
{
    MacroCompressor compressor;
    compressor.prepare (rate);
    compressor.setCurve (3);
    compressor.setColor (0.0f);
    compressor.setMacro (100.0f);

    const auto rampSamples = (int) std::floor (0.02 * rate);
    runConstant (compressor, 0.0f, rampSamples / 2);
    EXPECT_NEAR (compressor.getCurrentMacro(), 50.0f, 0.01f);
    EXPECT_NEAR (compressor.getThresholdDb(), -8.0f, 0.01f); // the settings move along with it

    runConstant (compressor, 0.0f, rampSamples / 2 - 1);
    EXPECT_LT (compressor.getCurrentMacro(), 100.0f);

    runConstant (compressor, 0.0f, 1);
    EXPECT_EQ (compressor.getCurrentMacro(), 100.0f);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -16.0f);

    // The same target again starts no new ramp.
    compressor.setMacro (100.0f);
    runConstant (compressor, 0.0f, 1);
    EXPECT_EQ (compressor.getCurrentMacro(), 100.0f);
}

TEST (MacroCompressor, ClampsCurveAndAmounts)
{
    MacroCompressor compressor;
    compressor.setCurve (9);
    EXPECT_EQ (compressor.getCurve(), 6);
    compressor.setCurve (-3);
    EXPECT_EQ (compressor.getCurve(), 0);

    compressor.setMacro (250.0f); // not prepared yet: jumps
    EXPECT_EQ (compressor.getCurrentMacro(), 100.0f);
    compressor.setColor (-5.0f);
    EXPECT_EQ (compressor.getCurrentColor(), 0.0f);
}

TEST (MacroCompressor, ChangingTheCurveRescalesTheCurrentSettings)
{
    MacroCompressor compressor;
    compressor.prepare (rate);
    compressor.setCurve (3);
    compressor.setMacro (100.0f);
    runConstant (compressor, 0.0f, samplesFor (0.05));
    ASSERT_FLOAT_EQ (compressor.getThresholdDb(), -16.0f);

    compressor.setCurve (4); // macro unchanged
    runConstant (compressor, 0.0f, 1);
    EXPECT_FLOAT_EQ (compressor.getThresholdDb(), -18.4f);
}

//==============================================================================
namespace
{
    /** A voice-like test signal: bursts of noise at levels from far below the gate's
        threshold to far above the compressor's, with silent gaps between. */
    juce::AudioBuffer<float> levelBursts (int numSamples)
    {
        juce::Random random (11);
        juce::AudioBuffer<float> buffer (2, numSamples);
        const float levels[] = { 0.5f, 0.0f, 0.001f, 2.0f, 0.05f, 0.0f, 0.2f };

        for (int i = 0; i < numSamples; ++i)
        {
            const auto level = levels[(size_t) (i / 1500) % std::size (levels)];
            buffer.setSample (0, i, level * (random.nextFloat() * 2.0f - 1.0f));
            buffer.setSample (1, i, level * 0.7f * (random.nextFloat() * 2.0f - 1.0f));
        }

        return buffer;
    }

    /** A change of settings, applied before the sample it names. */
    struct SettingChange { int atSample; int curve; float gateAmount, macro, color; };

    template <typename Unit>
    void apply (Unit& unit, const SettingChange& change);

    template <>
    void apply (ExpanderGate& gate, const SettingChange& change)   { gate.setAmount (change.gateAmount); }

    template <>
    void apply (MacroCompressor& compressor, const SettingChange& change)
    {
        compressor.setCurve (change.curve);
        compressor.setMacro (change.macro);
        compressor.setColor (change.color);
    }

    /** The unit over the signal pair by pair, and a twin over it in blocks of the given
        sizes (settings changing between blocks, where the changes fall); both outputs. */
    template <typename Unit>
    std::pair<juce::AudioBuffer<float>, juce::AudioBuffer<float>> bySampleAndByBlock (const std::vector<SettingChange>& changes,
                                                                                       const std::vector<int>& blockSizes)
    {
        const auto input = levelBursts (24000);
        auto bySample = input, byBlock = input;
        Unit sampleUnit, blockUnit;
        sampleUnit.prepare (96000.0);
        blockUnit.prepare (96000.0);

        size_t nextChange = 0;

        for (int i = 0; i < input.getNumSamples(); ++i)
        {
            for (; nextChange < changes.size() && changes[nextChange].atSample == i; ++nextChange)
                apply (sampleUnit, changes[nextChange]);

            sampleUnit.processSample (*bySample.getWritePointer (0, i), *bySample.getWritePointer (1, i));
        }

        nextChange = 0;
        size_t nextSize = 0;

        for (int start = 0; start < input.getNumSamples();)
        {
            for (; nextChange < changes.size() && changes[nextChange].atSample == start; ++nextChange)
                apply (blockUnit, changes[nextChange]);

            auto length = std::min (blockSizes[nextSize++ % blockSizes.size()], input.getNumSamples() - start);

            if (nextChange < changes.size())
                length = std::min (length, changes[nextChange].atSample - start);

            blockUnit.process (byBlock.getWritePointer (0, start), byBlock.getWritePointer (1, start), length);
            start += length;
        }

        return { bySample, byBlock };
    }

    template <typename Unit>
    void expectBlocksGiveWhatSamplesGive()
    {
        // Steady settings, then a macro and a Color ramp, a curve change while the macro
        // rests and one during a ramp, and the units switched to nothing and back.
        const std::vector<SettingChange> changes = {
            { 0, 0, 40.0f, 50.0f, 100.0f },
            { 5000, 0, 80.0f, 90.0f, 30.0f },
            { 9000, 4, 80.0f, 90.0f, 30.0f },
            { 12000, 5, 20.0f, 10.0f, 60.0f },
            { 12900, 1, 20.0f, 10.0f, 60.0f },
            { 16000, 1, 0.0f, 0.0f, 0.0f },
            { 20000, 6, 100.0f, 100.0f, 100.0f },
        };

        for (const auto& sizes : { std::vector<int> { 512 }, std::vector<int> { 1, 63, 64, 65, 200, 7 } })
        {
            SCOPED_TRACE (::testing::Message() << "first block " << sizes.front());
            const auto [bySample, byBlock] = bySampleAndByBlock<Unit> (changes, sizes);

            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < bySample.getNumSamples(); ++i)
                    ASSERT_EQ (byBlock.getSample (ch, i), bySample.getSample (ch, i)) << "channel " << ch << ", sample " << i;
        }
    }
} // namespace

// The chain runs the units over whole blocks; the block loops must give exactly what
// the units give pair by pair, whatever the block sizes and however the settings move.
TEST (ExpanderGate, BlocksGiveExactlyWhatSamplesGive)     { expectBlocksGiveWhatSamplesGive<ExpanderGate>(); }
TEST (MacroCompressor, BlocksGiveExactlyWhatSamplesGive)  { expectBlocksGiveWhatSamplesGive<MacroCompressor>(); }

//==============================================================================
namespace
{
    constexpr double deEsserRate = 96000.0; // the chain runs it inside the 2x oversampler

    /** Runs a sine through the de-esser in blocks; returns the processed signal. */
    juce::AudioBuffer<float> runDeEsser (DeEsser& deEsser, float frequency, float amplitude, int numSamples,
                                         int blockSize, double sampleRate = deEsserRate, int numChannels = 2)
    {
        auto signal = sine (numChannels, numSamples, frequency, amplitude, sampleRate);

        for (int start = 0; start < numSamples; start += blockSize)
        {
            const auto length = std::min (blockSize, numSamples - start);
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), numChannels, start, length);
            deEsser.process (block);
        }

        return signal;
    }
} // namespace

TEST (DeEsser, AtAmountZeroTheCutStaysFlat)
{
    DeEsser deEsser;
    deEsser.prepare (deEsserRate);
    deEsser.setAmount (0.0f);

    const auto out = runDeEsser (deEsser, 5200.0f, 0.9f, 48000, 512);
    EXPECT_EQ (deEsser.getReductionDb(), 0.0f);
    EXPECT_NEAR (peak (out, 0, 24000), 0.9f, 1.0e-3f);
    EXPECT_NEAR (peak (out, 1, 24000), 0.9f, 1.0e-3f);
}

TEST (DeEsser, CutsSibilanceAndLeavesTheLowVoiceAlone)
{
    struct Case { float frequency, amplitude, expectedReductionDb; };
    const Case cases[] = {
        { 5200.0f, 0.5f, 14.0f },              // -6 dB in the band: the 14 dB limit of amount 100
        { 5200.0f, dbToGain (-20.0f), 6.0f },  // 10 dB over the -30 dB threshold, x 0.6
        { 200.0f, 0.5f, 0.0f },                // far below the band: the detector hears nothing
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (::testing::Message() << c.frequency << " Hz at " << c.amplitude);
        DeEsser deEsser;
        deEsser.prepare (deEsserRate);
        deEsser.setAmount (100.0f);

        const auto out = runDeEsser (deEsser, c.frequency, c.amplitude, (int) deEsserRate, 512);
        EXPECT_NEAR (deEsser.getReductionDb(), c.expectedReductionDb, 0.15f);

        // The peak filter cuts its centre by the reduction.
        const auto expectedGain = c.frequency == 5200.0f ? dbToGain (-c.expectedReductionDb) : 1.0f;
        EXPECT_NEAR (peak (out, 0, 80000) / c.amplitude, expectedGain, 0.02f);
    }
}

TEST (DeEsser, ReductionMovesAtTheSameSpeedWhateverTheBlockSize)
{
    // At 48 kHz a 512-sample block moves the reduction 30 % of the way to its target;
    // smaller blocks must add up to the same movement over the same time.
    for (const auto blockSize : { 512, 256, 128, 64, 32 })
    {
        SCOPED_TRACE (blockSize);
        DeEsser deEsser;
        deEsser.prepare (48000.0);
        deEsser.setAmount (100.0f);
        deEsser.setFrequency (5200.0f);

        runDeEsser (deEsser, 5200.0f, 0.9f, 512, blockSize, 48000.0);
        EXPECT_NEAR (deEsser.getReductionDb(), 14.0f * 0.3f, 0.05f);

        runDeEsser (deEsser, 5200.0f, 0.9f, 512, blockSize, 48000.0);
        EXPECT_NEAR (deEsser.getReductionDb(), 14.0f * (1.0f - 0.7f * 0.7f), 0.05f);
    }
}

TEST (DeEsser, ListenPlaysOnlyTheBandAndHoldsTheReduction)
{
    DeEsser deEsser;
    deEsser.prepare (deEsserRate);
    deEsser.setAmount (100.0f);
    runDeEsser (deEsser, 5200.0f, 0.5f, 9600, 512);
    const auto heldReduction = deEsser.getReductionDb();
    ASSERT_GT (heldReduction, 5.0f);

    // The cut keeps working while the listened band fades in, then holds.
    deEsser.setListen (true);
    runDeEsser (deEsser, 5200.0f, 0.5f, 2048, 512);
    const auto heldWhileListening = deEsser.getReductionDb();
    EXPECT_NEAR (heldWhileListening, heldReduction, 1.0f);

    const auto band = runDeEsser (deEsser, 5200.0f, 0.5f, 48000, 512);
    const auto low  = runDeEsser (deEsser, 200.0f, 0.5f, 48000, 512);
    EXPECT_NEAR (peak (band, 0, 24000), 0.5f, 0.01f);
    EXPECT_NEAR (peak (band, 1, 24000), 0.5f, 0.01f);
    EXPECT_LT (peak (low, 0, 24000), 0.5f * 0.05f);
    EXPECT_EQ (deEsser.getReductionDb(), heldWhileListening);

    // Listening works at amount 0 too.
    deEsser.setAmount (0.0f);
    const auto lowAtZero = runDeEsser (deEsser, 200.0f, 0.5f, 48000, 512);
    EXPECT_LT (peak (lowAtZero, 0, 24000), 0.5f * 0.05f);

    // Back from listening, the reduction resumes from where it was held.
    deEsser.setAmount (100.0f);
    deEsser.setListen (false);
    runDeEsser (deEsser, 5200.0f, 0.5f, 2048, 512);
    EXPECT_GT (deEsser.getReductionDb(), heldWhileListening);
}

TEST (DeEsser, FrequencyIsClampedAndOnlyARealChangeRedesigns)
{
    DeEsser deEsser;
    deEsser.prepare (deEsserRate);
    const auto designsAfterPrepare = deEsser.getDetectorDesignCount();

    deEsser.setFrequency (5200.0f); // the value it already has
    EXPECT_EQ (deEsser.getDetectorDesignCount(), designsAfterPrepare);

    deEsser.setFrequency (1000.0f);
    EXPECT_EQ (deEsser.getFrequency(), 2000.0f);
    EXPECT_EQ (deEsser.getDetectorDesignCount(), designsAfterPrepare + 1);

    deEsser.setFrequency (20000.0f);
    EXPECT_EQ (deEsser.getFrequency(), 12000.0f);
    deEsser.setFrequency (15000.0f); // clamps to the same value again
    EXPECT_EQ (deEsser.getDetectorDesignCount(), designsAfterPrepare + 2);
}

TEST (DeEsser, StaysStableWhenTheBandIsNearTheNyquistFrequency)
{
    // Run at a low rate, 12 kHz would be at or above Nyquist.
    for (const auto sampleRate : { 16000.0, 22050.0, 32000.0 })
    {
        SCOPED_TRACE (sampleRate);

        for (const auto listen : { false, true })
        {
            DeEsser deEsser;
            deEsser.prepare (sampleRate);
            deEsser.setAmount (100.0f);
            deEsser.setFrequency (12000.0f);
            deEsser.setListen (listen);

            const auto out = runDeEsser (deEsser, 3000.0f, 0.5f, (int) sampleRate, 256, sampleRate);

            for (int ch = 0; ch < 2; ++ch)
            {
                const auto level = peak (out, ch, (int) sampleRate / 2);
                EXPECT_TRUE (std::isfinite (level));
                EXPECT_LT (level, 2.0f);
            }
        }
    }
}

TEST (DeEsser, EveryChannelFeedsTheDetectorButOnlyTwoAreCut)
{
    DeEsser deEsser;
    deEsser.prepare (deEsserRate);
    deEsser.setAmount (100.0f);

    // Sibilance only on the third channel; the first two carry a low tone.
    juce::AudioBuffer<float> block (3, 512);
    auto low = sine (2, 48000, 200.0f, 0.1f, deEsserRate);
    auto hiss = sine (1, 48000, 5200.0f, 0.9f, deEsserRate);

    for (int start = 0; start + 512 <= 48000; start += 512)
    {
        block.copyFrom (0, 0, low, 0, start, 512);
        block.copyFrom (1, 0, low, 1, start, 512);
        block.copyFrom (2, 0, hiss, 0, start, 512);
        deEsser.process (block);
        ASSERT_EQ (block.getSample (2, 100), hiss.getSample (0, start + 100));
    }

    EXPECT_GT (deEsser.getReductionDb(), 5.0f);
}
