#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/effects/TextureSaturator.h"
#include "support/AudioProbe.h"
#include "support/SpeechLike.h"

#include <cmath>
#include <complex>
#include <optional>
#include <vector>

// The waveshaper's curve, read on DC: each side bends by its own drive and full scale
// stays full scale.

namespace
{
    /** The saturator's output once a steady DC input has settled. */
    float shapeDc (TextureSaturator& saturator, float input)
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

        TextureSaturator saturator;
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
        TextureSaturator saturator;
        saturator.setAmount (c.amountPercent);
        EXPECT_NEAR (shapeDc (saturator, 0.5f), c.expected, 2.0e-6f) << c.amountPercent;
    }
}

TEST (TextureSaturator, AmountZeroIsAPlainDelayBitForBit)
{
    // At amount 0 the voice passes untouched, only as late as the shaped voice would be.
    TextureSaturator saturator;
    saturator.prepare (48000.0, 64);
    saturator.setType (2);
    saturator.setAmount (0.0f);

    juce::AudioBuffer<float> signal (2, 640);
    juce::Random random (5);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < signal.getNumSamples(); ++i)
            signal.setSample (ch, i, random.nextFloat() * 2.0f - 1.0f);

    const juce::AudioBuffer<float> original (signal);

    for (int start = 0; start < signal.getNumSamples(); start += 64)
    {
        juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start, 64);
        saturator.process (block);
    }

    constexpr auto latency = TextureSaturator::latencySamples;

    for (int ch = 0; ch < 2; ++ch)
    {
        for (int i = 0; i < signal.getNumSamples(); ++i)
        {
            const auto expected = i < latency ? 0.0f : original.getSample (ch, i - latency);
            ASSERT_EQ (signal.getSample (ch, i), expected) << "channel " << ch << ", sample " << i;
        }
    }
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
        TextureSaturator saturator;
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
        TextureSaturator curve;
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

            TextureSaturator saturator;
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

//==============================================================================
namespace
{
    /** Harmonic h of the curve applied to A sin(theta), as a complex amplitude:
        f (A sin theta) = sum over h of Re (C_h e^(j h theta)). */
    std::complex<double> curveHarmonic (const TextureSaturator& curve, float amplitude, int harmonic)
    {
        constexpr int points = 4096;
        std::complex<double> sum;

        for (int p = 0; p < points; ++p)
        {
            const auto theta = juce::MathConstants<double>::twoPi * p / points;
            const auto y = (double) curve.shapeSample (amplitude * (float) std::sin (theta));
            sum += y * std::polar (1.0, -harmonic * theta);
        }

        return 2.0 * sum / (double) points;
    }

    /** The same of samples [from, from + length) of a render whose input was A sin (w i):
        a whole number of the tone's periods. */
    std::complex<double> renderedHarmonic (const float* samples, int from, int length, double hz, int harmonic)
    {
        std::complex<double> sum;

        for (int i = from; i < from + length; ++i)
            sum += (double) samples[i] * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * harmonic * i / rate);

        return 2.0 * sum / (double) length;
    }

    /** How far the harmonics up to 15 kHz of a render of A sin (w i) lie from those of
        the curve delayed by the given samples and scaled by gain, relative to the
        fundamental; 3 kHz repeats every 16 samples at 48 kHz. */
    double curveError (const float* samples, int from, int length, const TextureSaturator& curve, float amplitude,
                       int delay, double gain)
    {
        constexpr double hz = 3000.0;
        const auto fundamental = std::abs (curveHarmonic (curve, amplitude, 1)) * gain;
        double worst = 0.0;

        for (int harmonic = 1; harmonic * hz <= 15000.0; ++harmonic)
        {
            const auto expected = gain * curveHarmonic (curve, amplitude, harmonic)
                                * std::polar (1.0, -juce::MathConstants<double>::twoPi * hz * harmonic * delay / rate);
            const auto measured = renderedHarmonic (samples, from, length, hz, harmonic);
            worst = std::max (worst, std::abs (measured - expected) / fundamental);
        }

        return worst;
    }
} // namespace

TEST (TextureSaturator, TheWaveformIsTheCurveBandLimitedAndDelayed)
{
    // A 3 kHz sine: its harmonics up to 15 kHz must leave with the fundamental, each
    // as the curve makes it and all late by the one latency, so the waveform peaks
    // where the band-limited curve does rather than where a harmonic arriving late
    // would push it.
    for (int variant = 0; variant < 4; ++variant)
    {
        for (const auto amplitude : { 0.25f, 0.5f, 1.0f })
        {
            SCOPED_TRACE (::testing::Message() << typeNames[variant] << " at amplitude " << amplitude);
            constexpr int length = 4800;
            const auto settle = (int) (0.5 * rate);
            const auto shaped = shapeSine (variant, 3000.0, amplitude, length);

            TextureSaturator curve;
            curve.setType (variant);

            // shapeSine hands back from the settle onwards.
            std::vector<float> whole ((size_t) settle, 0.0f);
            whole.insert (whole.end(), shaped.begin(), shaped.end());

            EXPECT_LT (curveError (whole.data(), settle, length, curve, amplitude, TextureSaturator::latencySamples, 1.0), 0.02);

            if (variant == 2 && amplitude == 1.0f)
            {
                // The band-limited curve of a full-scale sine peaks a little above 1.
                const auto peak = *std::max_element (shaped.begin(), shaped.end(), [] (float a, float b) { return std::abs (a) < std::abs (b); });
                EXPECT_NEAR (std::abs (peak), 1.025f, 0.04f);
            }
        }
    }
}

TEST (TextureSaturator, EverySettingHasOneLatencyAndTheCurveArrivesWithIt)
{
    // Off, each type, before or after Atmosphere: the host is told one latency, and a
    // waveshaper's fundamental and harmonics all come out that late.
    struct Case { const char* name; bool on; int type; bool afterAtmosphere; };
    const Case cases[] = {
        { "off",                           false, 0, false },
        { "Amber Drive",                   true,  0, false },
        { "Telephone",                     true,  1, false },
        { "Stage Width",                   true,  2, false },
        { "Analog Tape",                   true,  3, false },
        { "Grit Amp",                      true,  4, false },
        { "Warm Body",                     true,  5, false },
        { "Grit Amp after Atmosphere",     true,  4, true },
        { "off, after Atmosphere",         false, 4, true },
    };

    std::optional<int> firstLatency;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZorvikAudioProcessor processor;

        for (const auto* id : { ParamIDs::control_active, ParamIDs::character_active, ParamIDs::motion_active,
                                ParamIDs::atmosphere_active })
            audioprobe::setPlain (processor, id, 0.0f);

        audioprobe::setPlain (processor, ParamIDs::power_active, c.on ? 1.0f : 0.0f);
        audioprobe::setPlain (processor, ParamIDs::power_preset_type, (float) c.type);
        audioprobe::setPlain (processor, ParamIDs::power_post_atmosphere, c.afterAtmosphere ? 1.0f : 0.0f);
        audioprobe::setPlain (processor, ParamIDs::power_amount, 100.0f);
        audioprobe::setPlain (processor, ParamIDs::power_gain_db, -6.0f);
        processor.prepareToPlay (rate, 128);

        const auto latency = processor.getLatencySamples();

        if (! firstLatency)
            firstLatency = latency;

        EXPECT_EQ (latency, *firstLatency);

        constexpr float amplitude = 0.9f;
        constexpr int length = 4800;
        auto signal = audioprobe::sine (rate, 3000.0, amplitude, 9600);
        audioprobe::runThrough (processor, signal, 128);

        if (! c.on || c.type == 1 || c.type == 2)
            continue;

        TextureSaturator curve;
        curve.setType (c.type == 0 ? 0 : c.type - 2);
        EXPECT_LT (curveError (signal.getReadPointer (0), 4800, length, curve, amplitude, latency, juce::Decibels::decibelsToGain (-6.0)), 0.02);
    }
}

TEST (TextureSaturator, NoOffsetBuildsUpThroughTheReverbs)
{
    // The asymmetric curves put an offset into the voice; reverbs with long feedback
    // would pile it up until the limiter holds the output down. With the voice hot
    // enough to bend the curve hard, the output's mean over every half second stays
    // near zero, during the voice and through the tail after it, and the curve's own
    // offset is gone before anything else can pile it up.
    struct Case { const char* name; std::vector<std::pair<const char*, float>> settings; };
    const Case cases[] = {
        { "Texture off", { { ParamIDs::power_active, 0.0f } } },
        { "Grit Amp 70 % alone", { } },
        { "Grit Amp 70 % and Super Reverb", { { ParamIDs::stage_super_reverb_on, 1.0f } } },
        { "Grit Amp 70 % and Spooky",       { { ParamIDs::stage_spooky_on, 1.0f } } },
        { "Grit Amp 70 % after Atmosphere, both reverbs and the delay",
          { { ParamIDs::power_post_atmosphere, 1.0f }, { ParamIDs::atmosphere_active, 1.0f },
            { ParamIDs::atmosphere_reverb_on, 1.0f }, { ParamIDs::atmosphere_reverb_amount, 100.0f },
            { ParamIDs::atmosphere_delay_on, 1.0f }, { ParamIDs::atmosphere_delay_amount, 100.0f },
            { ParamIDs::stage_super_reverb_on, 1.0f }, { ParamIDs::stage_spooky_on, 1.0f } } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZorvikAudioProcessor processor;
        audioprobe::setPlain (processor, ParamIDs::power_active, 1.0f);
        audioprobe::setPlain (processor, ParamIDs::power_preset_type, 4.0f);
        audioprobe::setPlain (processor, ParamIDs::power_amount, 70.0f);

        for (const auto& [id, value] : c.settings)
            audioprobe::setPlain (processor, id, value);

        processor.prepareToPlay (rate, 128);

        const auto voiceLength = (int) (6.0 * rate);
        auto voice = testsupport::speechLike (rate, voiceLength);
        voice.applyGain (3.0f);
        juce::AudioBuffer<float> signal (2, voiceLength + (int) (4.0 * rate));
        signal.clear();

        for (int ch = 0; ch < 2; ++ch)
            signal.copyFrom (ch, 0, voice, ch, 0, voiceLength);

        audioprobe::runThrough (processor, signal, 128);

        // Over each second, half a second apart, from the first half second on.
        const auto worst = audioprobe::largestSecondMean (signal, rate, (int) rate / 2);
        std::cout << c.name << ": largest mean over a second " << worst << "\n";
        EXPECT_LT (worst, 1.0e-3);
    }
}
