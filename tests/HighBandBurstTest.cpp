#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/AudioProbe.h"
#include "support/StepRatio.h"

#include <vector>

// A change can pass the step ratio and still be heard: a filter or a feedback gain
// that jumps inside a running unit, or a reverb whose input starts or stops abruptly,
// splashes energy far above a held tone without any single large sample step. Under a
// 1 kHz tone, everything above 4 kHz near a change must stay within 6 dB of what the
// steady tone at either setting holds there.

namespace
{
    struct Setting
    {
        const char* id;
        float value;
    };

    struct Change
    {
        const char* id;
        float first, second;
        std::vector<Setting> setup;   // what must be on for the parameter to be heard
    };

    /** The render above 4 kHz: four second-order high-pass sections, run forward once. */
    juce::AudioBuffer<float> highBand (const juce::AudioBuffer<float>& input, double rate)
    {
        auto band = input;
        const auto coefficients = juce::IIRCoefficients::makeHighPass (rate, 4000.0, 0.7071);

        for (int ch = 0; ch < band.getNumChannels(); ++ch)
            for (int section = 0; section < 4; ++section)
            {
                juce::IIRFilter filter;
                filter.setCoefficients (coefficients);
                filter.processSamples (band.getWritePointer (ch), band.getNumSamples());
            }

        return band;
    }

    /** The loudest sample of the band in the windows after the jumps (as the step
        ratio's windows, reaching 0.3 s past each jump so a reverb's ring is seen). */
    float loudestNearJumps (const juce::AudioBuffer<float>& band, const stepratio::Settings& settings)
    {
        float loudest = 0.0f;

        for (int jump = 0; jump < settings.numJumps; ++jump)
        {
            const auto at = (jump + 1) * settings.samplesBetweenJumps;
            const auto to = std::min (band.getNumSamples(), at + settings.samplesAfterJump);

            for (int ch = 0; ch < band.getNumChannels(); ++ch)
                loudest = std::max (loudest, band.getMagnitude (ch, at - 32, to - at + 32));
        }

        return loudest;
    }
} // namespace

TEST (HighBandBurst, NoChangeSplashesAboveAHeldTone)
{
    using namespace ParamIDs;

    const Change changes[] = {
        // The reverb's decay, from its longest to its shortest, with the lines full.
        { atmosphere_reverb_decay, 10.0f, 0.1f, { { atmosphere_reverb_amount, 50.0f } } },
        // The Super Reverb's switch: its send starts and stops with the switch.
        { stage_super_reverb_on, 0.0f, 1.0f, {} },
        // The de-esser's band, across its whole range, while it presses.
        { control_deesser_freq, 2000.0f, 12000.0f, { { control_deesser_amount, 80.0f } } },
        // The Character high cut across its whole range: its glide sweeps three decades in 20 ms.
        { character_high_cut, 0.0f, 1.0f, {} },
        // Switches that already fade their sends, for comparison.
        { atmosphere_reverb_on, 0.0f, 1.0f, { { atmosphere_reverb_amount, 50.0f } } },
        { stage_spooky_on, 0.0f, 1.0f, {} },
    };

    stepratio::Settings settings;
    settings.toneHz = 1000.0;
    settings.numJumps = 8;
    settings.samplesBetweenJumps = 296 * 128;
    settings.samplesAfterJump = 14400;

    for (const auto& change : changes)
    {
        const auto setup = [&change] (ZorvikAudioProcessor& processor)
        {
            for (const auto& s : change.setup)
                audioprobe::setPlain (processor, s.id, s.value);
        };

        const auto loudest = [&] (const float* held)
        {
            const auto render = stepratio::render (setup, change.id, change.first, change.second, settings, held);
            return loudestNearJumps (highBand (render, settings.sampleRate), settings);
        };

        const auto steady = std::max (loudest (&change.first), loudest (&change.second));
        const auto changing = loudest (nullptr);
        const auto riseDb = audioprobe::toDb (changing) - audioprobe::toDb (steady);

        EXPECT_LE (riseDb, 6.0) << change.id << " " << change.first << " <-> " << change.second << ": "
                                << audioprobe::toDb (changing) << " dBFS above 4 kHz, steady "
                                << audioprobe::toDb (steady) << " dBFS";
    }
}
