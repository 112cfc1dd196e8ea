#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "engine/ParamIDs.h"
#include "engine/effects/CombReverb.h"
#include "engine/effects/DetuneVoices.h"
#include "engine/effects/PitchShifter.h"
#include "engine/effects/ShimmerChorus.h"
#include "engine/effects/StereoWidener.h"
#include "engine/effects/SweepPhaser.h"
#include "engine/effects/TimelinePhase.h"
#include "support/AudioProbe.h"
#include "support/HostTimeline.h"
#include "support/SpeechLike.h"

#include <functional>
#include <utility>
#include <vector>

// A render (the host's offline processing) must come out the same every time: two
// exports of one session, or two tracks with the same settings, whatever the plug-in
// heard and however long the host idled before. Live playing is free to differ.

namespace
{
    constexpr double sampleRate = 48000.0;
    constexpr int blockSize = 256;

    using Timeline = testsupport::HostTimeline;

    juce::AudioBuffer<float> voice (int numSamples, int seed)
    {
        auto signal = audioprobe::sine (sampleRate, 247.0, 0.2f, numSamples);
        const auto breath = audioprobe::noise (2, numSamples, 0.05f, seed);

        for (int ch = 0; ch < 2; ++ch)
            signal.addFrom (ch, 0, breath, ch, 0, numSamples);

        return signal;
    }

    int samplesFor (double seconds) { return (int) (seconds * sampleRate); }

    /** Syllables of speech (a buzzing voiced part with a clear period, then a hiss
        without one) in phrases of four, each phrase followed by half a second of
        silence: a pitch shifter's splices meet all three kinds of audio. */
    juce::AudioBuffer<float> speechWithPauses (int numSamples)
    {
        const auto speech = testsupport::speechLike (sampleRate, numSamples);
        const auto phrase = samplesFor (4 * 0.26), pause = samplesFor (0.5);

        juce::AudioBuffer<float> spoken (2, numSamples);
        spoken.clear();

        for (int start = 0, from = 0; start < numSamples; start += phrase + pause, from += phrase)
            for (int ch = 0; ch < 2; ++ch)
                spoken.copyFrom (ch, start, speech, ch, from, juce::jmin (phrase, numSamples - start));

        return spoken;
    }

    /** The pitch-shifting units at full share: a shifter up (as Chipmunk's) and one
        down (as Spooky's), and the voices of Twin Voice and Wild Motion. */
    struct Shifters
    {
        PitchShifter raising, lowering;
        DetuneVoices twin, wild;

        Shifters()
        {
            for (auto [shifter, semitones] : { std::pair { &raising, 8.0f }, std::pair { &lowering, -6.0f } })
            {
                shifter->prepare (sampleRate);
                shifter->setSemitones (semitones);
                shifter->setMix (100.0f);
            }

            for (auto* voices : { &twin, &wild })
            {
                voices->prepare (sampleRate, blockSize);
                voices->setAmount (100.0f);
            }

            twin.configureTwinVoice();
            wild.configureWildMotion();
        }
    };

    /** Plays live: the voice for a while, then silence while the host idles. */
    void playLive (ZorvikAudioProcessor& processor, Timeline* timeline, double voiceSeconds, double idleSeconds)
    {
        processor.setNonRealtime (false);

        if (timeline != nullptr)
            timeline->rolling = false;

        auto live = voice (samplesFor (voiceSeconds), 7);
        audioprobe::runThrough (processor, live, blockSize);

        juce::AudioBuffer<float> idle (2, samplesFor (idleSeconds));
        idle.clear();
        audioprobe::runThrough (processor, idle, blockSize);
    }

    /** Renders the voice offline from a sample of the host's timeline (or, without a
        timeline, from wherever the host starts). */
    juce::AudioBuffer<float> render (ZorvikAudioProcessor& processor, Timeline* timeline, juce::int64 from)
    {
        processor.setNonRealtime (true);
        auto output = voice (samplesFor (1.5), 3);
        juce::MidiBuffer midi;

        for (int start = 0; start < output.getNumSamples(); start += blockSize)
        {
            if (timeline != nullptr)
            {
                timeline->sample = from + start;
                timeline->rolling = true;
            }

            const auto length = juce::jmin (blockSize, output.getNumSamples() - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock (block, midi);
        }

        processor.setNonRealtime (false);
        return output;
    }

    /** The first sample where two renders differ, or -1 when they are the same bit for bit. */
    int firstDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b)
    {
        for (int i = 0; i < a.getNumSamples(); ++i)
            for (int ch = 0; ch < 2; ++ch)
                if (a.getSample (ch, i) != b.getSample (ch, i))
                    return i;

        return -1;
    }

    /** Every unit that modulates itself on, with the Motion type given. */
    void switchModulationOn (ZorvikAudioProcessor& processor, int motionType)
    {
        using namespace ParamIDs;
        audioprobe::setPlain (processor, atmosphere_reverb_amount, 40.0f);
        audioprobe::setPlain (processor, atmosphere_delay_amount, 30.0f);
        audioprobe::setPlain (processor, power_preset_type, 2.0f);   // Stage Width
        audioprobe::setPlain (processor, power_amount, 80.0f);
        audioprobe::setPlain (processor, motion_preset_type, (float) motionType);
        audioprobe::setPlain (processor, motion_amount, 70.0f);

        for (const auto* id : { stage_super_reverb_on, stage_pitch_stereo_on, stage_chipmunk_on, stage_spooky_on,
                                stage_male_to_female_on, stage_female_to_male_on })
            audioprobe::setPlain (processor, id, 1.0f);

        audioprobe::setPlain (processor, stage_spooky_amount, 50.0f);
    }

    /** A track of the host: the processor with every modulated unit on, and the host's
        timeline, or none when the host tells the plug-in nothing about it. */
    struct Track
    {
        Track (int motionType, bool hostHasTimeline)
            : hasTimeline (hostHasTimeline)
        {
            processor.setPlayHead (host());
            switchModulationOn (processor, motionType);
            processor.prepareToPlay (sampleRate, blockSize);
        }

        Timeline* host()   { return hasTimeline ? &timeline : nullptr; }

        bool hasTimeline;
        Timeline timeline;
        ZorvikAudioProcessor processor;
    };
} // namespace

TEST (Renders, AreTheSameBitForBitWhateverRanBeforeThem)
{
    struct Case { const char* motion; int motionType; bool hostHasTimeline; };
    const Case cases[]
    {
        { "Twin Voice", 0, true }, { "Wild Motion", 1, true }, { "Shimmer", 2, true }, { "Sweep", 3, true },
        { "Wild Motion, no timeline", 1, false }, { "Sweep, no timeline", 3, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.motion);
        constexpr juce::int64 from = 123457;

        // One track rendered twice, with other playing and other idle times before.
        Track track (c.motionType, c.hostHasTimeline);
        playLive (track.processor, track.host(), 0.3, 0.21);
        const auto first = render (track.processor, track.host(), from);
        playLive (track.processor, track.host(), 0.4, 1.37);
        const auto second = render (track.processor, track.host(), from);
        EXPECT_EQ (firstDifference (first, second), -1);

        // A second track with the same settings, loaded later and idle for less time.
        Track otherTrack (c.motionType, c.hostHasTimeline);
        playLive (otherTrack.processor, otherTrack.host(), 0.0, 0.05);
        EXPECT_EQ (firstDifference (first, render (otherTrack.processor, otherTrack.host(), from)), -1);
    }
}

TEST (Renders, StartAtTheSettingsTheyBeginWith)
{
    // A host may set a render's first values with its first block. The gains, the
    // switches and the amounts then start there, as they do after prepareToPlay(),
    // rather than gliding from whatever was set live before.
    using namespace ParamIDs;
    struct Setting { const char* id; float live, other, rendered; };
    const Setting settings[]
    {
        { global_input_gain_db,      3.0f, -4.0f,  0.0f },
        { control_gain_db,           2.0f, -2.0f,  1.0f },
        { character_gain_db,        -3.0f,  5.0f,  0.0f },
        { global_output_gain_db,    -6.0f,  2.0f, -1.0f },
        { atmosphere_reverb_amount, 10.0f, 70.0f, 40.0f },
        { atmosphere_delay_amount,  50.0f,  5.0f, 30.0f },
        { power_amount,             20.0f, 90.0f, 60.0f },
        { stage_spooky_amount,      20.0f, 90.0f, 50.0f },
        { character_active,          1.0f,  0.0f,  1.0f },
        { control_active,            0.0f,  1.0f,  1.0f },
        { power_active,              0.0f,  1.0f,  1.0f },
        { stage_spooky_on,           0.0f,  1.0f,  1.0f },
        { global_voice_mute,         1.0f,  0.0f,  0.0f },
    };

    Timeline timeline;
    ZorvikAudioProcessor processor;
    processor.setPlayHead (&timeline);
    processor.prepareToPlay (sampleRate, blockSize);

    const auto renderAfter = [&] (float Setting::* live)
    {
        for (const auto& setting : settings)
            audioprobe::setPlain (processor, setting.id, setting.*live);

        playLive (processor, &timeline, 0.3, 0.0);

        for (const auto& setting : settings)
            audioprobe::setPlain (processor, setting.id, setting.rendered);

        return render (processor, &timeline, 4800);
    };

    const auto first = renderAfter (&Setting::live);
    EXPECT_EQ (firstDifference (first, renderAfter (&Setting::other)), -1);
}

TEST (Renders, AHostHoldingItsTimelineBeforeRollingStartsNothingNew)
{
    // While it rolls in the plug-in's latency before an export, a host may report the
    // same timeline sample for several blocks. The voice that arrives then is part of
    // the render: starting afresh at every one of those blocks would drop it from the
    // echo, which a render that rolls straight on keeps.
    const auto renderWithHeldStart = [] (int heldBlocks)
    {
        Timeline timeline;
        ZorvikAudioProcessor processor;
        processor.setPlayHead (&timeline);
        audioprobe::setPlain (processor, ParamIDs::atmosphere_delay_amount, 50.0f);
        processor.prepareToPlay (sampleRate, blockSize);
        processor.setNonRealtime (true);

        auto output = voice (samplesFor (1.2), 3);
        juce::MidiBuffer midi;
        timeline.rolling = true;

        for (int start = 0, block = 0; start < output.getNumSamples(); start += blockSize, ++block)
        {
            timeline.sample = juce::jmax (0, block - heldBlocks) * blockSize;
            juce::AudioBuffer<float> slice (output.getArrayOfWritePointers(), 2, start, blockSize);
            processor.processBlock (slice, midi);
        }

        return output;
    };

    EXPECT_EQ (firstDifference (renderWithHeldStart (0), renderWithHeldStart (3)), -1);
}

TEST (Renders, ModulationStartsWhereTheTimelinePutsIt)
{
    // A unit started at a sample of the timeline plays on as one started earlier that
    // ran through silence up to that sample: the sways follow the timeline, not the
    // moment a render began.
    struct Case
    {
        const char* name;
        std::function<void (juce::AudioBuffer<float>&)> process;
        std::function<void()> reset;
        std::function<void (juce::int64)> startAt;
        float tolerance;
    };

    CombReverb reverb;
    ShimmerChorus chorus;
    SweepPhaser phaser;
    StereoWidener widener;
    Shifters shifters;
    auto& raising = shifters.raising;
    auto& lowering = shifters.lowering;
    auto& twin = shifters.twin;
    auto& wild = shifters.wild;

    reverb.prepare (sampleRate);
    reverb.setRoomSize (0.8f);
    chorus.prepare (sampleRate);
    chorus.setAmount (100.0f);
    phaser.prepare (sampleRate);
    phaser.setMix (100.0f);
    widener.prepare (sampleRate);
    widener.setEnabled (true);
    widener.setAmount (100.0f);

    const Case cases[]
    {
        { "reverb",  [&] (auto& b) { reverb.process (b); },  [&] { reverb.reset(); },  [&] (auto s) { reverb.startModulationAt (s); },  1.0e-6f },
        { "chorus",  [&] (auto& b) { chorus.process (b); },  [&] { chorus.reset(); },  [&] (auto s) { chorus.startModulationAt (s); },  1.0e-6f },
        { "phaser",  [&] (auto& b) { phaser.process (b); },  [&] { phaser.reset(); },  [&] (auto s) { phaser.startModulationAt (s); },  1.0e-6f },
        { "widener", [&] (auto& b) { widener.process (b); }, [&] { widener.reset(); }, [&] (auto s) { widener.startModulationAt (s); }, 1.0e-6f },
        { "shifter up",   [&] (auto& b) { raising.process (b); },  [&] { raising.reset(); },  [&] (auto s) { raising.startModulationAt (s); },  1.0e-6f },
        { "shifter down", [&] (auto& b) { lowering.process (b); }, [&] { lowering.reset(); }, [&] (auto s) { lowering.startModulationAt (s); }, 1.0e-6f },
        { "twin voice",   [&] (auto& b) { twin.process (b); },     [&] { twin.reset(); },     [&] (auto s) { twin.startModulationAt (s); },     1.0e-6f },
        { "wild motion",  [&] (auto& b) { wild.process (b); },     [&] { wild.reset(); },     [&] (auto s) { wild.startModulationAt (s); },     1.0e-6f },
    };

    constexpr int lead = 1500;  // not a whole number of the reverb's stretches

    for (const auto& c : cases)
    {
        for (const juce::int64 at : { (juce::int64) lead, (juce::int64) 64 * 1000, (juce::int64) 20011,
                                      (juce::int64) 48000 * 3600 + 37, (juce::int64) -700 })
        {
            SCOPED_TRACE (juce::String (c.name) + " from sample " + juce::String (at));

            const auto run = [&] (juce::AudioBuffer<float>& signal)
            {
                for (int start = 0; start < signal.getNumSamples(); start += blockSize)
                {
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, start,
                                                    juce::jmin (blockSize, signal.getNumSamples() - start));
                    c.process (block);
                }
            };

            // The first run starts `lead` samples early and hears the tone from `at`.
            const auto length = samplesFor (0.5);
            const auto tone = audioprobe::sine (sampleRate, 247.0, 0.25f, length);
            juce::AudioBuffer<float> early (2, lead + length);
            early.clear();
            for (int ch = 0; ch < 2; ++ch)
                early.copyFrom (ch, lead, tone, ch, 0, length);

            c.reset();
            c.startAt (at - lead);
            run (early);

            auto fromThere = tone;
            c.reset();
            c.startAt (at);
            run (fromThere);

            float worst = 0.0f;
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < length; ++i)
                    worst = juce::jmax (worst, std::abs (fromThere.getSample (ch, i) - early.getSample (ch, lead + i)));

            EXPECT_LT (worst, c.tolerance);
        }
    }
}

TEST (Renders, ShiftedVoicesForgetWhatCameBeforeAPause)
{
    // A pitch shifter's heads carry the phase of the voice from splice to splice; a
    // pause, though, brings them back to where the timeline puts them. So a shifter
    // that heard a phrase before the pause plays the next phrase as one started in the
    // pause does.
    struct Case
    {
        const char* name;
        std::function<void (juce::AudioBuffer<float>&)> process;
        std::function<void (juce::int64)> startAt;
    };

    Shifters shifters;
    auto& raising = shifters.raising;
    auto& lowering = shifters.lowering;
    auto& twin = shifters.twin;
    auto& wild = shifters.wild;

    const Case cases[]
    {
        { "shifter up",   [&] (auto& b) { raising.process (b); },  [&] (auto at) { raising.reset(); raising.startModulationAt (at); } },
        { "shifter down", [&] (auto& b) { lowering.process (b); }, [&] (auto at) { lowering.reset(); lowering.startModulationAt (at); } },
        { "twin voice",   [&] (auto& b) { twin.process (b); },     [&] (auto at) { twin.reset(); twin.startModulationAt (at); } },
        { "wild motion",  [&] (auto& b) { wild.process (b); },     [&] (auto at) { wild.reset(); wild.startModulationAt (at); } },
    };

    // Phrase, pause, phrase.
    const auto phrase = samplesFor (4 * 0.26), pause = samplesFor (0.5);
    const auto speech = speechWithPauses (2 * phrase + pause);

    for (const auto& c : cases)
    {
        for (const auto start : { (juce::int64) 1234, (juce::int64) 48000 * 3600 + 37 })
        {
            SCOPED_TRACE (juce::String (c.name) + " from sample " + juce::String (start));

            const auto run = [&] (juce::int64 from, int skipped, int blockLength)
            {
                juce::AudioBuffer<float> signal (2, speech.getNumSamples() - skipped);
                for (int ch = 0; ch < 2; ++ch)
                    signal.copyFrom (ch, 0, speech, ch, skipped, signal.getNumSamples());

                c.startAt (from + skipped);

                for (int begin = 0; begin < signal.getNumSamples(); begin += blockLength)
                {
                    juce::AudioBuffer<float> block (signal.getArrayOfWritePointers(), 2, begin,
                                                    juce::jmin (blockLength, signal.getNumSamples() - begin));
                    c.process (block);
                }

                return signal;
            };

            const auto whole = run (start, 0, blockSize);
            const auto fromPause = run (start, phrase, 160);

            // The second phrase, in both.
            juce::AudioBuffer<float> secondPhrase (2, phrase);
            for (int ch = 0; ch < 2; ++ch)
                secondPhrase.copyFrom (ch, 0, fromPause, ch, pause, phrase);

            const auto relativeDb = audioprobe::differenceDb (secondPhrase, whole, phrase + pause);
            std::cout << c.name << " from sample " << start << ": " << relativeDb << " dB\n";
            EXPECT_LE (relativeDb, -90.0);
        }
    }
}

TEST (Renders, ModulationPhaseDoesNotDriftOverDaysOfTimeline)
{
    // The phase at a position, however far along the timeline, is the modulator's
    // exact phase there to single precision; walked sample by sample from anywhere, it
    // gives every sample the phase worked out for that sample alone.
    TimelinePhase phase;
    phase.setFrequency (0.6, sampleRate, 0.25);

    constexpr auto twoPi = juce::MathConstants<long double>::twoPi;
    const auto exactPhase = [] (juce::int64 at)
    {
        const auto cycles = std::fmod ((long double) at * 0.6L / (long double) sampleRate + 0.25L, 1.0L);
        return (cycles < 0 ? cycles + 1.0L : cycles) * twoPi;
    };

    const auto day = (juce::int64) sampleRate * 86400;

    for (const auto at : { (juce::int64) 0, (juce::int64) 37, (juce::int64) 48000 * 3600 + 11, day * 3 + 5, (juce::int64) -700 })
    {
        SCOPED_TRACE (at);
        EXPECT_NEAR (phase.phaseAt (at), (double) exactPhase (at), 2.0e-6);

        phase.moveTo (at - 45);
        for (int i = -45; i < 100; ++i)
        {
            // A walked phase may lie a little over 2 pi where the exact one wraps to 0.
            const auto error = (long double) phase.next() - exactPhase (at + i);
            ASSERT_NEAR ((double) (error - twoPi * std::round (error / twoPi)), 0.0, 4.0e-6) << i;
        }
    }
}

TEST (Renders, FromAnyPointSoundLikeTheSameSpanOfALongerRender)
{
    // A render that starts at T plays its span as a render that started earlier and
    // ran on through silence up to T: every modulation that does not follow the audio
    // is a function of the timeline's position, however far along, and whatever
    // blocks the host cuts. The T render runs in other blocks than the earlier one.
    using namespace ParamIDs;
    using Settings = std::vector<std::pair<const char*, float>>;

    // A case's automation moves its settings half a second into the voice, at the
    // same timeline position in both renders; the host starts a block there.
    // The pitch shifters' rows play speech with pauses: their splices follow the audio
    // as well as the timeline, and must meet voiced sound, hiss and silence.
    struct Case { const char* name; Settings settings; Settings automation = {}; bool speech = false; };
    const Case cases[]
    {
        { "Motion Twin Voice",   { { motion_active, 1.0f }, { motion_preset_type, 0.0f }, { motion_amount, 100.0f } }, {}, true },
        { "Motion Wild Motion",  { { motion_active, 1.0f }, { motion_preset_type, 1.0f }, { motion_amount, 100.0f } }, {}, true },
        { "Stage Chipmunk",       { { stage_chipmunk_on, 1.0f }, { stage_chipmunk_amount, 100.0f } }, {}, true },
        { "Stage Male to Female", { { stage_male_to_female_on, 1.0f }, { stage_male_to_female_amount, 100.0f } }, {}, true },
        { "Stage Female to Male", { { stage_female_to_male_on, 1.0f }, { stage_female_to_male_amount, 100.0f } }, {}, true },
        { "Stage Spooky",         { { stage_spooky_on, 1.0f }, { stage_spooky_amount, 100.0f } }, {}, true },
        { "Motion Shimmer", { { motion_active, 1.0f }, { motion_preset_type, 2.0f }, { motion_amount, 100.0f } } },
        { "Motion Sweep",   { { motion_active, 1.0f }, { motion_preset_type, 3.0f }, { motion_amount, 100.0f } } },
        { "Stage Pitch Stereo", { { stage_pitch_stereo_on, 1.0f }, { stage_pitch_stereo_amount, 100.0f } } },
        { "Texture Stage Width", { { power_active, 1.0f }, { power_preset_type, 2.0f }, { power_amount, 100.0f } } },
        { "Atmosphere reverb", { { atmosphere_reverb_on, 1.0f }, { atmosphere_reverb_amount, 100.0f } } },
        { "Atmosphere reverb, its decay and curve gliding",
          { { atmosphere_reverb_on, 1.0f }, { atmosphere_reverb_amount, 100.0f } },
          { { atmosphere_reverb_decay, 8.0f }, { atmosphere_reverb_curve, 1.0f } } },
        { "Super Reverb", { { stage_super_reverb_on, 1.0f }, { stage_super_reverb_amount, 100.0f } } },
    };

    struct Span { const char* name; juce::int64 earlierStart, at; };
    const auto hour = (juce::int64) sampleRate * 3600;
    const Span spans[]
    {
        { "T = 0.5 s against a render from 0", 0, samplesFor (0.5) },
        { "T = 8 s against a render from 0",   0, samplesFor (8.0) },
        { "T = 2 s and 13 samples against a render from 0", 0, samplesFor (2.0) + 13 },
        { "T = 1 hour against a render from a second before", hour - samplesFor (1.0), hour },
        { "T = 1 hour and 37.26 s against a render from 3 s before", hour + samplesFor (34.26), hour + samplesFor (37.26) },
    };

    const auto render = [] (const Case& c, juce::int64 from, int silentSamples, int blockLength)
    {
        Timeline timeline;
        ZorvikAudioProcessor processor;
        processor.setPlayHead (&timeline);
        audioprobe::setPlain (processor, motion_active, 0.0f);

        for (const auto& [id, value] : c.settings)
            audioprobe::setPlain (processor, id, value);

        processor.prepareToPlay (sampleRate, blockLength);
        processor.setNonRealtime (true);

        const auto spoken = c.speech ? speechWithPauses (samplesFor (2.6)) : voice (samplesFor (1.5), 3);
        juce::AudioBuffer<float> output (2, silentSamples + spoken.getNumSamples());
        output.clear();

        for (int ch = 0; ch < 2; ++ch)
            output.copyFrom (ch, silentSamples, spoken, ch, 0, spoken.getNumSamples());

        juce::MidiBuffer midi;
        timeline.rolling = true;

        const auto automationAt = silentSamples + samplesFor (0.5);

        for (int start = 0; start < output.getNumSamples();)
        {
            if (start == automationAt)
                for (const auto& [id, value] : c.automation)
                    audioprobe::setPlain (processor, id, value);

            timeline.sample = from + start;
            const auto end = start < automationAt ? automationAt : output.getNumSamples();
            const auto length = juce::jmin (blockLength, end - start);
            juce::AudioBuffer<float> block (output.getArrayOfWritePointers(), 2, start, length);
            processor.processBlock (block, midi);
            start += length;
        }

        return output;
    };

    for (const auto& c : cases)
    {
        for (const auto& span : spans)
        {
            SCOPED_TRACE (juce::String (c.name) + ", " + span.name);

            const auto lead = (int) (span.at - span.earlierStart);
            const auto longer = render (c, span.earlierStart, lead, blockSize);
            const auto fromT = render (c, span.at, 0, 160);

            const auto relativeDb = audioprobe::differenceDb (fromT, longer, lead);
            std::cout << c.name << ", " << span.name << ": " << relativeDb << " dB\n";
            EXPECT_LE (relativeDb, -90.0);
        }
    }
}
