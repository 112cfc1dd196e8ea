/*
 * Tests for CharacterEq, mostly built the same way: prepare at a rate, push settings through the
 * setters, then either measure a sine through process or read getMagnitudeAt and the design
 * structs. Band gains are measured as a difference against the same curve with zero gains, so the
 * cut filters drop out. The cuts are checked at their -3 dB point. The saturating curves are
 * checked at full scale against tanh. The setters are checked for change reporting, clamping and
 * allocation. The last test runs a five-biquad model per channel, designed from getDesign, beside
 * the equaliser and compares samples once each change has settled.
 */
#include <gtest/gtest.h>

#include "engine/effects/Biquad.h"
#include "engine/effects/CharacterEq.h"
#include "support/AllocationCounter.h"
#include "support/ToneMeasurement.h"

#include <cmath>
#include <limits>

// The Character equaliser: curve table, band gains and cuts as heard through the
// filters, the drive of the two saturating curves, change detection, and the design
// it publishes for the linear-phase equaliser.

namespace
{
    // Default sample rate for every test that does not pass its own.
    constexpr double rate = 48000.0;

    // One value per setter. The defaults are curve 0, 0 dB on every band, low cut at position 0
    // and high cut at position 1, which cutToHz maps to 20 Hz and 20 kHz.
    struct EqSettings
    {
        int curve = 0;
        float low = 0.0f, mid = 0.0f, high = 0.0f;
        float lowCut = 0.0f, highCut = 1.0f;
    };

    // Calls all six setters in a fixed order and drops their change flags, so a test can set a
    // whole state in one call.
    void apply (CharacterEq& eq, const EqSettings& s)
    {
        eq.setCurve (s.curve);
        eq.setLowGain (s.low);
        eq.setMidGain (s.mid);
        eq.setHighGain (s.high);
        eq.setLowCut (s.lowCut);
        eq.setHighCut (s.highCut);
    }

    // Builds a fresh equaliser for every measurement, so no filter state carries from one
    // frequency or setting to the next; reset is called after the setters. The amplitude argument
    // lets the driven curves be measured quietly.
    double measuredGainDb (const EqSettings& settings, double frequency, double sampleRate = rate, float amplitude = 0.25f)
    {
        CharacterEq eq;
        eq.prepare (sampleRate);
        apply (eq, settings);
        eq.reset();
        return testsupport::sineGainDb ([&] (juce::AudioBuffer<float>& b) { eq.process (b); }, sampleRate, frequency, amplitude);
    }
} // namespace

//==============================================================================
// A band's gain at its centre, as heard: the boosted response minus the same curve
// with every gain at 0, so the cut filters' small share cancels out.
struct BandCase
{
    const char* name;
    EqSettings settings;
    double frequency;
    double expectedDb;
    float amplitude;
};

class CharacterEqBandGain : public ::testing::TestWithParam<BandCase> {};

TEST_P (CharacterEqBandGain, MatchesGainTimesCurveScaleAtCentre)
{
    const auto& c = GetParam();
    // Same curve and cuts with all three gains at zero; subtracting this reading isolates the
    // band's own contribution.
    auto flat = c.settings;
    flat.low = flat.mid = flat.high = 0.0f;

    const auto boosted = measuredGainDb (c.settings, c.frequency, rate, c.amplitude);
    const auto reference = measuredGainDb (flat, c.frequency, rate, c.amplitude);
    // 0.05 dB is the allowed error on the band's gain at its centre.
    EXPECT_NEAR (boosted - reference, c.expectedDb, 0.05);
}

// The expected value is the gain times the band's scale for that curve. Clarity's low band at 12
// dB expects 14.88, so its scale is 1.24. Its high band expects 7.56, a scale of 0.63. Crestline's
// high band expects 16.2, a scale of 1.35.
INSTANTIATE_TEST_SUITE_P (
    Curves, CharacterEqBandGain,
    ::testing::Values (
        BandCase { "NaturalLow",      { 0, 6.0f, 0.0f, 0.0f },    180.0,  6.0,   0.25f },
        BandCase { "NaturalMidCut",   { 0, 0.0f, -9.0f, 0.0f },   1000.0, -9.0,  0.25f },
        BandCase { "NaturalHigh",     { 0, 0.0f, 0.0f, 12.0f },   5000.0, 12.0,  0.25f },
        BandCase { "TransparentMid",  { 1, 0.0f, 12.0f, 0.0f },   1200.0, 12.0,  0.25f },
        BandCase { "ClarityLowScaled",  { 2, 12.0f, 0.0f, 0.0f }, 180.0,  14.88, 0.25f },
        BandCase { "ClarityHighScaled", { 2, 0.0f, 0.0f, 12.0f }, 8500.0, 7.56,  0.25f },
        BandCase { "FocusHigh",       { 3, 0.0f, 0.0f, 12.0f },   12000.0, 12.0, 0.25f },
        BandCase { "ContourHigh",     { 4, 0.0f, 0.0f, -12.0f },  7500.0, -12.0, 0.25f },
        BandCase { "CrestlineHighScaled", { 6, 0.0f, 0.0f, 12.0f }, 18000.0, 16.2, 0.25f },
        // The driven curves, quiet enough that tanh stays linear.
        BandCase { "HeritageHigh",    { 5, 0.0f, 0.0f, 12.0f },   3500.0, 12.0,  0.001f },
        BandCase { "AmberGlowLow",    { 7, 12.0f, 0.0f, 0.0f },   120.0,  12.0,  0.001f }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

//==============================================================================
// Cuts are second-order Butterworth filters: 3 dB down at the cut frequency.
struct CutCase
{
    const char* name;
    float lowCut, highCut;
    double cutHz;
    double sampleRate;
};

class CharacterEqCut : public ::testing::TestWithParam<CutCase> {};

// -3.01 dB is 20·log10(1/√2), the level of a second-order Butterworth filter at its corner.
TEST_P (CharacterEqCut, IsThreeDecibelsDownAtItsFrequency)
{
    const auto& c = GetParam();
    EqSettings s;
    s.lowCut = c.lowCut;
    s.highCut = c.highCut;
    EXPECT_NEAR (measuredGainDb (s, c.cutHz, c.sampleRate), -3.01, 0.06);
}

// Cut positions map as 20·1000^p Hz. Position 0.5 gives 20·31.623 = 632.456 Hz. The last case
// checks 20·1000^0.9 ≈ 10024 Hz at 44.1 kHz.
INSTANTIATE_TEST_SUITE_P (
    Cuts, CharacterEqCut,
    ::testing::Values (
        CutCase { "LowCutHalfway",  0.5f, 1.0f, 632.456, rate },
        CutCase { "LowCutBottom",   0.0f, 1.0f, 20.0,    rate },
        CutCase { "HighCutHalfway", 0.0f, 0.5f, 632.456, rate },
        CutCase { "HighCutHigh",    0.0f, 0.8f, 20.0 * std::pow (1000.0, 0.8), rate },
        CutCase { "HighCutAt44k",   0.0f, 0.9f, 20.0 * std::pow (1000.0, 0.9), 44100.0 }),
    [] (const auto& testCase) { return std::string (testCase.param.name); });

// Positions are clamped to 0..1 before mapping, and NaN lands at the 20 Hz end.
TEST (CharacterEq, CutPositionsMapOntoTwentyHzToTwentyKHz)
{
    EXPECT_FLOAT_EQ (CharacterEq::cutToHz (0.0f), 20.0f);
    EXPECT_NEAR (CharacterEq::cutToHz (0.5f), 632.46f, 0.01f);
    EXPECT_FLOAT_EQ (CharacterEq::cutToHz (1.0f), 20000.0f);
    EXPECT_FLOAT_EQ (CharacterEq::cutToHz (-3.0f), 20.0f);
    EXPECT_FLOAT_EQ (CharacterEq::cutToHz (7.0f), 20000.0f);
    EXPECT_FLOAT_EQ (CharacterEq::cutToHz (std::numeric_limits<float>::quiet_NaN()), 20.0f);
}

// Indices -1, 8 and 100 must return row 0's frequencies and drive, while index 7 is a real row
// with its own drive.
TEST (CharacterEq, NumbersOutsideTheTableGiveTheFirstCurve)
{
    const auto natural = CharacterEq::getCurveSettings (0);

    for (auto curve : { -1, 8, 100 })
    {
        const auto row = CharacterEq::getCurveSettings (curve);
        EXPECT_EQ (row.lowHz, natural.lowHz);
        EXPECT_EQ (row.highHz, natural.highHz);
        EXPECT_EQ (row.drive, natural.drive);
    }

    // The literal 0.707f is required, not 0.70710678…
    EXPECT_EQ (natural.lowQ, 0.707f) << "not 1/sqrt(2)";
    // This drive of 3 is the k the DriveCase for curve 7 expects.
    EXPECT_EQ (CharacterEq::getCurveSettings (7).drive, 3.0f);
}

//==============================================================================
// The design published for the linear-phase equaliser must describe exactly what the
// filters do, or Studio Mode would sound different from the same curve at 0 latency.
TEST (CharacterEq, MagnitudeOfTheDesignMatchesWhatTheFiltersDo)
{
    // Curve 3 with mixed gains and cuts. Position 0.3 gives about 158.9 Hz and 0.85 gives about
    // 7096 Hz, so every section shapes the tested range.
    const EqSettings s { 3, -7.0f, 5.0f, 9.0f, 0.3f, 0.85f };
    CharacterEq eq;
    eq.prepare (rate);
    apply (eq, s);

    for (auto hz : { 100.0, 400.0, 1000.0, 3000.0, 7000.0, 12000.0 })
    {
        SCOPED_TRACE (hz);
        // The prediction must match what the filters actually do within 0.05 dB. The second check
        // must match to the bit, so the member and static getMagnitudeAt compute from the same
        // published design.
        EXPECT_NEAR (measuredGainDb (s, hz), testsupport::toDb (eq.getMagnitudeAt (hz)), 0.05);
        EXPECT_EQ (eq.getMagnitudeAt (hz), CharacterEq::getMagnitudeAt (eq.getPublishedDesign(), hz));
    }
}

// With default settings the cuts sit at 20 Hz and 20 kHz, so each edge is 3 dB down and 1 kHz is
// flat. The 20 kHz check allows 0.1 dB.
TEST (CharacterEq, FlatSettingsLeaveOnlyTheOuterCuts)
{
    CharacterEq eq;
    eq.prepare (rate);

    EXPECT_NEAR (testsupport::toDb (eq.getMagnitudeAt (1000.0)), 0.0, 0.01);
    EXPECT_NEAR (testsupport::toDb (eq.getMagnitudeAt (20.0)), -3.01, 0.02);
    EXPECT_NEAR (testsupport::toDb (eq.getMagnitudeAt (20000.0)), -3.01, 0.1);
}

//==============================================================================
struct DriveCase
{
    int curve;
    float expectedPeak;
};

class CharacterEqDrive : public ::testing::TestWithParam<DriveCase> {};

// A full-scale mid-band sine through a saturating curve peaks at tanh(k) / k.
TEST_P (CharacterEqDrive, SoftClipsFullScaleToTanhOfDrive)
{
    // Expected peaks: curve 7 (k = 3) gives tanh(3)/3 ≈ 0.332 and curve 5 (k = 1.5) gives
    // tanh(1.5)/1.5 ≈ 0.603. Curves 0 and 6 must pass full scale unchanged.
    const auto [curve, expectedPeak] = GetParam();
    CharacterEq eq;
    eq.prepare (rate);
    eq.setCurve (curve);

    // 4800 samples is 100 ms at 48 kHz. Only the second half is measured, which leaves out the
    // start-up transient.
    juce::AudioBuffer<float> block (2, 4800);
    for (int i = 0; i < block.getNumSamples(); ++i)
        for (int ch = 0; ch < 2; ++ch)
            block.setSample (ch, i, (float) std::sin (juce::MathConstants<double>::twoPi * 1000.0 * i / rate));

    eq.process (block);
    EXPECT_NEAR (block.getMagnitude (0, 2400, 2400), expectedPeak, 0.01f);
    EXPECT_NEAR (block.getMagnitude (1, 2400, 2400), expectedPeak, 0.01f);
}

INSTANTIATE_TEST_SUITE_P (Curves, CharacterEqDrive,
                          ::testing::Values (DriveCase { 7, std::tanh (3.0f) / 3.0f },
                                             DriveCase { 5, std::tanh (1.5f) / 1.5f },
                                             DriveCase { 0, 1.0f },
                                             DriveCase { 6, 1.0f }));

//==============================================================================
TEST (CharacterEq, SettersReportOnlyRealChanges)
{
    CharacterEq eq;
    eq.prepare (rate);

    // Curve 0 is the starting curve, so selecting it again reports no change.
    EXPECT_FALSE (eq.setCurve (0));
    EXPECT_TRUE (eq.setCurve (2));
    EXPECT_FALSE (eq.setCurve (2));

    // Gains compare with a tolerance: one float step reports no change, but 0.001 dB does.
    EXPECT_TRUE (eq.setLowGain (3.0f));
    EXPECT_FALSE (eq.setLowGain (3.0f));
    EXPECT_FALSE (eq.setLowGain (std::nextafter (3.0f, 4.0f))) << "one step of float is no change";
    EXPECT_TRUE (eq.setLowGain (3.001f));

    // Negative values compare by magnitude too (JUCE 7's helper almost demands exact equality there).
    EXPECT_TRUE (eq.setMidGain (-6.0f));
    EXPECT_FALSE (eq.setMidGain (std::nextafter (-6.0f, -7.0f)));

    // The cut setters compare the clamped position, so 3.0 for the high cut equals the 1.0 it
    // already holds.
    EXPECT_FALSE (eq.setLowCut (0.0f)) << "already at 20 Hz";
    EXPECT_TRUE (eq.setLowCut (0.5f));
    EXPECT_FALSE (eq.setLowCut (0.5f));
    EXPECT_FALSE (eq.setHighCut (1.0f));
    EXPECT_FALSE (eq.setHighCut (3.0f)) << "clamped to the 20 kHz it already has";
}

// Non-finite gains are rejected and leave the earlier value in place, while finite gains are
// clamped to ±12 dB.
TEST (CharacterEq, IgnoresNonNumbersAndClampsGains)
{
    CharacterEq eq;
    eq.prepare (rate);
    eq.setHighGain (5.0f);

    EXPECT_FALSE (eq.setHighGain (std::numeric_limits<float>::quiet_NaN()));
    EXPECT_FALSE (eq.setHighGain (std::numeric_limits<float>::infinity()));
    EXPECT_EQ (eq.getDesign().highGainDb, 5.0f);

    EXPECT_TRUE (eq.setLowGain (40.0f));
    EXPECT_EQ (eq.getDesign().lowGainDb, 12.0f);
    EXPECT_TRUE (eq.setLowGain (-40.0f));
    EXPECT_EQ (eq.getDesign().lowGainDb, -12.0f);
}

// Every field of the published design, including the cuts converted to Hz, must follow the setters
// as soon as they return.
TEST (CharacterEq, PublishesEveryChangeForTheOtherThread)
{
    CharacterEq eq;
    eq.prepare (44100.0);
    apply (eq, { 4, 1.0f, -2.0f, 3.0f, 0.25f, 0.75f });

    const auto published = eq.getPublishedDesign();
    EXPECT_EQ (published.sampleRate, 44100.0);
    EXPECT_EQ (published.curve, 4);
    EXPECT_EQ (published.lowGainDb, 1.0f);
    EXPECT_EQ (published.midGainDb, -2.0f);
    EXPECT_EQ (published.highGainDb, 3.0f);
    EXPECT_EQ (published.lowCutHz, CharacterEq::cutToHz (0.25f));
    EXPECT_EQ (published.highCutHz, CharacterEq::cutToHz (0.75f));
}

//==============================================================================
// At low rates the 18 kHz band and the 20 kHz cut sit at or above Nyquist; the designs
// must stay stable rather than ring up to infinity.
TEST (CharacterEq, StaysStableWhenBandsSitAboveNyquist)
{
    // Curve 6 puts a band at 18 kHz, above Nyquist at both rates (11025 and 16000 Hz). An impulse
    // must give only finite samples, and its last 4096 samples must fall below 1e-3.
    for (auto sampleRate : { 22050.0, 32000.0 })
    {
        SCOPED_TRACE (sampleRate);
        CharacterEq eq;
        eq.prepare (sampleRate);
        apply (eq, { 6, 12.0f, 12.0f, 12.0f, 0.0f, 1.0f });

        juce::AudioBuffer<float> block (2, 8192);
        block.clear();
        block.setSample (0, 0, 1.0f);
        block.setSample (1, 0, 1.0f);
        eq.process (block);

        for (int i = 0; i < block.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (block.getSample (0, i))) << "sample " << i;

        EXPECT_LT (block.getMagnitude (0, 4096, 4096), 1.0e-3f) << "the impulse response dies away";
    }
}

// Three equal channels with every band and cut active. Channels 0 and 1 get identical filtering,
// and channel 2 must come back untouched.
TEST (CharacterEq, ProcessesOnlyTheFirstTwoChannels)
{
    CharacterEq eq;
    eq.prepare (rate);
    apply (eq, { 0, 12.0f, 12.0f, 12.0f, 0.5f, 0.5f });

    juce::AudioBuffer<float> block (3, 256);
    for (int ch = 0; ch < 3; ++ch)
        for (int i = 0; i < 256; ++i)
            block.setSample (ch, i, 0.5f);

    eq.process (block);
    EXPECT_NE (block.getSample (0, 100), 0.5f);
    EXPECT_EQ (block.getSample (1, 100), block.getSample (0, 100));
    EXPECT_EQ (block.getSample (2, 100), 0.5f);
}

// Sixteen redesigns walk step % 8 through every curve twice, with gains and cut positions moving
// each step. Setters and process together must allocate nothing.
TEST (CharacterEq, RedesignsWithoutAllocating)
{
    CharacterEq eq;
    eq.prepare (rate);
    juce::AudioBuffer<float> block (2, 128);
    block.clear();

    testsupport::ScopedAllocationCount count;

    for (int step = 0; step < 16; ++step)
    {
        apply (eq, { step % 8, (float) step - 8.0f, 8.0f - (float) step, (float) step * 0.5f,
                     (float) step / 32.0f, 1.0f - (float) step / 32.0f });
        eq.process (block);
    }

    EXPECT_EQ (count.get(), 0u);
}

//==============================================================================
// The equaliser against the plain model, five sections per channel in a row: the same
// samples once each change of design has glided in and the glide has rung out, in
// stereo and in mono, and when a band goes to 0 dB while it rings (it then sits out)
// and comes back. The only difference allowed is rounding: the two reach a design by
// different roads, and a low cut near 20 Hz holds its rounding noise for long (below
// -60 dB of the signal here).
namespace
{
    using Designs = juce::dsp::IIR::ArrayCoefficients<float>;

    // One channel of the reference: high-pass, low-pass, then three peaks, run in series. Gains
    // convert from dB with a -100 dB floor.
    struct ModelChannel
    {
        std::array<Biquad, 5> sections;

        void design (const CharacterEq::Design& d)
        {
            const auto curve = CharacterEq::getCurveSettings (d.curve);
            const auto peak = [&] (float hz, float q, float db)
            {
                return Designs::makePeakFilter (d.sampleRate, hz, q, juce::Decibels::decibelsToGain (db, -100.0f));
            };

            sections[0].setCoefficients (Designs::makeHighPass (d.sampleRate, d.lowCutHz));
            sections[1].setCoefficients (Designs::makeLowPass (d.sampleRate, d.highCutHz));
            // Each band's dB gain is multiplied by the curve's scale for that band, which is the
            // rule the band-gain cases check.
            sections[2].setCoefficients (peak (curve.lowHz, curve.lowQ, d.lowGainDb * curve.lowScale));
            sections[3].setCoefficients (peak (curve.midHz, curve.midQ, d.midGainDb * curve.midScale));
            sections[4].setCoefficients (peak (curve.highHz, curve.highQ, d.highGainDb * curve.highScale));
        }

        float process (float x)
        {
            for (auto& section : sections)
                x = section.processSample (x);
            return x;
        }
    };
} // namespace

TEST (CharacterEq, GivesWhatFiveSectionsPerChannelGive)
{
    struct Step { const char* what; EqSettings settings; int blocks; };
    const Step steps[] {
        { "every band in use",          { 0, 3.0f, -2.0f, 4.0f, 0.2f, 0.95f }, 40 },
        { "the mid band goes flat",     { 0, 3.0f,  0.0f, 4.0f, 0.2f, 0.95f }, 200 },
        { "it comes back",              { 0, 3.0f, -6.0f, 4.0f, 0.2f, 0.95f }, 40 },
        { "every band flat",            { 1, 0.0f,  0.0f, 0.0f, 0.0f, 1.0f  }, 200 },
        { "another curve, bands again", { 4, -5.0f, 6.0f, 2.0f, 0.4f, 0.7f  }, 40 },
    };

    // The glide, then the low cut's memory of it.
    const auto settlingBlocks = (int) ((CharacterEq::rampSeconds + 0.2) * rate / 97.0) + 1;

    // The whole sequence runs once in stereo and once in mono, each time with a fresh equaliser,
    // model and random source seeded with 11.
    for (const auto numChannels : { 2, 1 })
    {
        CharacterEq eq;
        eq.prepare (rate);
        std::array<ModelChannel, 2> model;
        juce::Random random (11);
        juce::AudioBuffer<float> block (numChannels, 97);   // an odd size, across the runs inside

        for (const auto& step : steps)
        {
            SCOPED_TRACE (::testing::Message() << numChannels << " channel(s), " << step.what);
            apply (eq, step.settings);

            // Both model channels are designed even in the mono pass; only the first is then used.
            for (auto& channel : model)
                channel.design (eq.getDesign());

            for (int b = 0; b < settlingBlocks + step.blocks; ++b)
            {
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        block.setSample (ch, i, random.nextFloat() - 0.5f);

                // Keeps a copy of the input, because process overwrites the block in place.
                juce::AudioBuffer<float> input (block);
                eq.process (block);

                // During settling the model still runs on the same input, so its filter state
                // tracks the equaliser's before samples are compared.
                if (b < settlingBlocks)
                {
                    for (int ch = 0; ch < numChannels; ++ch)
                        for (int i = 0; i < block.getNumSamples(); ++i)
                            model[(size_t) ch].process (input.getSample (ch, i));

                    continue;
                }

                // The input lies in ±0.5, and each output sample may differ from the model by up
                // to 5e-4.
                for (int ch = 0; ch < numChannels; ++ch)
                    for (int i = 0; i < block.getNumSamples(); ++i)
                        ASSERT_NEAR (block.getSample (ch, i), model[(size_t) ch].process (input.getSample (ch, i)), 5.0e-4f)
                            << "block " << b << ", channel " << ch << ", sample " << i;
            }
        }
    }
}
