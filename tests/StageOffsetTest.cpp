#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "support/AudioProbe.h"
#include "support/SpeechLike.h"

#include <string>
#include <utility>
#include <vector>

// A curve that bends the two halves of a lopsided voice differently leaves an offset;
// reverbs with long feedback keep and pile up what little of it reaches them. On a
// hot voice no Stage effect, alone or after any Texture type, may leave the output's
// mean over a second away from zero.

namespace
{
    constexpr double rate = 48000.0;

    /** The speech-like voice, hot, with its glottal pulses leaning one way. */
    juce::AudioBuffer<float> lopsidedVoice (int numSamples)
    {
        auto voice = testsupport::speechLike (rate, numSamples);
        voice.applyGain (3.0f);
        testsupport::addLopsidedPulses (voice, rate, 0.5f);
        return voice;
    }
} // namespace

TEST (StageOffset, NoStageEffectLeavesAnOffsetAloneOrAfterTexture)
{
    using namespace ParamIDs;
    using Settings = std::vector<std::pair<const char*, float>>;

    struct Case { std::string name; Settings settings; };

    const auto texture = [] (float type, float amount) -> Settings
    {
        return { { power_active, 1.0f }, { power_preset_type, type }, { power_amount, amount } };
    };

    const auto with = [] (Settings a, const Settings& b)
    {
        a.insert (a.end(), b.begin(), b.end());
        return a;
    };

    const Settings megaphone { { stage_megaphone_on, 1.0f }, { stage_megaphone_amount, 100.0f } };
    const Settings superReverb { { stage_super_reverb_on, 1.0f }, { stage_super_reverb_amount, 100.0f } };
    const Settings spooky { { stage_spooky_on, 1.0f }, { stage_spooky_amount, 100.0f } };

    std::vector<Case> cases {
        { "Megaphone", megaphone },
        { "Megaphone at 50 %", { { stage_megaphone_on, 1.0f }, { stage_megaphone_amount, 50.0f } } },
        { "Telephone", { { stage_telephone_on, 1.0f }, { stage_telephone_amount, 100.0f } } },
        { "Super Reverb", superReverb },
        { "Pitch Stereo", { { stage_pitch_stereo_on, 1.0f }, { stage_pitch_stereo_amount, 100.0f } } },
        { "Chipmunk", { { stage_chipmunk_on, 1.0f }, { stage_chipmunk_amount, 100.0f } } },
        { "Male to Female", { { stage_male_to_female_on, 1.0f }, { stage_male_to_female_amount, 100.0f } } },
        { "Female to Male", { { stage_female_to_male_on, 1.0f }, { stage_female_to_male_amount, 100.0f } } },
        { "Spooky", spooky },
        { "Megaphone into Super Reverb and Spooky", with (with (megaphone, superReverb), spooky) },
    };

    for (const auto type : { 0.0f, 1.0f, 2.0f, 3.0f, 4.0f, 5.0f })
    {
        const auto name = "Texture type " + std::to_string ((int) type) + " at 100 %";
        cases.push_back ({ name + " alone", texture (type, 100.0f) });
        cases.push_back ({ name + " into Megaphone", with (texture (type, 100.0f), megaphone) });
        cases.push_back ({ name + " into Super Reverb and Spooky", with (with (texture (type, 100.0f), superReverb), spooky) });
    }

    const auto voiceLength = (int) (12.0 * rate);
    const auto voice = lopsidedVoice (voiceLength);
    // The voice's own means (its syllables cut by the windows) stay well below the limit.
    ASSERT_LT (audioprobe::largestSecondMean (voice, rate), 0.5e-3);

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        ZorvikAudioProcessor processor;

        for (const auto& [id, value] : c.settings)
            audioprobe::setPlain (processor, id, value);

        processor.prepareToPlay (rate, 256);

        // The voice, then its tails.
        juce::AudioBuffer<float> signal (2, voiceLength + (int) (4.0 * rate));
        signal.clear();

        for (int ch = 0; ch < 2; ++ch)
            signal.copyFrom (ch, 0, voice, ch, 0, voiceLength);

        audioprobe::runThrough (processor, signal, 256);
        const auto mean = audioprobe::largestSecondMean (signal, rate);
        std::cout << c.name << ": largest mean over a second " << mean << "\n";
        EXPECT_LE (mean, 1.0e-3);
    }
}
