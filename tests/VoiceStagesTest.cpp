#include <gtest/gtest.h>

#include "engine/InputStage.h"
#include "engine/OutputStage.h"
#include "engine/ParamIDs.h"
#include "engine/ParameterMoves.h"
#include "engine/PluginProcessor.h"

#include <functional>

// The stages where the voice enters and leaves the chain take the time of every move
// from the one table of how settings move, and land on every setting at once in a
// block that settles.

namespace
{
    constexpr double rate = 48000.0;
    constexpr int blockSize = 64;
    constexpr float level = 0.25f;

    using Stage = std::function<void (juce::AudioBuffer<float>&, const BlockContext&)>;

    struct MoveCase
    {
        const char* name;
        const char* parameterId;
        float from, to;                      // plain values
        ParameterMoves::Setting setting;
        bool outputStage;
    };

    void set (ZorvikAudioProcessor& processor, const char* id, float plainValue)
    {
        auto* parameter = processor.apvts.getParameter (id);
        parameter->setValueNotifyingHost (parameter->convertTo0to1 (plainValue));
    }

    /** Runs constant blocks until the output stops moving; returns the samples it took
        from the change (the last step lands on the target) and the level it landed on. */
    std::pair<int, float> samplesToLand (const Stage& stage, juce::int64& position)
    {
        juce::AudioBuffer<float> block (2, blockSize);
        float previous = 0.0f;
        int lastMove = -1;

        for (int b = 0; b < 40; ++b)
        {
            for (int ch = 0; ch < 2; ++ch)
                juce::FloatVectorOperations::fill (block.getWritePointer (ch), level, blockSize);

            stage (block, { position, false, false });
            position += blockSize;

            for (int i = 0; i < blockSize; ++i)
            {
                const auto sample = block.getSample (0, i);

                if (b + i > 0 && sample != previous)
                    lastMove = b * blockSize + i;

                previous = sample;
            }
        }

        return { lastMove + 1, previous };
    }
} // namespace

TEST (VoiceStages, GainsAndTheMuteMoveOverTheirRowsTimeAndSettleAtOnce)
{
    const MoveCase cases[]
    {
        { "input gain",  ParamIDs::global_input_gain_db,  0.0f, -6.0f, ParameterMoves::Setting::inputGain,  false },
        { "output gain", ParamIDs::global_output_gain_db, 0.0f, -6.0f, ParameterMoves::Setting::outputGain, true },
        { "voice mute",  ParamIDs::global_voice_mute,     0.0f,  1.0f, ParameterMoves::Setting::voiceMute,  true },
    };

    for (const auto& c : cases)
    {
        ZorvikAudioProcessor processor;
        CachedParameters params;
        params.bind (processor.apvts);
        std::atomic<int> source { 0 };
        SoundboardEngine pads;
        InputStage input { params, source, source, false };
        OutputStage output { params, pads };
        input.prepare (rate, blockSize, 2);
        output.prepare (rate, blockSize, 2);

        const Stage stage = [&] (juce::AudioBuffer<float>& block, const BlockContext& context)
        {
            if (c.outputStage)
                output.process (block, context);
            else
                input.process (block, context);
        };

        // A block that settles lands on the parameter at once, from wherever it was.
        set (processor, c.parameterId, c.to);
        juce::AudioBuffer<float> block (2, blockSize);
        block.clear();
        juce::int64 position = 0;
        stage (block, { position, true, false });
        position += blockSize;
        const auto [settledIn, landedAt] = samplesToLand (stage, position);
        EXPECT_EQ (settledIn, 0) << c.name;

        // From there, a change moves over the row's time.
        set (processor, c.parameterId, c.from);
        const auto [movedIn, backAt] = samplesToLand (stage, position);
        EXPECT_EQ (movedIn, juce::roundToInt (ParameterMoves::secondsOf (c.setting) * rate)) << c.name;
        EXPECT_FLOAT_EQ (backAt, level) << c.name;
        EXPECT_LT (landedAt, level) << c.name;
    }
}
