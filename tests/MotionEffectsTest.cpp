#include <gtest/gtest.h>

#include "engine/effects/DetuneVoices.h"
#include "engine/effects/ShimmerChorus.h"
#include "engine/effects/SweepPhaser.h"
#include "support/AudioProbe.h"

// The Motion units on test tones and impulses.

namespace
{
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> impulse (int numChannels, int numSamples)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        buffer.clear();

        for (int ch = 0; ch < numChannels; ++ch)
            buffer.setSample (ch, 0, 1.0f);

        return buffer;
    }

    /** Where the echo of an impulse sits (its centre of mass after sample 0) and how much of it there is. */
    std::pair<double, double> echoOf (const juce::AudioBuffer<float>& response, int channel)
    {
        double mass = 0.0, moment = 0.0;

        for (int i = 1; i < response.getNumSamples(); ++i)
        {
            mass += response.getSample (channel, i);
            moment += response.getSample (channel, i) * i;
        }

        return { mass > 0.0 ? moment / mass : 0.0, mass };
    }

    void runInBlocks (DetuneVoices& voices, juce::AudioBuffer<float>& signal, int blockSize)
    {
        for (int start = 0; start < signal.getNumSamples(); start += blockSize)
        {
            juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), signal.getNumChannels(), start,
                                            juce::jmin (blockSize, signal.getNumSamples() - start));
            voices.process (block);
        }
    }
} // namespace

//==============================================================================
TEST (DetuneVoices, TwinVoiceReplacesTheVoiceByTwoDetunedCopies)
{
    constexpr float level = 0.5f;
    const auto start = 48000;
    const auto length = 96000;

    DetuneVoices voices;
    voices.prepare (rate, 512);
    voices.configureTwinVoice();
    voices.setAmount (100.0f);

    auto tone = audioprobe::sine (rate, 440.0, level, start + length);
    runInBlocks (voices, tone, 512);

    const auto levelAt = [&] (double cents)
    {
        return audioprobe::toneLevel (tone.getReadPointer (0) + start, length, rate, 440.0 * std::pow (2.0, cents / 1200.0)) / level;
    };

    // Each copy carries about half the level (the shifters' splices spread a little
    // of it to nearby frequencies); nothing of the dry voice remains.
    EXPECT_NEAR (levelAt (7.0), 0.45, 0.15);
    EXPECT_NEAR (levelAt (-7.0), 0.45, 0.15);
    EXPECT_LT (levelAt (0.0), 0.05);
    EXPECT_LT (levelAt (14.0), 0.05);
}

TEST (DetuneVoices, BlocksLongerThanPreparedAreWorkedThroughInPieces)
{
    juce::AudioBuffer<float> signal (2, 1000);
    juce::Random random (21);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (ch, i, random.nextFloat() - 0.5f);

    auto whole = signal;
    auto pieces = signal;

    DetuneVoices oneBlock, manyBlocks;
    for (auto* voices : { &oneBlock, &manyBlocks })
    {
        voices->prepare (rate, 64);
        voices->setAmount (80.0f);
    }

    oneBlock.process (whole);
    runInBlocks (manyBlocks, pieces, 64);

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            ASSERT_EQ (whole.getSample (ch, i), pieces.getSample (ch, i)) << "channel " << ch << " sample " << i;
}

//==============================================================================
TEST (ShimmerChorus, EachSideEchoesAtItsOwnPointOfTheSweep)
{
    // The left line starts its sweep at 12 ms and rising, the right a quarter cycle
    // ahead at 17 ms.
    struct Case { int numChannels; int channel; double expectedMs; };

    for (const auto& c : { Case { 2, 0, 12.23 }, Case { 2, 1, 16.99 }, Case { 1, 0, 12.23 } })
    {
        SCOPED_TRACE (juce::String (c.numChannels) + " channels, channel " + juce::String (c.channel));

        ShimmerChorus chorus;
        chorus.prepare (rate);
        chorus.setAmount (100.0f);

        auto response = impulse (c.numChannels, 2048);
        chorus.process (response);

        EXPECT_EQ (response.getSample (c.channel, 0), 0.0f) << "no dry signal at full amount";

        const auto [position, mass] = echoOf (response, c.channel);
        EXPECT_NEAR (position, c.expectedMs * 0.001 * rate, 2.0);
        EXPECT_NEAR (mass, 1.0, 0.02);
    }
}

//==============================================================================
TEST (SweepPhaser, HalfMixNotchesTheCornerAndLiftsAFullTurn)
{
    // The sweep starts at 1650 Hz. There the six stages turn the phase by half a
    // cycle and the phased half cancels most of the dry half; at about 0.58 of the
    // corner they turn a full cycle and the feedback lifts it.
    struct Case { double hz; double minLevel, maxLevel; };

    for (const auto& c : { Case { 1660.0, 0.0, 0.25 }, Case { 965.0, 1.3, 1.6 } })
    {
        SweepPhaser phaser;
        phaser.prepare (rate);
        phaser.setMix (50.0f);

        auto tone = audioprobe::sine (rate, c.hz, 0.5f, 960, 2);
        phaser.process (tone);

        for (int ch = 0; ch < 2; ++ch)
        {
            const auto level = audioprobe::toneLevel (tone.getReadPointer (ch) + 240, 720, rate, c.hz) / 0.5;
            EXPECT_GE (level, c.minLevel) << c.hz << " Hz, channel " << ch;
            EXPECT_LE (level, c.maxLevel) << c.hz << " Hz, channel " << ch;
        }
    }
}

TEST (DetuneVoices, TwinVoiceHoldsItsLevelThroughALongNote)
{
    // A voice detuned by a few cents moves its read head by only millionths of a
    // sample per sample; the head must keep both its pace and its level over minutes.
    constexpr float level = 0.5f;

    for (const auto sampleRate : { 48000.0, 96000.0 })
    {
        SCOPED_TRACE (sampleRate);
        const auto second = (int) sampleRate;

        DetuneVoices voices;
        voices.prepare (sampleRate, 512);
        voices.configureTwinVoice();
        voices.setAmount (100.0f);

        auto tone = audioprobe::sine (sampleRate, 3000.0, level, 30 * second);
        runInBlocks (voices, tone, 512);

        const auto firstLevel = tone.getRMSLevel (0, second, second);
        ASSERT_GT (firstLevel, 0.2f);

        for (int start = 2 * second; start < 30 * second; start += second)
            ASSERT_NEAR (audioprobe::toDb (tone.getRMSLevel (0, start, second) / firstLevel), 0.0, 1.0)
                << "second " << start / second;
    }
}

TEST (DetuneVoices, WildMotionRunsWithoutAStepForAMinute)
{
    // The third voice's vibrato takes its ratio through exactly 1 every two seconds;
    // it must play on there, not drop out and restart from a clear line.
    constexpr float level = 0.5f;
    constexpr double toneHz = 220.0;
    struct Case { double sampleRate; int blockSize; };

    for (const auto& c : { Case { 48000.0, 480 }, Case { 44100.0, 441 } })
    {
        SCOPED_TRACE (c.sampleRate);

        DetuneVoices voices;
        voices.prepare (c.sampleRate, c.blockSize);
        voices.configureWildMotion();
        voices.setAmount (100.0f);

        auto tone = audioprobe::sine (c.sampleRate, toneHz, level, 60 * (int) c.sampleRate, 1);
        runInBlocks (voices, tone, c.blockSize);

        // A clean tone's largest step, with room for the voices' slightly higher pitch.
        const auto allowedStep = 2.0f * (float) (juce::MathConstants<double>::twoPi * toneHz / c.sampleRate) * level;
        const auto* output = tone.getReadPointer (0);

        for (int i = (int) c.sampleRate / 10; i < tone.getNumSamples(); ++i)
            ASSERT_LT (std::abs (output[i] - output[i - 1]), allowedStep) << "at " << i / c.sampleRate << " s";
    }
}
