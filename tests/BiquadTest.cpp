/*
 * Feeds the same seeded noise to Biquad, StereoBiquad and JUCE's IIR filter and requires identical
 * float results on every sample, including across a coefficient change made mid-stream. Each
 * design case is run through one helper that steps all three filters together. Further tests cover
 * the default and reset state, identity detection, and a cascade run through processCascade over
 * blocks of changing length compared against a chain of mono sections for each channel.
 */
#include <gtest/gtest.h>

#include "engine/effects/Biquad.h"
#include "engine/effects/StereoBiquad.h"

#include <juce_dsp/juce_dsp.h>

#include <functional>

// The units swap JUCE's filter for the inline sections in their hot loops; nothing they
// produce may change by so much as a bit when they do. The stereo section must give each
// of its two channels exactly what a section of its own gives.

namespace
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;
    using Design = std::array<float, 6>;

    // A named maker for one design, so the generated test names can show which design failed.
    struct DesignCase
    {
        const char* name;
        std::function<Design()> make;
    };

    void expectSameAsJuceFilter (const Design& first, const Design& second)
    {
        // Coefficients are written into JUCE's shared coefficient object, and reset then clears
        // that filter's state.
        juce::dsp::IIR::Filter<float> reference;
        *reference.coefficients = first;
        reference.reset();

        // rightReference runs the right-hand input alone, which gives the stereo section's second
        // lane a mono result to match.
        Biquad section, rightReference;
        section.setCoefficients (first);
        rightReference.setCoefficients (first);

        StereoBiquad stereo;
        stereo.setCoefficients (first);

        // Every case uses the same seed, so the inputs repeat from run to run.
        juce::Random random (7);

        for (int i = 0; i < 4000; ++i)
        {
            // Halfway through the design changes while all of them keep their state.
            if (i == 2000)
            {
                *reference.coefficients = second;
                section.setCoefficients (second);
                rightReference.setCoefficients (second);
                stereo.setCoefficients (second);
            }

            // Left and right take separate draws, so the two lanes get different signals and any
            // crosstalk between them would show.
            const auto input = 2.0f * random.nextFloat() - 1.0f;
            const auto rightInput = 2.0f * random.nextFloat() - 1.0f;
            const auto expected = reference.processSample (input);
            ASSERT_EQ (section.processSample (input), expected) << "sample " << i;

            // Lanes beyond the first two are zero-initialised; the frame is aligned for the SIMD
            // load and store, and only lanes 0 and 1 are checked.
            alignas (16) float frame[StereoBiquad::Lanes::SIMDNumElements] = { input, rightInput };
            // One stereo sample goes in and the result is copied back into the same frame.
            stereo.processSample (StereoBiquad::Lanes::fromRawArray (frame)).copyToRawArray (frame);
            ASSERT_EQ (frame[0], expected) << "left, sample " << i;
            ASSERT_EQ (frame[1], rightReference.processSample (rightInput)) << "right, sample " << i;
        }
    }

    class BiquadMatchesJuce : public ::testing::TestWithParam<DesignCase> {};
} // namespace

TEST_P (BiquadMatchesJuce, SampleForSampleAcrossARedesign)
{
    const auto design = GetParam().make();
    // Every case switches at sample 2000 to this peak design, so the new coefficients meet state
    // left behind by the old ones.
    const auto other = Designs::makePeakFilter (48000.0, 2500.0f, 2.0f, 3.0f);
    expectSameAsJuceFilter (design, other);
}

// Designs at 44.1, 48 and 96 kHz, plus one raw array whose fourth value is zero, which the
// sections must handle exactly as JUCE's filter does.
INSTANTIATE_TEST_SUITE_P (Designs, BiquadMatchesJuce, ::testing::Values (
    DesignCase { "LowPass",   [] { return Designs::makeLowPass (48000.0, 3000.0f, 0.7071f); } },
    DesignCase { "HighPass",  [] { return Designs::makeHighPass (44100.0, 80.0f); } },
    DesignCase { "Peak",      [] { return Designs::makePeakFilter (96000.0, 1000.0f, 0.7f, 0.25f); } },
    DesignCase { "LowShelf",  [] { return Designs::makeLowShelf (48000.0, 200.0f, 0.707f, 2.0f); } },
    DesignCase { "HighShelf", [] { return Designs::makeHighShelf (48000.0, 6000.0f, 0.707f, 0.0f); } },
    DesignCase { "AllPass",   [] { return Designs::makeAllPass (48000.0, 1000.0f); } },
    DesignCase { "ZeroA0",    [] { return Design { 1.0f, 0.5f, 0.25f, 0.0f, 0.1f, 0.1f }; } }),
    [] (const auto& testInfo) { return std::string (testInfo.param.name); });

TEST (Biquad, ANewSectionPassesAndResetClearsTheState)
{
    Biquad section;
    // A section whose coefficients were never set gives out the sample it was given.
    EXPECT_EQ (section.processSample (0.3f), 0.3f);

    section.setCoefficients (Designs::makeLowPass (48000.0, 500.0f));
    section.processSample (1.0f);
    // The low-pass has just taken a 1.0, so its state is non-zero before reset.
    section.reset();

    float samples[] { 0.0f, 0.0f, 0.0f };
    // process works in place on a run of samples; zeros after a reset must stay exactly zero.
    section.process (samples, 3);
    for (auto s : samples)
        EXPECT_EQ (s, 0.0f);
}

TEST (StereoBiquad, KnowsWhenItsDesignPassesTheInputUnchanged)
{
    StereoBiquad section;
    EXPECT_TRUE (section.isIdentity()) << "a new section";

    section.setCoefficients (Designs::makePeakFilter (48000.0, 1000.0f, 0.7f, 1.0f));
    // Gain 1.0 means a peak of 0 dB, whose design leaves the input as it is.
    EXPECT_TRUE (section.isIdentity()) << "a peak at 0 dB";

    // A gain only 1 % above unity must already count as filtering.
    section.setCoefficients (Designs::makePeakFilter (48000.0, 1000.0f, 0.7f, 1.01f));
    EXPECT_FALSE (section.isIdentity());

    section.setCoefficients (Designs::makeHighPass (48000.0, 20.0f));
    EXPECT_FALSE (section.isIdentity()) << "a cut at the bottom of the range still cuts";
}

// A cascade of stereo sections gives each channel, and on the way what left the first
// section, exactly what a chain of sections of its own gives, whatever the length of
// the cascade and of the blocks, a block shorter than the cascade included.
TEST (StereoBiquad, CascadeGivesWhatEachChannelsOwnSectionsGive)
{
    // Each channel's reference is a chain of mono Biquad sections set to the same designs.
    const std::array<Design, StereoBiquad::maxCascadeLength> designs {
        Designs::makeHighPass (48000.0, 80.0f),
        Designs::makeLowPass (48000.0, 14000.0f),
        Designs::makePeakFilter (48000.0, 180.0f, 0.707f, 1.4f),
        Designs::makePeakFilter (48000.0, 1000.0f, 0.7f, 0.8f),
        Designs::makePeakFilter (48000.0, 5000.0f, 0.7f, 1.6f),
    };

    // Cascades from one section up to the full table, each run in stereo and with the right
    // channel absent.
    for (size_t count = 1; count <= designs.size(); ++count)
    {
        for (const auto mono : { false, true })
        {
            SCOPED_TRACE (::testing::Message() << count << " section(s)" << (mono ? ", one channel" : ""));
            std::array<StereoBiquad, StereoBiquad::maxCascadeLength> stereo;
            // processCascade reads the first count entries of this array.
            std::array<StereoBiquad*, StereoBiquad::maxCascadeLength> pointers {};
            std::array<std::array<Biquad, StereoBiquad::maxCascadeLength>, 2> reference;

            for (size_t s = 0; s < count; ++s)
            {
                stereo[s].setCoefficients (designs[s]);
                pointers[s] = &stereo[s];

                for (auto& channel : reference)
                    channel[s].setCoefficients (designs[s]);
            }

            // The stream carries on across the blocks, and so does the sections' state.
            juce::Random random (3);
            int position = 0;

            // Blocks of 1 to 4 samples are included alongside long and odd lengths.
            for (const auto blockSize : { 1, 3, 64, 97, 2, 128, 4, 200 })
            {
                std::vector<float> left ((size_t) blockSize), right ((size_t) blockSize);
                std::vector<float> firstLeft ((size_t) blockSize), firstRight ((size_t) blockSize);

                for (int i = 0; i < blockSize; ++i)
                {
                    left[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
                    right[(size_t) i] = 2.0f * random.nextFloat() - 1.0f;
                }

                // Copies of the input are taken first, because processCascade overwrites left and
                // right.
                const auto input = std::array<std::vector<float>, 2> { left, mono ? left : right };
                // A null right pointer and a null firstRight run the cascade on one channel;
                // firstLeft and firstRight receive what left the first section.
                StereoBiquad::processCascade (pointers.data(), count, left.data(), mono ? nullptr : right.data(),
                                              blockSize, firstLeft.data(), mono ? nullptr : firstRight.data());

                // position counts samples across blocks, so failure messages can point to the
                // sample in the whole stream.
                for (int i = 0; i < blockSize; ++i, ++position)
                {
                    for (size_t ch = 0; ch < (mono ? 1u : 2u); ++ch)
                    {
                        // The output of the first reference section has to match what
                        // processCascade wrote to the first-section buffer.
                        auto x = reference[ch][0].processSample (input[ch][(size_t) i]);
                        ASSERT_EQ ((ch == 0 ? firstLeft : firstRight)[(size_t) i], x) << "first section, channel " << ch << ", sample " << position;

                        // The remaining reference sections finish the chain, and the result must
                        // match the cascade's final output.
                        for (size_t s = 1; s < count; ++s)
                            x = reference[ch][s].processSample (x);

                        ASSERT_EQ ((ch == 0 ? left : right)[(size_t) i], x) << "channel " << ch << ", sample " << position;
                    }
                }
            }
        }
    }
}
