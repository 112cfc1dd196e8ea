#include <gtest/gtest.h>

#include "engine/effects/HalfBandOversampler.h"
#include "support/AudioProbe.h"

#include <vector>

// The Control module's oversampler: the same filters as JUCE's two-times half-band
// IIR oversampler at its highest quality, sample for sample, so switching to it changed
// nothing anyone hears; a flat pass band, and images and aliases far down.

namespace
{
    constexpr int maximumBlock = 256;

    /** Up, an optional change at the doubled rate, and down, block by block, in place. */
    template <typename Oversampler>
    void roundTrip (Oversampler& oversampler, juce::AudioBuffer<float>& signal, const std::vector<int>& blockSizes)
    {
        size_t next = 0;

        for (int start = 0; start < signal.getNumSamples();)
        {
            const auto length = juce::jmin (blockSizes[next++ % blockSizes.size()], signal.getNumSamples() - start);
            auto block = juce::dsp::AudioBlock<float> (signal).getSubBlock ((size_t) start, (size_t) length);
            oversampler.processSamplesUp (block);
            oversampler.processSamplesDown (block);
            start += length;
        }
    }

    /** The upsampled signal of a whole stereo input, in blocks of the given size. */
    juce::AudioBuffer<float> upsample (HalfBandOversampler& oversampler, const juce::AudioBuffer<float>& input, int blockSize)
    {
        juce::AudioBuffer<float> output (2, input.getNumSamples() * 2);

        for (int start = 0; start < input.getNumSamples(); start += blockSize)
        {
            const auto length = juce::jmin (blockSize, input.getNumSamples() - start);
            const auto block = juce::dsp::AudioBlock<const float> (input).getSubBlock ((size_t) start, (size_t) length);
            const auto up = oversampler.processSamplesUp (block);

            for (int ch = 0; ch < 2; ++ch)
                std::copy (up.getChannelPointer ((size_t) ch), up.getChannelPointer ((size_t) ch) + 2 * length,
                           output.getWritePointer (ch, 2 * start));
        }

        return output;
    }
} // namespace

TEST (HalfBandOversampler, GivesWhatJucesPolyphaseOversamplerGivesWhateverTheBlockSizes)
{
    const std::vector<int> blockSizes[] = { { 256 }, { 1, 7, 128, 33, 256, 2 } };

    for (const auto& sizes : blockSizes)
    {
        juce::dsp::Oversampling<float> reference (2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false);
        reference.initProcessing (maximumBlock);
        HalfBandOversampler oversampler;
        oversampler.initProcessing (maximumBlock);

        EXPECT_NEAR (oversampler.getLatencyInSamples(), reference.getLatencyInSamples(), 1.0e-3f);

        const auto input = audioprobe::noise (2, 6000, 0.8f, 3);
        auto expected = input;
        auto output = input;
        roundTrip (reference, expected, sizes);
        roundTrip (oversampler, output, sizes);

        for (int ch = 0; ch < 2; ++ch)
            for (int i = 0; i < input.getNumSamples(); ++i)
                ASSERT_NEAR (output.getSample (ch, i), expected.getSample (ch, i), 1.0e-6f) << "channel " << ch << ", sample " << i;
    }
}

TEST (HalfBandOversampler, ResetForgetsEverySampleBefore)
{
    HalfBandOversampler oversampler, fresh;
    oversampler.initProcessing (maximumBlock);
    fresh.initProcessing (maximumBlock);

    auto loud = audioprobe::noise (2, 1000, 1.0f, 4);
    roundTrip (oversampler, loud, { 200 });
    oversampler.reset();

    const auto input = audioprobe::noise (2, 1000, 0.5f, 5);
    auto afterReset = input, fromFresh = input;
    roundTrip (oversampler, afterReset, { 100 });
    roundTrip (fresh, fromFresh, { 100 });

    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < input.getNumSamples(); ++i)
            ASSERT_EQ (afterReset.getSample (ch, i), fromFresh.getSample (ch, i)) << i;
}

TEST (HalfBandOversampler, PassesTheAudioBandFlatAndKeepsImagesAndAliasesFarDown)
{
    // Tones up to 0.43 of the host rate (19 kHz at 44.1 kHz). Up, the image of a tone
    // at f lies at rate - f; down, a tone at the doubled rate's g above the host
    // Nyquist frequency folds to rate - g.
    struct Case { double rate, hz; };
    const Case cases[] = { { 44100.0, 100.0 }, { 44100.0, 5000.0 }, { 44100.0, 16000.0 }, { 44100.0, 19000.0 },
                           { 48000.0, 1000.0 }, { 48000.0, 16000.0 }, { 48000.0, 20000.0 } };
    constexpr int length = 16384, settle = 2048;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (testing::Message() << c.hz << " Hz at " << c.rate << " Hz");

        // The way up and back down.
        {
            HalfBandOversampler oversampler;
            oversampler.initProcessing (maximumBlock);
            auto signal = audioprobe::sine (c.rate, c.hz, 0.5f, length);
            roundTrip (oversampler, signal, { maximumBlock });
            const auto gainDb = audioprobe::toDb (audioprobe::toneLevel (signal.getReadPointer (1, settle), length - settle, c.rate, c.hz) / 0.5);
            EXPECT_NEAR (gainDb, 0.0, 0.01);
        }

        // Up: the wanted tone at full level, its image at least 85 dB down.
        {
            HalfBandOversampler oversampler;
            oversampler.initProcessing (maximumBlock);
            const auto up = upsample (oversampler, audioprobe::sine (c.rate, c.hz, 0.5f, length), maximumBlock);
            const auto* samples = up.getReadPointer (0, 2 * settle);
            const auto tone = audioprobe::toneLevel (samples, 2 * (length - settle), 2.0 * c.rate, c.hz);
            const auto image = audioprobe::toneLevel (samples, 2 * (length - settle), 2.0 * c.rate, c.rate - c.hz);
            EXPECT_NEAR (audioprobe::toDb (tone / 0.5), 0.0, 0.01);
            EXPECT_LT (audioprobe::toDb (image / 0.5), -85.0);
        }

        // Down: a tone above the host Nyquist frequency at the doubled rate is gone.
        {
            HalfBandOversampler oversampler;
            oversampler.initProcessing (maximumBlock);
            const auto high = audioprobe::sine (2.0 * c.rate, c.rate - c.hz, 0.5f, 2 * length);
            auto output = juce::AudioBuffer<float> (2, length);

            for (int start = 0; start < length; start += maximumBlock)
            {
                auto block = juce::dsp::AudioBlock<float> (output).getSubBlock ((size_t) start, (size_t) maximumBlock);
                auto up = oversampler.processSamplesUp (block);

                for (int ch = 0; ch < 2; ++ch)
                    std::copy (high.getReadPointer (ch, 2 * start), high.getReadPointer (ch, 2 * start) + 2 * maximumBlock,
                               up.getChannelPointer ((size_t) ch));

                oversampler.processSamplesDown (block);
            }

            const auto alias = audioprobe::toneLevel (output.getReadPointer (0, settle), length - settle, c.rate, c.hz);
            EXPECT_LT (audioprobe::toDb (alias / 0.5), -70.0);
        }
    }
}
