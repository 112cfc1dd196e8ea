/*
 * Checks AirExciter through its public calls. It covers bit-exact passthrough at zero amount after
 * the ramp, the percent-to-amount mapping and its clamping, and exact scaling of the added band
 * with the amount. It also covers frequency selectivity and compression measured as sine gains,
 * silence, switching between vintage and modern constants without resetting the detector, mono
 * input and stability at 22.05 kHz. Inputs are seeded noise, so every run sees the same samples.
 */
#include <gtest/gtest.h>

#include "engine/effects/AirExciter.h"
#include "support/ToneMeasurement.h"

#include <vector>

// Air+: a compressed copy of the top band added on top of the untouched dry signal.

namespace
{
    constexpr double rate = 48000.0;

    // Uniform noise in [-1, 1) on two channels; the same seed gives the same block, so separate
    // runs can be compared sample by sample.
    juce::AudioBuffer<float> noise (int numSamples, int seed)
    {
        juce::Random random (seed);
        juce::AudioBuffer<float> block (2, numSamples);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < numSamples; ++i)
                block.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        return block;
    }

    // Each call builds a fresh exciter, so no detector state carries over between measured
    // frequencies or amplitudes.
    double airGainDb (float percent, bool vintage, double frequency, float amplitude = 0.1f)
    {
        AirExciter air;
        air.prepare (rate);
        air.setAmount (percent);
        air.setVintage (vintage);
        return testsupport::sineGainDb ([&] (juce::AudioBuffer<float>& b) { air.process (b); }, rate, frequency, amplitude);
    }
} // namespace

TEST (AirExciter, AtZeroLeavesTheAudioBitForBit)
{
    AirExciter air;
    air.prepare (rate);

    // Also after it has run and been switched around: 0 means untouched, once the
    // amount has glided down.
    air.setAmount (80.0f);
    auto warmUp = noise (4096, 1);
    air.process (warmUp);
    air.setVintage (true);
    air.setAmount (0.0f);
    // One sample longer than the ramp, so the amount has fully reached 0 before the compared
    // block; at 48 kHz that is rampSeconds * 48000 + 1 samples.
    auto glide = noise ((int) (AirExciter::rampSeconds * rate) + 1, 7);
    air.process (glide);

    const auto input = noise (4096, 2);
    auto output = input;
    air.process (output);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (output.getSample (ch, i), input.getSample (ch, i)) << "channel " << ch << ", sample " << i;
}

TEST (AirExciter, AmountIsPercentOverFiftyClamped)
{
    AirExciter air;

    // 50 percent maps to 1 and 100 to 2; anything above 100 stays at 2, and negative or NaN input
    // gives 0.
    const std::pair<float, float> cases[] = { { 0.0f, 0.0f }, { 50.0f, 1.0f }, { 100.0f, 2.0f }, { 150.0f, 2.0f },
                                              { -5.0f, 0.0f }, { std::numeric_limits<float>::quiet_NaN(), 0.0f } };

    for (const auto& [percent, expected] : cases)
    {
        air.setAmount (percent);
        EXPECT_EQ (air.getAmount(), expected) << percent;
    }
}

TEST (AirExciter, AddsTheBandInProportionToTheAmount)
{
    // The detector never sees the amount, so the added part scales exactly with it.
    const auto input = noise (8192, 3);
    std::vector<juce::AudioBuffer<float>> outputs;

    // Each run gets a fresh exciter and the same input, so only the amount differs between the two
    // outputs.
    for (auto percent : { 50.0f, 100.0f })
    {
        AirExciter air;
        air.prepare (rate);
        air.setAmount (percent);
        auto output = input;
        air.process (output);
        outputs.push_back (output);
    }

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); i += 7)
        {
            const auto addedAtOne = outputs[0].getSample (ch, i) - input.getSample (ch, i);
            const auto addedAtTwo = outputs[1].getSample (ch, i) - input.getSample (ch, i);
            ASSERT_NEAR (addedAtTwo, 2.0f * addedAtOne, 1.0e-5f) << "channel " << ch << ", sample " << i;
        }
}

TEST (AirExciter, LiftsOnlyTheTopOfTheSpectrum)
{
    EXPECT_NEAR (airGainDb (100.0f, false, 300.0), 0.0, 0.05) << "a low voice passes almost untouched";
    EXPECT_GT (airGainDb (100.0f, false, 16000.0), 3.0) << "air is added above the split";

    // Vintage splits lower: at 9 kHz it adds clearly more than the modern set.
    EXPECT_GT (airGainDb (100.0f, true, 9000.0), airGainDb (100.0f, false, 9000.0) + 2.0);
}

TEST (AirExciter, CompressesTheAddedBand)
{
    // 20 dB more input adds far less than 20 dB more air on top.
    auto addedDb = [] (float amplitude)
    {
        // Converts the measured total gain back to linear form and subtracts the dry part to leave
        // only the added band. For example, a gain of about 6.02 dB is 2, which leaves one
        // amplitude added.
        const auto gain = std::pow (10.0, airGainDb (50.0f, false, 15000.0, amplitude) / 20.0);
        return 20.0 * std::log10 (amplitude * (gain - 1.0));
    };

    // Input rises 20 dB, from 0.05 to 0.5; the added band must rise by less than 10 dB.
    EXPECT_LT (addedDb (0.5f) - addedDb (0.05f), 10.0);
}

TEST (AirExciter, SilenceStaysSilent)
{
    AirExciter air;
    air.prepare (rate);
    air.setAmount (100.0f);

    juce::AudioBuffer<float> block (2, 1024);
    block.clear();
    air.process (block);
    EXPECT_EQ (block.getMagnitude (0, 0, 1024), 0.0f);
    EXPECT_EQ (block.getMagnitude (1, 0, 1024), 0.0f);
}

TEST (AirExciter, VintageAndBackRestoresTheModernSetAndKeepsTheDetector)
{
    AirExciter air;
    air.prepare (rate);
    air.setAmount (100.0f);

    auto loud = noise (4800, 4);
    air.process (loud);
    const auto reduction = air.getReductionDb();
    // Loud noise at full amount must drive the detector into reduction first, so the later checks
    // can show that switching keeps this value.
    ASSERT_GT (reduction, 0.0f);

    air.setVintage (true);
    EXPECT_EQ (air.getConstants().splitHz, AirExciter::vintageConstants.splitHz);
    EXPECT_EQ (air.getConstants().ratio, AirExciter::vintageConstants.ratio);
    EXPECT_EQ (air.getReductionDb(), reduction) << "switching does not reset the detector";

    air.setVintage (false);
    const auto& modern = air.getConstants();
    EXPECT_EQ (modern.splitHz, 12000.0f);
    EXPECT_EQ (modern.thresholdDb, -35.0f);
    EXPECT_EQ (modern.ratio, 8.0f);
    EXPECT_EQ (modern.makeupDb, 10.0f);
    EXPECT_EQ (modern.attackMs, 2.0f);
    EXPECT_EQ (modern.releaseMs, 80.0f);
    EXPECT_EQ (air.getReductionDb(), reduction);
}

TEST (AirExciter, OneChannelUsesItsOwnBandForBothSides)
{
    AirExciter stereo, mono;
    for (auto* air : { &stereo, &mono })
    {
        air->prepare (rate);
        air->setAmount (100.0f);
    }

    auto both = noise (2048, 5);
    // Channel 1 becomes a copy of channel 0, so the stereo run sees identical sides that match the
    // single-channel input.
    both.copyFrom (1, 0, both, 0, 0, 2048);
    juce::AudioBuffer<float> single (1, 2048);
    single.copyFrom (0, 0, both, 0, 0, 2048);

    stereo.process (both);
    mono.process (single);

    for (int i = 0; i < 2048; ++i)
        ASSERT_FLOAT_EQ (single.getSample (0, i), both.getSample (0, i)) << i;
}

TEST (AirExciter, StaysStableAtLowRates)
{
    AirExciter air;
    air.prepare (22050.0);
    air.setAmount (100.0f);

    auto block = noise (8192, 6);
    air.process (block);

    for (int i = 0; i < block.getNumSamples(); ++i)
        ASSERT_TRUE (std::isfinite (block.getSample (0, i)));

    // Finite samples and a bounded peak from noise below 1 show that the filters and detector did
    // not run away at this rate.
    EXPECT_LT (block.getMagnitude (0, 0, 8192), 20.0f);
}
