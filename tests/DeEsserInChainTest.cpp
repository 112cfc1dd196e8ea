#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/effects/Biquad.h"
#include "engine/effects/DeEsser.h"
#include "support/AudioProbe.h"
#include "support/SpeechLike.h"
#include "support/StepRatio.h"

#include <cmath>
#include <map>

// The de-esser inside the whole chain, as a host runs it: its cut must not depend on
// how the host slices the audio, and its listen switch must neither step nor bring
// back what it heard before.

namespace
{
    constexpr double sampleRate = 48000.0;

    /** RMS of both channels between 4 and 8 kHz (two high-pass and two low-pass sections). */
    double bandRms (const juce::AudioBuffer<float>& signal, int from)
    {
        double sum = 0.0;

        for (int ch = 0; ch < 2; ++ch)
        {
            Biquad sections[4];
            for (int s = 0; s < 2; ++s)
            {
                sections[s].setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (sampleRate, 4000.0f, 0.7071f));
                sections[s + 2].setCoefficients (juce::dsp::IIR::ArrayCoefficients<float>::makeLowPass (sampleRate, 8000.0f, 0.7071f));
            }

            for (int i = 0; i < signal.getNumSamples(); ++i)
            {
                auto x = signal.getSample (ch, i);
                for (auto& section : sections)
                    x = section.processSample (x);

                if (i >= from)
                    sum += (double) x * x;
            }
        }

        return std::sqrt (sum / (2.0 * (signal.getNumSamples() - from)));
    }

    /** How far the de-esser at the amount pulls the 4-8 kHz band down, in dB, with the
        host handing over blocks of the given size. */
    double bandReductionDb (float amount, int blockSize)
    {
        const auto render = [blockSize] (float deEsserAmount)
        {
            ZorvikAudioProcessor processor;
            audioprobe::setPlain (processor, ParamIDs::control_deesser_amount, deEsserAmount);
            processor.prepareToPlay (sampleRate, blockSize);

            auto signal = testsupport::speechLike (sampleRate, (int) (4.0 * sampleRate));
            audioprobe::runThrough (processor, signal, blockSize);
            return signal;
        };

        const auto settle = (int) (0.5 * sampleRate);
        return audioprobe::toDb (bandRms (render (0.0f), settle) / bandRms (render (amount), settle));
    }
} // namespace

TEST (DeEsserInTheChain, BandReductionIsTheSameAtEveryHostBlockSize)
{
    for (const auto amount : { 50.0f, 100.0f })
    {
        std::map<int, double> reductions;

        for (const auto blockSize : { 16, 128, 1024, 4096 })
            reductions[blockSize] = bandReductionDb (amount, blockSize);

        SCOPED_TRACE (::testing::Message() << "amount " << amount << ": 16 -> " << reductions[16] << " dB, 128 -> "
                                           << reductions[128] << " dB, 1024 -> " << reductions[1024]
                                           << " dB, 4096 -> " << reductions[4096] << " dB");
        std::cout << "de-esser amount " << amount << ": 16 -> " << reductions[16] << " dB, 128 -> " << reductions[128]
                  << " dB, 1024 -> " << reductions[1024] << " dB, 4096 -> " << reductions[4096] << " dB\n";

        EXPECT_GT (reductions[128], 1.0);   // the material really is sibilant enough to be cut

        for (const auto& [blockSize, reduction] : reductions)
            EXPECT_NEAR (reduction, reductions[4096], 0.5) << blockSize << "-sample blocks";
    }
}

TEST (DeEsserInTheChain, ListenSwitchedOnInSilenceGivesSilence)
{
    // Listening mid-word, then back to cutting, then a pause: the listen filters hold
    // the word's last moment, and switching listen on again in the pause must not
    // play it.
    ZorvikAudioProcessor processor;
    audioprobe::setPlain (processor, ParamIDs::control_deesser_amount, 60.0f);
    audioprobe::setPlain (processor, ParamIDs::control_deesser_listen, 1.0f);
    processor.prepareToPlay (sampleRate, 128);

    auto word = testsupport::speechLike (sampleRate, (int) (0.5 * sampleRate));
    audioprobe::runThrough (processor, word, 128);
    ASSERT_GT (word.getMagnitude (0, word.getNumSamples()), 0.05f);

    audioprobe::setPlain (processor, ParamIDs::control_deesser_listen, 0.0f);
    juce::AudioBuffer<float> pause (2, (int) sampleRate);
    pause.clear();
    audioprobe::runThrough (processor, pause, 128);

    audioprobe::setPlain (processor, ParamIDs::control_deesser_listen, 1.0f);
    juce::AudioBuffer<float> afterSwitch (2, (int) (0.5 * sampleRate));
    afterSwitch.clear();
    audioprobe::runThrough (processor, afterSwitch, 128);

    EXPECT_LT (audioprobe::toDb (afterSwitch.getMagnitude (0, afterSwitch.getNumSamples())), -90.0);
}

TEST (DeEsserInTheChain, ListenSwitchCrossfades)
{
    // The listened band is far above the tone, so the switch all but mutes it; the
    // jumps are spaced off the tone's period so they meet it at every phase.
    stepratio::Settings settings;
    settings.samplesBetweenJumps = 76 * settings.blockSize;
    const auto ratio = stepratio::measure ([] (ZorvikAudioProcessor& processor)
                                           { stepratio::setParameter (processor, ParamIDs::control_deesser_amount, 60.0f); },
                                           ParamIDs::control_deesser_listen, 1.0f, 0.0f, settings);
    EXPECT_LE (ratio, 2.0f);
    std::cout << "de-esser listen step ratio " << ratio << "\n";
}
