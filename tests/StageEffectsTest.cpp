#include <gtest/gtest.h>

#include "engine/effects/BandVoiceFilter.h"
#include "engine/effects/DcBlocker.h"
#include "engine/effects/Biquad.h"
#include "engine/effects/PitchShifter.h"
#include "engine/effects/StereoWidener.h"
#include "support/AudioProbe.h"

// The three building blocks of the Stage effects, heard on test tones and impulses.

namespace
{
    constexpr double rate = 48000.0;

    juce::AudioBuffer<float> noise (int numChannels, int numSamples, int seed)
    {
        juce::AudioBuffer<float> buffer (numChannels, numSamples);
        juce::Random random (seed);

        for (int ch = 0; ch < numChannels; ++ch)
            for (int i = 0; i < numSamples; ++i)
                buffer.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

        return buffer;
    }

    void expectIdentical (const juce::AudioBuffer<float>& actual, const juce::AudioBuffer<float>& expected)
    {
        ASSERT_EQ (actual.getNumChannels(), expected.getNumChannels());
        ASSERT_EQ (actual.getNumSamples(), expected.getNumSamples());

        for (int ch = 0; ch < actual.getNumChannels(); ++ch)
            for (int i = 0; i < actual.getNumSamples(); ++i)
                ASSERT_EQ (actual.getSample (ch, i), expected.getSample (ch, i)) << "channel " << ch << " sample " << i;
    }

    bool isSilent (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            if (buffer.getMagnitude (ch, 0, buffer.getNumSamples()) != 0.0f)
                return false;

        return true;
    }

    enum class Voice { megaphone, telephone };

    BandVoiceFilter makeBandVoice (Voice voice)
    {
        BandVoiceFilter filter;
        filter.prepare (rate);

        if (voice == Voice::megaphone)
            filter.configureMegaphone();
        else
            filter.configureTelephone();

        filter.setEnabled (true);
        filter.setMix (100.0f);
        return filter;
    }

    /** Steady-state gain in dB of the filter for a quiet sine. */
    double bandGainDb (Voice voice, double hz)
    {
        constexpr float level = 0.001f;
        auto filter = makeBandVoice (voice);
        auto tone = audioprobe::sine (rate, hz, level, 24000);
        filter.process (tone);

        const auto settled = 8000;
        return audioprobe::toDb (audioprobe::toneLevel (tone.getReadPointer (0) + settled, 24000 - settled, rate, hz) / level);
    }
} // namespace

//==============================================================================
TEST (BandVoiceFilter, BandShapesOfTelephoneAndMegaphone)
{
    // Quiet input keeps the megaphone's drive in its linear range, where it adds
    // 5 / tanh(5), about +14 dB. Near Nyquist the digital low-pass falls faster than
    // its analog model (frequency warping), hence -29 dB an octave above 5.5 kHz.
    struct Case { const char* what; Voice voice; double hz; double expectedDb; double toleranceDb; };

    const Case cases[] = {
        { "telephone resonance",                 Voice::telephone, 2445.0,  13.6, 0.8 },
        { "telephone two octaves below the band", Voice::telephone, 125.0,  -48.2, 2.0 },
        { "telephone an octave above the band",  Voice::telephone, 11000.0, -29.3, 1.5 },
        { "megaphone resonance",                 Voice::megaphone, 1800.0,  17.9, 0.8 },
        { "megaphone two octaves below the band", Voice::megaphone, 125.0,  -10.1, 2.0 },
        { "megaphone an octave above the band",  Voice::megaphone, 6000.0,   1.2, 1.0 },
    };

    for (const auto& c : cases)
        EXPECT_NEAR (bandGainDb (c.voice, c.hz), c.expectedDb, c.toleranceDb) << c.what;

    // The telephone's skirts are fourth order, the megaphone's second order.
    const auto telephoneDrop = bandGainDb (Voice::telephone, 250.0) - bandGainDb (Voice::telephone, 125.0);
    const auto megaphoneDrop = bandGainDb (Voice::megaphone, 250.0) - bandGainDb (Voice::megaphone, 125.0);
    EXPECT_NEAR (telephoneDrop, 24.0, 2.0);
    EXPECT_NEAR (megaphoneDrop, 12.0, 2.0);
}

TEST (BandVoiceFilter, MegaphoneSoftClipsAFullScaleSine)
{
    auto filter = makeBandVoice (Voice::megaphone);
    auto tone = audioprobe::sine (rate, 1000.0, 1.0f, 9600);
    filter.process (tone);

    // What the drive adds loses its offset through a blocker far below the band,
    // which turns that part by under two degrees: the curve's ceiling holds to 2.5 %.
    const auto peak = tone.getMagnitude (0, 4800, 4800);
    EXPECT_LE (tone.getMagnitude (0, tone.getNumSamples()), 1.025f / std::tanh (5.0f));
    EXPECT_GT (peak, 0.95f) << "driven hard into the tanh";
}

// Against the plain model: per channel a high-pass (twice when steep), a low-pass
// (twice when steep), the peak and the drive (what it adds taken without its offset),
// mixed with the dry input. Both channels share the filter's instructions, yet each
// must get its own model's samples: exactly without the drive, and to within the
// drive's fast tanh (about 1e-7, which the offset blocker's state carries on) with it.
TEST (BandVoiceFilter, GivesEachChannelWhatItsOwnSectionsGive)
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    struct Case { Voice voice; float hp, lp, peakHz, peakQ, peakDb, drive; bool steep; };

    for (const auto& c : { Case { Voice::megaphone, 500.0f, 3000.0f, 1800.0f, 1.5f, 4.5f, 5.0f, false },
                           Case { Voice::telephone, 500.0f, 5500.0f, 2445.0f, 1.4f, 14.0f, 0.0f, true } })
    {
        for (const auto numChannels : { 2, 1 })
        {
            SCOPED_TRACE (::testing::Message() << (c.steep ? "telephone, " : "megaphone, ") << numChannels << " channel(s)");
            auto filter = makeBandVoice (c.voice);
            filter.setMix (70.0f);

            std::array<std::array<Biquad, 5>, 2> model;
            std::array<DcBlocker, 2> offsetBlockers;
            for (auto& blocker : offsetBlockers)
                blocker.prepare (rate, BandVoiceFilter::driveOffsetCornerHz);

            for (auto& sections : model)
            {
                sections[0].setCoefficients (Designs::makeHighPass (rate, c.hp));
                sections[1].setCoefficients (Designs::makeHighPass (rate, c.hp));
                sections[2].setCoefficients (Designs::makeLowPass (rate, c.lp));
                sections[3].setCoefficients (Designs::makeLowPass (rate, c.lp));
                sections[4].setCoefficients (Designs::makePeakFilter (rate, c.peakHz, c.peakQ, juce::Decibels::decibelsToGain (c.peakDb, -100.0f)));
            }

            for (int block = 0; block < 20; ++block)
            {
                auto buffer = noise (numChannels, 100, block);   // across the filter's inner runs
                const auto input = buffer;
                filter.process (buffer);

                for (int ch = 0; ch < numChannels; ++ch)
                {
                    auto& sections = model[(size_t) ch];

                    for (int i = 0; i < buffer.getNumSamples(); ++i)
                    {
                        const auto x = input.getSample (ch, i);
                        auto y = sections[0].processSample (x);
                        if (c.steep) y = sections[1].processSample (y);
                        y = sections[2].processSample (y);
                        if (c.steep) y = sections[3].processSample (y);
                        y = sections[4].processSample (y);
                        if (c.drive > 0.0f)
                        {
                            float added = std::tanh (c.drive * y) / std::tanh (c.drive) - y;
                            float* addedChannel[] { &added };
                            juce::AudioBuffer<float> addedSample (addedChannel, 1, 1);
                            offsetBlockers[(size_t) ch].process (addedSample);
                            y += added;
                        }

                        if (c.drive > 0.0f)
                            ASSERT_NEAR (buffer.getSample (ch, i), 0.3f * x + 0.7f * y, 2.0e-6f) << "block " << block << ", channel " << ch << ", sample " << i;
                        else
                            ASSERT_EQ (buffer.getSample (ch, i), 0.3f * x + 0.7f * y) << "block " << block << ", channel " << ch << ", sample " << i;
                    }
                }
            }
        }
    }
}

TEST (BandVoiceFilter, SwitchedOffFadesOutThenLeavesTheBlockAndComesBackClean)
{
    auto filter = makeBandVoice (Voice::telephone);

    auto loud = noise (2, 2048, 1);
    filter.process (loud);

    // Switched off mid-signal: the voice fades out over 20 ms, then passes untouched.
    const auto passing = noise (2, 4096, 2);
    auto block = passing;
    filter.setEnabled (false);
    filter.process (block);

    const auto fadeSamples = (int) (0.02 * rate);
    EXPECT_NE (block.getSample (0, 0), passing.getSample (0, 0));

    for (int ch = 0; ch < 2; ++ch)
        for (int i = fadeSamples + 1; i < block.getNumSamples(); ++i)
            ASSERT_EQ (block.getSample (ch, i), passing.getSample (ch, i)) << "channel " << ch << ", sample " << i;

    // Switched on again over silence: nothing it held from before comes out.
    filter.setEnabled (true);
    juce::AudioBuffer<float> silence (2, 4096);
    silence.clear();
    filter.process (silence);
    EXPECT_TRUE (isSilent (silence));
}

//==============================================================================
TEST (PitchShifter, TransposesEachChannelByTheInterval)
{
    // Two different tones on the two channels: the splices follow their common
    // period, so each comes out as one clean tone at its own transposed pitch.
    struct Case { double sampleRate; float semitones; };
    const Case cases[] = { { 48000.0, 8.0f }, { 48000.0, 5.0f }, { 48000.0, -5.0f }, { 48000.0, -6.0f },
                           { 44100.0, 8.0f }, { 44100.0, -6.0f } };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.semitones) + " semitones at " + juce::String (c.sampleRate));

        const auto numSamples = (int) c.sampleRate * 2 + 70000;
        juce::AudioBuffer<float> tones (2, numSamples);
        tones.copyFrom (0, 0, audioprobe::sine (c.sampleRate, 450.0, 0.5f, numSamples, 1), 0, 0, numSamples);
        tones.copyFrom (1, 0, audioprobe::sine (c.sampleRate, 300.0, 0.5f, numSamples, 1), 0, 0, numSamples);

        PitchShifter shifter;
        shifter.prepare (c.sampleRate);
        shifter.setSemitones (c.semitones);
        shifter.setMix (100.0f);
        shifter.process (tones);

        const auto ratio = std::pow (2.0, c.semitones / 12.0);
        const auto start = (int) c.sampleRate;

        for (const auto& [channel, inputHz] : { std::pair { 0, 450.0 }, std::pair { 1, 300.0 } })
        {
            const auto expectedHz = inputHz * ratio;
            const auto measured = audioprobe::strongestFrequency (tones.getReadPointer (channel) + start, c.sampleRate,
                                                                  expectedHz * 0.8, expectedHz * 1.25);
            EXPECT_NEAR (audioprobe::centsBetween (measured, expectedHz), 0.0, 1.0) << "channel " << channel;
        }
    }
}

TEST (PitchShifter, EveryStageIntervalIsInTuneAndSmoothOverTheVoicesRange)
{
    // The four Stage intervals on sustained notes from low male to high female voice.
    // A splice made by a whole number of the note's periods keeps both the pitch and
    // the waveform whole: the output is in tune and never steps further between two
    // samples than a clean tone at the transposed pitch does (plus a little).
    constexpr float level = 0.5f;
    const float intervals[] = { 8.0f, 5.0f, -5.0f, -6.0f };
    const double notes[] = { 80.0, 110.0, 220.0, 330.0, 440.0, 660.0, 1000.0 };

    for (const auto semitones : intervals)
    {
        for (const auto noteHz : notes)
        {
            SCOPED_TRACE (juce::String (semitones) + " semitones from " + juce::String (noteHz) + " Hz");

            const auto settle = (int) rate / 2;
            auto tone = audioprobe::sine (rate, noteHz, level, settle + 70000, 1);

            PitchShifter shifter;
            shifter.prepare (rate);
            shifter.setSemitones (semitones);
            shifter.setMix (100.0f);

            for (int start = 0; start < tone.getNumSamples(); start += 512)
            {
                juce::AudioBuffer<float> block (tone.getArrayOfWritePointers(), 1, start,
                                                juce::jmin (512, tone.getNumSamples() - start));
                shifter.process (block);
            }

            const auto expectedHz = noteHz * std::pow (2.0, semitones / 12.0);
            const auto* output = tone.getReadPointer (0) + settle;
            const auto measured = audioprobe::strongestFrequency (output, rate, expectedHz * 0.8, expectedHz * 1.25);
            EXPECT_NEAR (audioprobe::centsBetween (measured, expectedHz), 0.0, 5.0);

            auto largestStep = 0.0f;
            for (int i = 1; i < 70000; ++i)
                largestStep = juce::jmax (largestStep, std::abs (output[i] - output[i - 1]));

            const auto cleanStep = (float) (juce::MathConstants<double>::twoPi * expectedHz / rate) * level;
            EXPECT_LT (largestStep, 1.5f * cleanStep);
        }
    }
}

TEST (PitchShifter, NoiseIsSplicedWithoutHoles)
{
    // Breath and hiss have no period to lock to: the heads splice across the whole
    // range instead, and the level must hold through every crossfade (two unrelated
    // stretches of noise crossfaded dip by 3 dB at the middle, never more).
    for (const auto semitones : { 8.0f, -6.0f })
    {
        SCOPED_TRACE (semitones);

        const auto settle = (int) rate / 4;
        const auto window = (int) rate / 50;
        auto signal = noise (2, settle + (int) rate * 2, 5);
        const auto inputLevel = signal.getRMSLevel (0, settle, signal.getNumSamples() - settle);

        PitchShifter shifter;
        shifter.prepare (rate);
        shifter.setSemitones (semitones);
        shifter.setMix (100.0f);
        shifter.process (signal);

        EXPECT_EQ (shifter.getLastSplicePeriod(), 0.0) << "white noise has no period";

        for (int start = settle; start + window <= signal.getNumSamples(); start += window)
            ASSERT_GT (audioprobe::toDb (signal.getRMSLevel (0, start, window) / inputLevel), -6.0) << "at sample " << start;
    }
}

TEST (PitchShifter, MonoBlockIsShifted)
{
    const auto numSamples = 48000 + 70000;
    auto tone = audioprobe::sine (rate, 450.0, 0.5f, numSamples, 1);

    PitchShifter shifter;
    shifter.prepare (rate);
    shifter.setSemitones (5.0f);
    shifter.setMix (100.0f);
    shifter.process (tone);

    const auto expectedHz = 450.0 * std::pow (2.0, 5.0 / 12.0);
    const auto measured = audioprobe::strongestFrequency (tone.getReadPointer (0) + 48000, rate, 400.0, 800.0);
    EXPECT_NEAR (audioprobe::centsBetween (measured, expectedHz), 0.0, 1.0);
}

TEST (PitchShifter, UnisonOrNoMixLeavesTheBlockUntouched)
{
    struct Case { float semitones, mixPercent; };

    for (const auto& c : { Case { 0.0f, 100.0f }, Case { 8.0f, 0.0f }, Case { -6.0f, -5.0f } })
    {
        PitchShifter shifter;
        shifter.prepare (rate);
        shifter.setSemitones (c.semitones);
        shifter.setMix (c.mixPercent);

        const auto original = noise (2, 1024, 7);
        auto block = original;
        shifter.process (block);
        expectIdentical (block, original);
    }
}

TEST (PitchShifter, SittingOutABlockDoesNotReplayOldAudio)
{
    PitchShifter shifter;
    shifter.prepare (rate);
    shifter.setSemitones (-6.0f);
    shifter.setMix (100.0f);

    auto loud = audioprobe::sine (rate, 220.0, 0.9f, 4096);
    shifter.process (loud);

    // Faded out (20 ms), then sitting out.
    shifter.setMix (0.0f);
    auto passing = audioprobe::sine (rate, 330.0, 0.9f, 4096);
    shifter.process (passing);

    // Switched on again over silence: nothing from before the pause may come out.
    shifter.setMix (100.0f);
    juce::AudioBuffer<float> silence (2, 8192);
    silence.clear();
    shifter.process (silence);

    EXPECT_TRUE (isSilent (silence));
}

//==============================================================================
TEST (StereoWidener, BlendsADelayedCopyIntoTheRightChannelOnly)
{
    StereoWidener widener;
    widener.prepare (rate);
    widener.setEnabled (true);
    widener.setAmount (100.0f);

    juce::AudioBuffer<float> impulse (2, 1024);
    impulse.clear();
    impulse.setSample (0, 0, 1.0f);
    impulse.setSample (1, 0, 1.0f);

    widener.process (impulse);

    EXPECT_EQ (impulse.getSample (0, 0), 1.0f);
    EXPECT_EQ (impulse.getMagnitude (0, 1, 1023), 0.0f) << "left channel untouched";

    EXPECT_FLOAT_EQ (impulse.getSample (1, 0), 0.5f) << "half the dry signal";

    // The echo lands 7 ms later (the 0.3 Hz swing has barely moved), split between
    // neighbouring samples by the interpolation.
    const auto* right = impulse.getReadPointer (1);
    double echo = 0.0, weightedPosition = 0.0;

    for (int i = 1; i < 1024; ++i)
    {
        echo += right[i];
        weightedPosition += right[i] * i;
    }

    EXPECT_NEAR (echo, 0.5, 0.01) << "a little more while the swing stretches the delay";
    EXPECT_NEAR (weightedPosition / echo, 0.007 * rate, 3.0);
}

TEST (StereoWidener, MonoOrDisabledLeavesTheBlockUntouched)
{
    StereoWidener widener;
    widener.prepare (rate);
    widener.setAmount (100.0f);

    const auto stereo = noise (2, 512, 11);
    auto block = stereo;
    widener.process (block);
    expectIdentical (block, stereo);

    widener.setEnabled (true);
    const auto mono = noise (1, 512, 12);
    auto monoBlock = mono;
    widener.process (monoBlock);
    expectIdentical (monoBlock, mono);
}

TEST (StereoWidener, SwitchingOnAgainStartsFromAClearLine)
{
    StereoWidener widener;
    widener.prepare (rate);
    widener.setAmount (100.0f);
    widener.setEnabled (true);

    auto loud = noise (2, 2048, 13);
    widener.process (loud);

    // Faded out and sitting out for a while, then on again.
    widener.setEnabled (false);
    auto passing = noise (2, 2048, 14);
    widener.process (passing);
    widener.setEnabled (true);

    juce::AudioBuffer<float> silence (2, 2048);
    silence.clear();
    widener.process (silence);
    EXPECT_TRUE (isSilent (silence));
}
