/*
 * Tests for CombReverb and WetCutFilter, built on small buffer helpers, with processInBlocks
 * feeding a unit through views into one buffer the way a host would. The reverb tests cover delay
 * sizing per rate, the mapping of room and damping onto the combs, width and mono behaviour, tail
 * and reset, the tone shelves, allocation and bad input. They then compare the reverb with
 * SampleBySampleReverb, a plain per-sample model built from the reverb's own getters, at several
 * block sizes and while the tone moves. The WetCutFilter tests cover the position-to-Hz mapping
 * and sine responses, then compare against double-precision state-variable filters gliding in log
 * frequency, bit for bit across block patterns.
 */
#include <gtest/gtest.h>

#include "support/AudioProbe.h"

#include "engine/effects/Biquad.h"
#include "engine/effects/CombReverb.h"
#include "engine/effects/Ramp.h"
#include "engine/effects/WetCutFilter.h"
#include "support/AllocationCounter.h"

#include <cmath>

namespace
{
    // Puts value at sample 0 of every channel; every other sample is zero.
    juce::AudioBuffer<float> impulse (int channels, int samples, float value = 1.0f)
    {
        juce::AudioBuffer<float> buffer (channels, samples);
        buffer.clear();
        for (int ch = 0; ch < channels; ++ch)
            buffer.setSample (ch, 0, value);
        return buffer;
    }

    // Forwards to audioprobe::noise with an explicit seed, so a test can pick its own signal.
    juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed = 1)
    {
        return audioprobe::noise (channels, samples, amplitude, seed);
    }

    // Stereo sine with both channels identical.
    juce::AudioBuffer<float> sine (int samples, double frequency, double sampleRate, float amplitude = 0.5f)
    {
        juce::AudioBuffer<float> buffer (2, samples);
        for (int i = 0; i < samples; ++i)
        {
            const auto value = amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate);
            buffer.setSample (0, i, value);
            buffer.setSample (1, i, value);
        }
        return buffer;
    }

    /** Runs a buffer through a unit in blocks, as the processor would. */
    template <typename Unit>
    void processInBlocks (Unit& unit, juce::AudioBuffer<float>& buffer, int blockSize = 256)
    {
        // The last block is shorter when the length does not divide evenly.
        for (int start = 0; start < buffer.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, buffer.getNumSamples() - start);
            // Refers to the buffer's own channel memory from start onwards, so the unit writes its
            // output straight back into buffer.
            juce::AudioBuffer<float> view (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
            unit.process (view);
        }
    }

    // Sum of squares in double over [start, start + length) of one channel.
    double energy (const juce::AudioBuffer<float>& buffer, int channel, int start, int length)
    {
        double sum = 0.0;
        for (int i = start; i < start + length; ++i)
            sum += (double) buffer.getSample (channel, i) * buffer.getSample (channel, i);
        return sum;
    }

    bool allFinite (const juce::AudioBuffer<float>& buffer)
    {
        for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
            for (int i = 0; i < buffer.getNumSamples(); ++i)
                if (! std::isfinite (buffer.getSample (ch, i)))
                    return false;
        return true;
    }
} // namespace

//==============================================================================
struct ReverbSizing
{
    // Expected sizes at one rate: comb delays by side and index, then all-pass sizes.
    double sampleRate;
    int leftComb0, leftComb7, rightComb0, leftAllPass0, rightAllPass3;
};

class CombReverbSizing : public ::testing::TestWithParam<ReverbSizing> {};

// Every comb's buffer must be exactly its delay plus ten samples.
TEST_P (CombReverbSizing, ScalesEveryDelayToTheSampleRate)
{
    const auto expected = GetParam();
    CombReverb reverb;
    reverb.prepare (expected.sampleRate);

    EXPECT_EQ (reverb.getCombDelay (0, 0), expected.leftComb0);
    EXPECT_EQ (reverb.getCombDelay (0, 7), expected.leftComb7);
    EXPECT_EQ (reverb.getCombDelay (1, 0), expected.rightComb0);
    EXPECT_EQ (reverb.getAllPassSize (0, 0), expected.leftAllPass0);
    EXPECT_EQ (reverb.getAllPassSize (1, 3), expected.rightAllPass3);

    // Ten samples of headroom for the modulated read around each comb's delay.
    for (int side = 0; side < 2; ++side)
        for (int c = 0; c < CombReverb::numCombs; ++c)
            EXPECT_EQ (reverb.getCombBufferSize (side, c), reverb.getCombDelay (side, c) + 10);
}

// Sizes scale by rate/44100 and round to nearest: 1116·48000/44100 = 1214.7 gives 1215, and at 96
// kHz 2429.4 gives 2429. No line may be shorter than one sample.
INSTANTIATE_TEST_SUITE_P (Rates, CombReverbSizing, ::testing::Values (
    ReverbSizing { 44100.0, 1116, 1617, 1139, 556, 248 },
    ReverbSizing { 48000.0, 1215, 1760, 1240, 605, 270 },
    ReverbSizing { 96000.0, 2429, 3520, 2479, 1210, 540 },
    // A rate so low that the shortest lines would round to nothing still gets one sample.
    ReverbSizing { 10.0, 1, 1, 1, 1, 1 }));

// Feedback is 0.7 + 0.28·room, so room 0.5 gives 0.84. Damp is 0.9·damping. Both inputs are
// clamped to 0..1 first, so -3 and 7 behave as 0 and 1.
TEST (CombReverb, MapsRoomSizeAndDampingOntoEveryComb)
{
    struct Case { float roomSize, damping, feedback, damp; };

    for (const auto& c : { Case { 0.0f, 0.0f, 0.7f, 0.0f },
                           Case { 1.0f, 1.0f, 0.98f, 0.9f },
                           Case { 0.5f, 0.5f, 0.84f, 0.45f },
                           Case { -3.0f, 7.0f, 0.7f, 0.9f } })   // out of range: clamped
    {
        CombReverb reverb;
        reverb.prepare (48000.0);
        reverb.setRoomSize (c.roomSize);
        reverb.setDamping (c.damping);

        for (int side = 0; side < 2; ++side)
        {
            for (int comb = 0; comb < CombReverb::numCombs; ++comb)
            {
                EXPECT_NEAR (reverb.getCombFeedback (side, comb), c.feedback, 1.0e-6f) << "room " << c.roomSize;
                EXPECT_NEAR (reverb.getCombDamp (side, comb), c.damp, 1.0e-6f) << "damping " << c.damping;
            }
        }
    }
}

// At 44.1 kHz the shortest comb is 1116 samples. After an impulse the first 1110 samples must be
// exactly zero, and output must appear within the next 2000.
TEST (CombReverb, StaysSilentUntilTheShortestCombHasGoneRound)
{
    CombReverb reverb;
    reverb.prepare (44100.0);

    auto buffer = impulse (2, 4000);
    processInBlocks (reverb, buffer);

    // The shortest comb (1116 samples) swings by at most three samples.
    for (int ch = 0; ch < 2; ++ch)
    {
        EXPECT_EQ (buffer.getMagnitude (ch, 0, 1110), 0.0f) << "channel " << ch;
        EXPECT_GT (buffer.getMagnitude (ch, 1110, 2000), 0.0f) << "channel " << ch;
    }
}

TEST (CombReverb, WidthControlsTheCrossFeed)
{
    // A fresh reverb per width, fed the same default-seeded noise.
    auto run = [] (float width)
    {
        CombReverb reverb;
        reverb.prepare (48000.0);
        reverb.setWidth (width);
        auto buffer = noise (2, 6000, 0.5f);
        processInBlocks (reverb, buffer);
        return buffer;
    };

    const auto narrow = run (0.0f);
    // At width 0 both outputs must be equal to the bit.
    for (int i = 0; i < narrow.getNumSamples(); ++i)
        ASSERT_EQ (narrow.getSample (0, i), narrow.getSample (1, i)) << "width 0 must give one mono mix, sample " << i;

    const auto wide = run (1.0f);
    // At width 1 more than half the samples must differ between sides.
    int differing = 0;
    for (int i = 0; i < wide.getNumSamples(); ++i)
        differing += wide.getSample (0, i) != wide.getSample (1, i) ? 1 : 0;
    EXPECT_GT (differing, wide.getNumSamples() / 2) << "width 1 keeps the two sides apart";

    // An unprepared reverb still clamps width to 0..1.
    CombReverb clamped;
    clamped.setWidth (-1.0f);
    EXPECT_EQ (clamped.getWidth(), 0.0f);
    clamped.setWidth (3.0f);
    EXPECT_EQ (clamped.getWidth(), 1.0f);
}

TEST (CombReverb, AMonoBlockHearsTheRightSideOfAStereoRun)
{
    CombReverb stereoReverb, monoReverb;
    stereoReverb.prepare (44100.0);
    monoReverb.prepare (44100.0);

    auto stereo = noise (2, 5000, 0.4f);
    // Copies the left channel into the right, so the stereo run gets the same signal on both sides
    // as the mono run.
    stereo.copyFrom (1, 0, stereo, 0, 0, stereo.getNumSamples());
    juce::AudioBuffer<float> mono (1, stereo.getNumSamples());
    mono.copyFrom (0, 0, stereo, 0, 0, stereo.getNumSamples());

    processInBlocks (stereoReverb, stereo);
    processInBlocks (monoReverb, mono);

    // The one-channel output must equal the stereo run's right channel, sample for sample.
    for (int i = 0; i < mono.getNumSamples(); ++i)
        ASSERT_EQ (mono.getSample (0, i), stereo.getSample (1, i)) << "sample " << i;
}

// Room 0.8, 12000 samples of noise, then one second of silence. The first quarter of the silence
// must hold energy, and the last quarter must hold under half of that.
TEST (CombReverb, TailRingsOnInSilenceAndResetStopsIt)
{
    CombReverb reverb;
    reverb.prepare (48000.0);
    reverb.setRoomSize (0.8f);

    auto excitation = noise (2, 12000, 0.5f);
    processInBlocks (reverb, excitation);

    juce::AudioBuffer<float> silence (2, 48000);
    silence.clear();
    processInBlocks (reverb, silence);

    const auto early = energy (silence, 0, 0, 12000);
    const auto late = energy (silence, 0, 36000, 12000);
    EXPECT_GT (early, 1.0e-3) << "the tail must go on after the input stops";
    EXPECT_GT (late, 0.0);
    EXPECT_LT (late, early * 0.5) << "and decay";

    // After reset, silence in must give exact silence out, so no comb or all-pass state survives.
    reverb.reset();
    juce::AudioBuffer<float> afterReset (2, 4000);
    afterReset.clear();
    processInBlocks (reverb, afterReset);
    EXPECT_EQ (afterReset.getMagnitude (0, 4000), 0.0f);
}

// Room 1 with no damping gives 0.98 feedback. Four seconds of full-scale noise must stay finite
// and peak below 4.
TEST (CombReverb, LongestRoomWithoutDampingStaysBounded)
{
    CombReverb reverb;
    reverb.prepare (44100.0);
    reverb.setRoomSize (1.0f);
    reverb.setDamping (0.0f);

    auto buffer = noise (2, 44100 * 4, 1.0f);
    processInBlocks (reverb, buffer, 512);

    EXPECT_TRUE (allFinite (buffer));
    EXPECT_LT (buffer.getMagnitude (0, buffer.getNumSamples()), 4.0f);
}

TEST (CombReverb, HighShelfDarkensTheTail)
{
    // Sets only the high shelf; low stays at 0 dB.
    auto tailEnergyAbove5k = [] (float highShelfDb)
    {
        CombReverb reverb;
        reverb.prepare (48000.0);
        reverb.setTone (0.0f, highShelfDb);
        auto buffer = noise (2, 24000, 0.5f);
        processInBlocks (reverb, buffer);

        // First difference as a crude high-pass: it weighs the top octaves.
        double sum = 0.0;
        for (int i = 1; i < buffer.getNumSamples(); ++i)
        {
            const auto d = buffer.getSample (0, i) - buffer.getSample (0, i - 1);
            sum += (double) d * d;
        }
        return sum;
    };

    // A -12 dB high shelf must more than halve the high-weighted energy, and +6 dB must raise it
    // by half again.
    EXPECT_LT (tailEnergyAbove5k (-12.0f), tailEnergyAbove5k (0.0f) * 0.5);
    EXPECT_GT (tailEnergyAbove5k (6.0f), tailEnergyAbove5k (0.0f) * 1.5);
}

// One reverb gets setTone once; the other gets the same values again before every 256-sample
// block. Their outputs must match to the bit, so repeating a tone must not disturb the shelves'
// state.
TEST (CombReverb, SameToneTwiceLeavesTheOutputUntouched)
{
    CombReverb once, repeated;
    for (auto* reverb : { &once, &repeated })
    {
        reverb->prepare (48000.0);
        reverb->setTone (2.0f, -3.0f);
    }

    auto a = noise (2, 4096, 0.5f);
    auto b = a;
    for (int start = 0; start < a.getNumSamples(); start += 256)
    {
        juce::AudioBuffer<float> viewA (a.getArrayOfWritePointers(), 2, start, 256);
        juce::AudioBuffer<float> viewB (b.getArrayOfWritePointers(), 2, start, 256);
        once.process (viewA);
        repeated.setTone (2.0f, -3.0f);
        repeated.process (viewB);
    }

    for (int i = 0; i < a.getNumSamples(); ++i)
        ASSERT_EQ (a.getSample (0, i), b.getSample (0, i)) << "sample " << i;
}

// Every setter, process and reset run inside the allocation counter, which must read zero.
TEST (CombReverb, ProcessingAndSettingsDoNotAllocate)
{
    CombReverb reverb;
    reverb.prepare (48000.0);
    auto buffer = noise (2, 512, 0.5f);

    testsupport::ScopedAllocationCount count;
    reverb.setRoomSize (0.9f);
    reverb.setDamping (0.2f);
    reverb.setWidth (0.5f);
    reverb.setTone (3.0f, -4.0f);
    reverb.process (buffer);
    reverb.reset();
    EXPECT_EQ (count.get(), 0u);
}

TEST (CombReverb, HandlesEmptyBlocksAndBadRates)
{
    // process on a reverb never prepared must not crash.
    CombReverb unprepared;
    auto untouched = impulse (2, 64);
    unprepared.process (untouched);   // unprepared: defaults, but must not crash

    CombReverb reverb;
    // A rate of 0 falls back to 44100, as the last check reads. A zero-channel block is processed
    // before a normal one.
    reverb.prepare (0.0);
    juce::AudioBuffer<float> none (0, 64);
    reverb.process (none);
    auto buffer = noise (2, 2048, 0.5f);
    reverb.process (buffer);
    EXPECT_TRUE (allFinite (buffer));
    EXPECT_EQ (reverb.getSampleRate(), 44100.0);
}

//==============================================================================
namespace
{
    /** The reverb written the plain way, one sample at a time: every comb reads its
        full written history at the exactly swayed delay, with no stretches, no line
        wrapping and no shortcuts for resting or flat shelves. */
    class SampleBySampleReverb
    {
    public:
        // Copies the delays, feedbacks, damps, all-pass sizes, shelves and width from a prepared
        // reverb. Each comb's history holds the whole run, so a read never wraps.
        SampleBySampleReverb (const CombReverb& shape, int totalSamples)
            : rate (shape.getSampleRate())
        {
            for (int side = 0; side < 2; ++side)
            {
                for (int c = 0; c < CombReverb::numCombs; ++c)
                {
                    auto& comb = combs[side][c];
                    comb.delay = shape.getCombDelay (side, c);
                    comb.feedback = shape.getCombFeedback (side, c);
                    comb.damp = shape.getCombDamp (side, c);
                    comb.history.assign ((size_t) totalSamples, 0.0f);
                }

                for (int a = 0; a < CombReverb::numAllPasses; ++a)
                    allPasses[side][a].assign ((size_t) shape.getAllPassSize (side, a), 0.0f);
            }

            setTone (shape.getLowShelfDb(), shape.getHighShelfDb());
            width = shape.getWidth();
        }

        /** New shelves; every filter keeps running from its state. */
        void setTone (float lowDb, float highDb)
        {
            using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
            // Low shelf at 200 Hz and high shelf at 6 kHz, both with Q 0.707 and linear gain
            // 10^(dB/20).
            const auto low = Designs::makeLowShelf (rate, 200.0f, 0.707f, std::pow (10.0f, lowDb / 20.0f));
            const auto high = Designs::makeHighShelf (rate, 6000.0f, 0.707f, std::pow (10.0f, highDb / 20.0f));

            for (int side = 0; side < 2; ++side)
            {
                shelves[side][0].setCoefficients (low);
                shelves[side][1].setCoefficients (high);
            }
        }

        void process (juce::AudioBuffer<float>& buffer)
        {
            // now counts samples across calls, so each call carries on from where the last
            // stopped.
            for (int i = 0; i < buffer.getNumSamples(); ++i, ++now)
            {
                // Needs two channels: the input is L + R scaled by 0.015, and that one sum feeds
                // every comb on both sides.
                const auto input = (buffer.getSample (0, i) + buffer.getSample (1, i)) * 0.015f;
                float sums[2] { 0.0f, 0.0f };

                for (int c = 0; c < CombReverb::numCombs; ++c)
                {
                    // Delay swing of up to ±3 samples, a sine at 0.13 + 0.06·c Hz for comb c,
                    // shared by both sides. Comb 0 swings at 0.13 Hz and comb 7 at 0.55 Hz.
                    const auto sway = 3.0 * std::sin ((double) (now + 1) * (0.13 + 0.06 * c) * juce::MathConstants<double>::twoPi / rate);

                    for (int side = 0; side < 2; ++side)
                    {
                        auto& comb = combs[side][c];
                        // The fractional read position is split into whole and fraction for linear
                        // interpolation between two history samples.
                        const auto read = (double) now - comb.delay - sway;
                        const auto whole = (int) std::floor (read);
                        const auto fraction = (float) (read - whole);
                        const auto tap = (1.0f - fraction) * at (comb, whole) + fraction * at (comb, whole + 1);

                        // One-pole low-pass in the feedback path: a higher damp keeps more of the
                        // old store and less of the new tap.
                        comb.store = comb.store * comb.damp + tap * (1.0f - comb.damp);
                        comb.history[(size_t) now] = comb.store * comb.feedback + input;
                        sums[side] += tap;
                    }
                }

                for (int side = 0; side < 2; ++side)
                {
                    // Series all-passes with gain 0.5. Each returns the stored sample minus the
                    // input and stores stored·0.5 + input, at a slot indexed by now modulo its
                    // length.
                    for (int a = 0; a < CombReverb::numAllPasses; ++a)
                    {
                        auto& line = allPasses[side][a];
                        auto& slot = line[(size_t) (now % (long) line.size())];
                        const auto buffered = slot;
                        slot = buffered * 0.5f + sums[side];
                        sums[side] = buffered - sums[side];
                    }
                }

                // Width 1 gives wet1 = 1 and wet2 = 0, so the sides stay apart. Width 0 gives 0.5
                // and 0.5, so both sides get the same mix.
                const auto wet1 = width * 0.5f + 0.5f, wet2 = (1.0f - width) * 0.5f;
                const float mixed[2] { sums[0] * wet1 + sums[1] * wet2, sums[1] * wet1 + sums[0] * wet2 };

                // Low shelf first, then high shelf, each side with its own pair.
                for (int side = 0; side < 2; ++side)
                    buffer.setSample (side, i, shelves[side][1].processSample (shelves[side][0].processSample (mixed[side])));
            }
        }

    private:
        struct Comb
        {
            std::vector<float> history;
            int delay = 1;
            float feedback = 0.0f, damp = 0.0f, store = 0.0f;
        };

        // Indices before the start of the history read as silence.
        static float at (const Comb& comb, int index)
        {
            return index >= 0 ? comb.history[(size_t) index] : 0.0f;
        }

        double rate;
        float width = 1.0f;
        long now = 0;
        Comb combs[2][CombReverb::numCombs];
        std::vector<float> allPasses[2][CombReverb::numAllPasses];
        Biquad shelves[2][2];
    };
} // namespace

// The allowed error is 1e-4 of the model's peak, which is -80 dB.
TEST (CombReverb, MatchesTheSampleBySampleModelAtAnyBlockSize)
{
    // The reverb runs its elements over stretches, moves its reads on linearly within
    // one and keeps copies past the ends of its lines; none of that may be heard. A
    // burst, then a tail long enough for every line to wrap many times over, block
    // sizes that cut the stretches anywhere, shelves flat and not.
    struct Case { double rate; int blockSize; float room, damping, width, lowDb, highDb; };

    for (const auto& c : { Case { 48000.0, 128, 0.8f, 0.5f, 0.7f, 0.0f, 0.0f },
                           Case { 48000.0, 37, 1.0f, 0.0f, 1.0f, 2.0f, -3.0f },
                           Case { 44100.0, 1, 0.5f, 0.2f, 1.0f, 0.0f, 4.0f },
                           Case { 96000.0, 512, 0.9f, 0.8f, 0.6f, 2.0f, 0.0f },
                           // Lines shorter than a stretch: every stretch is cut short and wraps.
                           Case { 2000.0, 128, 0.7f, 0.3f, 1.0f, 0.0f, 0.0f } })
    {
        // Two seconds of samples, so each case's history spans the whole run.
        const auto total = (int) c.rate * 2;

        CombReverb reverb;
        reverb.prepare (c.rate);
        reverb.setRoomSize (c.room);
        reverb.setDamping (c.damping);
        reverb.setWidth (c.width);
        reverb.setTone (c.lowDb, c.highDb);
        SampleBySampleReverb model (reverb, total);

        auto signal = noise (2, total, 0.5f, 3);
        // Noise for the first quarter only; the remaining 1.5 s is tail.
        signal.clear (0, total / 4, total - total / 4);
        signal.clear (1, total / 4, total - total / 4);
        auto expected = signal;

        processInBlocks (reverb, signal, c.blockSize);
        model.process (expected);

        auto worst = 0.0f;
        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                worst = std::max (worst, std::abs (signal.getSample (ch, i) - expected.getSample (ch, i)));

        const auto peak = std::max (expected.getMagnitude (0, 0, total), expected.getMagnitude (1, 0, total));
        ASSERT_GT (peak, 0.01f);
        EXPECT_LT (worst, peak * 1.0e-4f) << c.rate << " Hz, " << c.blockSize << "-sample blocks: "
                                          << juce::Decibels::gainToDecibels (worst / peak) << " dB off the model";
    }
}

// Here the bound is -46 dB rather than -80, and the measured figure is printed.
TEST (CombReverb, ToneMovingToAndFromFlatShelvesFollowsTheModel)
{
    // A flat shelf is left out once it has rung out; leaving it out while it still
    // rang would step the wet signal. The tone moves at block boundaries between
    // shelved and flat curves while the tail rings.
    constexpr double rate = 48000.0;
    constexpr int blockSize = 128;
    const auto total = (int) rate * 2;

    const float tones[][2] { { 2.0f, -3.0f }, { 0.0f, 0.0f }, { -2.0f, 4.0f }, { 0.0f, 2.0f },
                             { 0.0f, 0.0f }, { 1.0f, 0.0f }, { 0.0f, 0.0f }, { 2.0f, -4.0f } };

    CombReverb reverb;
    reverb.prepare (rate);
    reverb.setRoomSize (0.8f);
    reverb.setDamping (0.3f);
    reverb.setTone (tones[0][0], tones[0][1]);
    SampleBySampleReverb model (reverb, total);

    auto signal = noise (2, total, 0.5f, 5);
    // Noise for the first second; the second second is tail, so tone moves happen both while input
    // plays and while only the tail rings.
    signal.clear (0, total / 2, total - total / 2);
    signal.clear (1, total / 2, total - total / 2);
    auto expected = signal;

    for (int start = 0, block = 0; start < total; start += blockSize, ++block)
    {
        // A new tone every 30 blocks.
        const auto& tone = tones[(block / 30) % (int) std::size (tones)];
        reverb.setTone (tone[0], tone[1]);
        model.setTone (tone[0], tone[1]);

        const auto length = std::min (blockSize, total - start);
        juce::AudioBuffer<float> piece (signal.getArrayOfWritePointers(), 2, start, length);
        juce::AudioBuffer<float> modelPiece (expected.getArrayOfWritePointers(), 2, start, length);
        reverb.process (piece);
        model.process (modelPiece);
    }

    auto worst = 0.0f;
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            worst = std::max (worst, std::abs (signal.getSample (ch, i) - expected.getSample (ch, i)));

    const auto peak = std::max (expected.getMagnitude (0, 0, total), expected.getMagnitude (1, 0, total));
    ASSERT_GT (peak, 0.01f);
    const auto db = juce::Decibels::gainToDecibels (worst / peak);
    EXPECT_LT (db, -46.0f);
    std::cout << "tone moves: " << db << " dB off the model" << std::endl;
}

//==============================================================================
TEST (WetCutFilter, MapsKnobPositionsOntoALogScale)
{
    struct Case { float position, hz; };

    for (const auto& c : { Case { 0.0f, 20.0f }, Case { 1.0f, 20000.0f }, Case { 0.5f, 632.4555f },
                           Case { -2.0f, 20.0f }, Case { 4.0f, 20000.0f }, Case { std::nanf (""), 20.0f } })
        EXPECT_NEAR (WetCutFilter::cutToHz (c.position), c.hz, c.hz * 1.0e-5f) << "position " << c.position;
}

// Named apart from the equaliser tests' cut cases: two classes of one name in one
// program would share their vector code, sized for one of them only.
struct WetCutCase
{
    // The name must become a test name after non-alphanumerics are stripped. The gain limits are
    // output peak over input amplitude.
    const char* name;
    double sampleRate;
    float lowCut, highCut;
    double toneHz;
    float minGain, maxGain;
};

class WetCutFilterResponse : public ::testing::TestWithParam<WetCutCase> {};

TEST_P (WetCutFilterResponse, PassesOrCutsASine)
{
    // Copied by value from the parameter.
    const auto c = GetParam();

    WetCutFilter filter;
    filter.prepare (c.sampleRate);
    filter.setLowCut (c.lowCut);
    filter.setHighCut (c.highCut);

    // One second of sine. Only the second half is measured, which leaves out the filter's
    // start-up.
    const auto length = (int) c.sampleRate;
    auto buffer = sine (length, c.toneHz, c.sampleRate);
    processInBlocks (filter, buffer);

    ASSERT_TRUE (allFinite (buffer));
    const auto tail = length / 2;
    for (int ch = 0; ch < 2; ++ch)
    {
        const auto gain = buffer.getMagnitude (ch, tail, length - tail) / 0.5f;
        EXPECT_GE (gain, c.minGain) << c.name << ", channel " << ch;
        EXPECT_LE (gain, c.maxGain) << c.name << ", channel " << ch;
    }
}

// A Butterworth second order at a ratio of 6.32 gives about (1/6.32)² ≈ 0.025 for 100 Hz under the
// low cut, and about 0.016 for 5 kHz under the high cut, within the 0.04 and 0.03 ceilings.
INSTANTIATE_TEST_SUITE_P (Cases, WetCutFilterResponse, ::testing::Values (
    WetCutCase { "defaults pass the mids", 48000.0, 0.0f, 1.0f, 1000.0, 0.98f, 1.02f },
    WetCutCase { "low cut at 632 Hz removes 100 Hz", 48000.0, 0.5f, 1.0f, 100.0, 0.0f, 0.04f },
    WetCutCase { "high cut at 632 Hz removes 5 kHz", 48000.0, 0.0f, 0.5f, 5000.0, 0.0f, 0.03f },
    WetCutCase { "cut frequency itself is 3 dB down", 48000.0, 0.5f, 1.0f, 632.4555, 0.68f, 0.73f },
    // 20 kHz lies above Nyquist here: the design must stay below it and still pass the mids.
    WetCutCase { "high cut above Nyquist", 22050.0, 0.0f, 1.0f, 1000.0, 0.97f, 1.03f },
    WetCutCase { "high cut above Nyquist at 8 kHz", 8000.0, 0.0f, 1.0f, 500.0, 0.97f, 1.03f }),
    [] (const auto& testInfo) { return juce::String (testInfo.param.name).retainCharacters ("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789").toStdString(); });

TEST (WetCutFilter, GlidesAndRestsAsOneFilterWhateverTheBlocks)
{
    // The cuts as plainly as they can be written: state-variable filters redesigned at
    // every sample while their frequency glides on a log scale. The unit runs a resting
    // form between glides and carries the state across at every change of form; jumps,
    // a cut moved again mid-glide and long rests must come out as the plain filters
    // do, rounding apart, and the same to the bit wherever the blocks begin.
    constexpr double rate = 48000.0;
    // One second at 48 kHz.
    constexpr int total = 48000;
    struct Move { int at; bool low; float position; };
    // Moves include two at sample 3000, low-cut moves at 3000, 6000 and 8000, and back-to-back
    // changes at 20000 and 20001.
    const std::vector<Move> moves { { 3000, false, 0.25f }, { 3000, true, 0.5f }, { 6000, true, 0.0f },
                                    { 8000, true, 0.9f }, { 8100, false, 1.0f }, { 20000, true, 0.3f },
                                    { 20001, false, 0.6f }, { 30000, false, 0.05f } };
    // The sample positions where moves apply, passed to runInPattern.
    std::vector<int> changeAt;
    for (const auto& move : moves)
        changeAt.push_back (move.at);

    const auto input = noise (2, total, 0.5f, 11);

    // The plain filters, both sides alike, in double.
    struct Plain
    {
        // Trapezoidal state-variable filter with damping √2 (Butterworth), in double. design
        // prewarps with tan and caps the frequency at 0.45·rate, which is 21600 Hz at 48 kHz.
        double s1 = 0.0, s2 = 0.0, a1 = 1.0, a2 = 0.0, a3 = 0.0;

        void design (double hz)
        {
            const auto g = std::tan (juce::MathConstants<double>::pi * std::min (hz, 0.45 * rate) / rate);
            a1 = 1.0 / (1.0 + g * (g + std::sqrt (2.0)));
            a2 = g * a1;
            a3 = g * a2;
        }

        double run (double x, bool high)
        {
            const auto v3 = x - s2;
            const auto v1 = a1 * s1 + a2 * v3;
            const auto v2 = s2 + a2 * s1 + a3 * v3;
            s1 = 2.0 * v1 - s1;
            s2 = 2.0 * v2 - s2;
            // The high-pass output is x − √2·v1 − v2; the low-pass output is v2.
            return high ? x - std::sqrt (2.0) * v1 - v2 : v2;
        }
    };

    // The ramps glide in log2 Hz, so a glide is exponential in frequency. Each starts at its cut's
    // resting end.
    Ramp lowHz, highHz;
    lowHz.prepare (rate, WetCutFilter::glideSeconds);
    highHz.prepare (rate, WetCutFilter::glideSeconds);
    lowHz.reset (std::log2 (WetCutFilter::cutToHz (0.0f)));
    highHz.reset (std::log2 (WetCutFilter::cutToHz (1.0f)));
    // Index 0 is the low cut, run as a high-pass; index 1 is the high cut, run as a low-pass.
    Plain plain[2][2];   // [cut][side]
    juce::AudioBuffer<float> expected (2, total);
    size_t nextMove = 0;

    for (int i = 0; i < total; ++i)
    {
        // Applies every move due at this sample, so both moves at 3000 start together.
        for (; nextMove < moves.size() && moves[nextMove].at == i; ++nextMove)
            (moves[nextMove].low ? lowHz : highHz).setTarget (std::log2 (WetCutFilter::cutToHz (moves[nextMove].position)));

        const auto low = std::exp2 ((double) lowHz.getNext()), high = std::exp2 ((double) highHz.getNext());

        for (int side = 0; side < 2; ++side)
        {
            // Redesigned from the ramped frequency at every sample; the output goes through the
            // low cut, then the high cut.
            plain[0][side].design (low);
            plain[1][side].design (high);
            const auto cut = plain[1][side].run (plain[0][side].run (input.getSample (side, i), true), false);
            expected.setSample (side, i, (float) cut);
        }
    }

    // A fresh filter per render on a copy of the input. runInPattern splits at the pattern's sizes
    // and at each change point, where the callback applies that position's moves.
    const auto render = [&] (const std::vector<int>& pattern, int channels = 2)
    {
        WetCutFilter filter;
        filter.prepare (rate);
        juce::AudioBuffer<float> signal (channels, total);
        for (int ch = 0; ch < channels; ++ch)
            signal.copyFrom (ch, 0, input, ch, 0, total);
        audioprobe::runInPattern (filter, signal, pattern, changeAt, [&] (int position)
        {
            for (const auto& move : moves)
                if (move.at == position)
                    (move.low ? filter.setLowCut (move.position) : filter.setHighCut (move.position));
        });
        return signal;
    };

    // 128-sample blocks serve as the reference, which must come within 1e-6 of the plain filters.
    const auto reference = render ({ 128 });
    auto worst = 0.0f;

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < total; ++i)
            worst = std::max (worst, std::abs (reference.getSample (ch, i) - expected.getSample (ch, i)));

    EXPECT_LT (worst, 1.0e-6f);

    // Each other pattern, from 1-sample blocks to 512, must reproduce the reference exactly.
    for (const auto& pattern : { std::vector<int> { 1 }, { 37, 5, 200 }, { 512 }, { 3, 64 } })
    {
        const auto signal = render (pattern);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < total; ++i)
                ASSERT_EQ (signal.getSample (ch, i), reference.getSample (ch, i))
                    << "channel " << ch << ", sample " << i << ", blocks from " << pattern.front();
    }

    // A one-channel send goes through the left pair just as a stereo one's left side.
    const auto mono = render ({ 100 }, 1);

    // Must equal the stereo reference's left channel to the bit.
    for (int i = 0; i < total; ++i)
        ASSERT_EQ (mono.getSample (0, i), reference.getSample (0, i)) << "one channel, sample " << i;
}

// Setting a cut to the value it already holds, together with process, must not allocate. The
// getters report Hz, with a wider tolerance on the higher frequency: 0.7 maps to about 2518 Hz.
TEST (WetCutFilter, RedesignsOnlyOnAChangeAndNeverAllocates)
{
    WetCutFilter filter;
    filter.prepare (48000.0);
    auto buffer = noise (2, 512, 0.5f);

    testsupport::ScopedAllocationCount count;
    filter.setLowCut (0.3f);
    filter.setHighCut (0.7f);
    filter.setLowCut (0.3f);
    filter.process (buffer);
    EXPECT_EQ (count.get(), 0u);

    EXPECT_NEAR (filter.getLowCutHz(), WetCutFilter::cutToHz (0.3f), 1.0e-3f);
    EXPECT_NEAR (filter.getHighCutHz(), WetCutFilter::cutToHz (0.7f), 1.0e-2f);
}
