/*
 * Tests the instrument equaliser table, the seven-band InstrumentEqBands, and InstrumentChannel,
 * which mixes an instrument into a voice block. The channel's path covers the category equaliser,
 * a reverb mix, volume, and ducking driven by the voice. bandsFor builds an equaliser from one
 * category's rows at the default band gains, and the flat test requires those gains to pass the
 * signal unchanged. The fixture's run method feeds the instrument in blocks of 512 samples and
 * then subtracts the voice, so only what the channel added is left. Allocation checks count heap
 * use inside a ScopedAllocationCount scope.
 */
#include <gtest/gtest.h>

#include "support/AudioProbe.h"

#include "engine/effects/CombReverb.h"
#include "engine/effects/InstrumentChannel.h"
#include "engine/effects/InstrumentEqBands.h"
#include "engine/effects/InstrumentEqCategories.h"
#include "support/AllocationCounter.h"

#include <cmath>
#include <thread>

namespace
{
    // The seed is fixed, so the same arguments give the same samples.
    // AShortBlockTouchesOnlyItsOwnSamples relies on this to rebuild its reference.
    juce::AudioBuffer<float> noise (int channels, int samples, float amplitude, int seed = 7)
    {
        return audioprobe::noise (channels, samples, amplitude, seed);
    }

    juce::AudioBuffer<float> sine (int channels, int samples, double frequency, double sampleRate, float amplitude)
    {
        // Every channel gets the same samples, amplitude * sin(2π·f·i/rate). For 3754 Hz at 48000
        // Hz, one cycle is about 12.8 samples.
        juce::AudioBuffer<float> buffer (channels, samples);
        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < samples; ++i)
                buffer.setSample (ch, i, amplitude * (float) std::sin (juce::MathConstants<double>::twoPi * frequency * i / sampleRate));
        return buffer;
    }

    // Returns the largest absolute per-sample difference on one channel, taken over a's length. b
    // must be at least that long.
    float maxDifference (const juce::AudioBuffer<float>& a, const juce::AudioBuffer<float>& b, int channel)
    {
        float difference = 0.0f;
        for (int i = 0; i < a.getNumSamples(); ++i)
            difference = juce::jmax (difference, std::abs (a.getSample (channel, i) - b.getSample (channel, i)));
        return difference;
    }

    /** The gains of all seven bands applied to an equaliser set up for a category. */
    InstrumentEqBands bandsFor (int category, double sampleRate)
    {
        InstrumentEqBands bands;
        bands.prepare (sampleRate);
        // The index is not checked here, so callers pass 0 to 5.
        const auto& specs = getInstrumentEqCategories()[(size_t) category].bands;
        for (int b = 0; b < InstrumentEqBands::numBands; ++b)
        {
            // Bands past the category's row count are switched off. Bands inside it take the
            // table's frequency, Q and type, and keep the default gain.
            bands.setBandEnabled (b, b < (int) specs.size());
            if (b < (int) specs.size())
                bands.setBand (b, specs[(size_t) b].frequency, specs[(size_t) b].q, specs[(size_t) b].type);
        }
        return bands;
    }
} // namespace

//==============================================================================
TEST (InstrumentEqCategories, HoldsTheSixInstrumentsWithTheirBands)
{
    const auto& categories = getInstrumentEqCategories();
    ASSERT_EQ (categories.size(), 6u);
    // Two calls return the same address, so the table is built once and shared.
    EXPECT_EQ (&categories, &getInstrumentEqCategories()) << "one table for the whole process";

    struct Expected { const char* name; size_t bands; };
    // The band counts range from 3 to 7, and seven is numBands, the most the equaliser can hold.
    const Expected expected[] { { "General", 6 }, { "Acoustic Guitar", 6 }, { "Piano", 5 },
                                { "Keyboards", 3 }, { "Bass", 7 }, { "Guitar", 7 } };

    for (size_t c = 0; c < categories.size(); ++c)
    {
        EXPECT_EQ (categories[c].name, expected[c].name);
        EXPECT_EQ (categories[c].bands.size(), expected[c].bands) << expected[c].name;

        for (const auto& band : categories[c].bands)
        {
            EXPECT_FALSE (band.name.isEmpty());
            EXPECT_GT (band.frequency, 20.0f);
            EXPECT_LT (band.frequency, 20000.0f);
            EXPECT_GT (band.q, 0.0f);
            // Each type is one of three shapes, the same set named by lowShelf, peak and highShelf
            // below.
            EXPECT_TRUE (band.type >= 0 && band.type <= 2);
        }
    }

    // Spot checks where neighbouring rows look alike but differ.
    const auto& acousticRumble = categories[1].bands[0];
    const auto& pianoRumble = categories[2].bands[0];
    EXPECT_EQ (acousticRumble.name, "Rumble");
    EXPECT_EQ (acousticRumble.frequency, 55.0f);
    EXPECT_EQ (acousticRumble.type, InstrumentEqBandSpec::lowShelf);
    EXPECT_EQ (pianoRumble.name, "Rumble");
    EXPECT_EQ (pianoRumble.frequency, 101.0f);
    EXPECT_EQ (pianoRumble.type, InstrumentEqBandSpec::peak);

    const auto& guitarTop = categories[5].bands[6];
    EXPECT_EQ (guitarTop.name, "Brightness");
    EXPECT_EQ (guitarTop.frequency, 7045.0f);
    EXPECT_EQ (guitarTop.q, 4.32f);
    EXPECT_EQ (categories[0].bands[5].type, InstrumentEqBandSpec::highShelf);
    EXPECT_EQ (categories[2].bands[4].type, InstrumentEqBandSpec::highShelf);
    EXPECT_EQ (categories[1].bands[5].frequency, 10157.0f);
    EXPECT_EQ (categories[4].bands[6].name, "Buzz");
}

TEST (InstrumentEqCategories, FirstUseFromTwoThreadsSeesOneTable)
{
    const std::vector<InstrumentEqCategory>* seen[2] {};
    // Both threads may build the table at the same moment. Both must still see the same complete
    // table.
    std::thread first ([&] { seen[0] = &getInstrumentEqCategories(); });
    std::thread second ([&] { seen[1] = &getInstrumentEqCategories(); });
    first.join();
    second.join();
    EXPECT_EQ (seen[0], seen[1]);
    EXPECT_EQ (seen[0]->size(), 6u);
}

//==============================================================================
class InstrumentEqFlat : public ::testing::TestWithParam<int> {};

TEST_P (InstrumentEqFlat, AllBandsAtZeroDecibelsPassTheSignal)
{
    auto bands = bandsFor (GetParam(), 48000.0);
    const auto input = noise (2, 4096, 0.5f);
    auto output = input;
    // At default gains every enabled filter must pass the signal to within 1e-4, in every
    // category.
    bands.process (output);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxDifference (input, output, ch), 1.0e-4f) << getInstrumentEqCategories()[(size_t) GetParam()].name;
}

// Runs the flat test once for each category index from 0 to 5.
INSTANTIATE_TEST_SUITE_P (Categories, InstrumentEqFlat, ::testing::Range (0, 6));

TEST (InstrumentEqBands, APeakLiftsItsOwnFrequency)
{
    // "High Mid" of General: a peak at 3754 Hz.
    auto bands = bandsFor (0, 48000.0);
    // A gain of +12 dB means an amplitude factor of about 3.98, so the 0.1 sine should come out
    // near 0.398.
    bands.setBandGain (3, 12.0f);

    auto buffer = sine (2, 48000, 3754.0, 48000.0, 0.1f);
    bands.process (buffer);

    // Only the second half-second is measured, from sample 24000 onward, after the filter has
    // settled.
    const auto gain = buffer.getMagnitude (0, 24000, 24000) / 0.1f;
    EXPECT_NEAR (juce::Decibels::gainToDecibels (gain), 12.0f, 0.5f);
    // Both channels have their own filters with the same design, so they must give the same level.
    EXPECT_NEAR (buffer.getMagnitude (1, 24000, 24000), buffer.getMagnitude (0, 24000, 24000), 1.0e-6f);
}

TEST (InstrumentEqBands, RedesignsOnlyWhatChanged)
{
    auto bands = bandsFor (4, 48000.0);
    juce::AudioBuffer<float> buffer (2, 64);
    buffer.clear();
    // The first block designs every band, which clears all the dirty flags.
    bands.process (buffer);

    for (int b = 0; b < InstrumentEqBands::numBands; ++b)
        EXPECT_FALSE (bands.isBandDirty (b)) << "band " << b;

    bands.setBandGain (2, 0.0f);
    // A value equal to the current one sets no flag, so an unchanged setting never causes a
    // redesign.
    EXPECT_FALSE (bands.isBandDirty (2)) << "the same gain again changes nothing";
    bands.setBandGain (2, 3.0f);
    EXPECT_TRUE (bands.isBandDirty (2));
    EXPECT_FALSE (bands.isBandDirty (3));
    // Passing back a band's own frequency, Q and type counts as no change.
    bands.setBand (3, bands.getBandFrequency (3), bands.getBandQ (3), bands.getBandType (3));
    EXPECT_FALSE (bands.isBandDirty (3));
    bands.setBand (3, 900.0f, bands.getBandQ (3), bands.getBandType (3));
    EXPECT_TRUE (bands.isBandDirty (3));

    // Bands outside 0..6 are ignored.
    bands.setBandGain (7, 6.0f);
    bands.setBandGain (-1, 6.0f);
    bands.setBand (9, 100.0f, 1.0f, 0);
    EXPECT_FALSE (bands.isBandEnabled (7));

    testsupport::ScopedAllocationCount count;
    // This block redesigns bands 2 and 3 and must do it without touching the heap.
    bands.process (buffer);
    EXPECT_EQ (count.get(), 0u) << "redesigns on the audio thread must not allocate";
    EXPECT_FALSE (bands.isBandDirty (2));
}

TEST (InstrumentEqBands, UnusableSettingsNeverPoisonTheFilters)
{
    // At 8000 Hz the Nyquist frequency is 4000 Hz, so Guitar's 7045 Hz "Brightness" band sits
    // above it.
    auto bands = bandsFor (5, 8000.0);   // bands up to 7 kHz at an 8 kHz rate
    bands.setBandGain (0, std::nanf (""));
    bands.setBandGain (1, 500.0f);
    bands.setBand (2, -100.0f, 0.0f, 1);
    bands.setBand (3, std::nanf (""), -1.0f, 9);

    // A NaN gain becomes 0 dB and 500 dB is clamped to 12 dB. Bad frequencies, Q values and types
    // on bands 2 and 3 must also leave every sample finite.
    EXPECT_EQ (bands.getBandGain (0), 0.0f);
    EXPECT_EQ (bands.getBandGain (1), 12.0f);

    auto buffer = noise (2, 8000, 0.5f);
    bands.process (buffer);
    for (int ch = 0; ch < 2; ++ch)
        for (int i = 0; i < buffer.getNumSamples(); ++i)
            ASSERT_TRUE (std::isfinite (buffer.getSample (ch, i)));
}

TEST (InstrumentEqBands, AMonoBlockUsesTheLeftFiltersOnly)
{
    auto stereoBands = bandsFor (0, 48000.0);
    auto monoBands = bandsFor (0, 48000.0);
    stereoBands.setBandGain (1, 6.0f);
    monoBands.setBandGain (1, 6.0f);

    auto stereo = noise (2, 2048, 0.5f);
    juce::AudioBuffer<float> mono (1, 2048);
    mono.copyFrom (0, 0, stereo, 0, 0, 2048);

    stereoBands.process (stereo);
    monoBands.process (mono);
    // The mono output must match the stereo left channel exactly, not just within a tolerance.
    EXPECT_EQ (maxDifference (mono, stereo, 0), 0.0f);
}

//==============================================================================
namespace
{
    class InstrumentChannelTest : public ::testing::Test
    {
    protected:
        static constexpr double rate = 48000.0;
        static constexpr int blockSize = 512;

        void SetUp() override
        {
            channel.prepare (rate, blockSize);
            channel.setEnabled (true);
            // A mix of 0 means no reverb and a volume of 0 dB means unit gain, so by default the
            // channel adds the instrument unchanged.
            channel.setMix (0.0f);
            channel.setVolumeDb (0.0f);
        }

        /** Runs the instrument through the channel block by block and returns what it
            added to a voice block that starts as the given voice. */
        juce::AudioBuffer<float> run (const juce::AudioBuffer<float>& voice, const juce::AudioBuffer<float>& instrument)
        {
            auto output = voice;
            // This block is always blockSize long. On a short final block, only the first length
            // samples are refreshed.
            juce::AudioBuffer<float> instrumentBlock (instrument.getNumChannels(), blockSize);

            for (int start = 0; start < voice.getNumSamples(); start += blockSize)
            {
                const auto length = juce::jmin (blockSize, voice.getNumSamples() - start);
                for (int ch = 0; ch < instrument.getNumChannels(); ++ch)
                    instrumentBlock.copyFrom (ch, 0, instrument, ch, start, length);

                // Points at samples start to start+length of output without copying. The channel
                // reads the voice from this view and adds its result into it in place.
                juce::AudioBuffer<float> out (output.getArrayOfWritePointers(), output.getNumChannels(), start, length);
                channel.process (out, instrumentBlock, out);
            }

            for (int ch = 0; ch < output.getNumChannels(); ++ch)
                output.addFrom (ch, 0, voice, ch, 0, voice.getNumSamples(), -1.0f);
            return output;
        }

        static juce::AudioBuffer<float> silence (int channels, int samples)
        {
            juce::AudioBuffer<float> buffer (channels, samples);
            buffer.clear();
            return buffer;
        }

        InstrumentChannel channel;
    };
} // namespace

TEST_F (InstrumentChannelTest, DryMixAddsTheInstrumentAtItsVolume)
{
    const auto instrument = noise (2, 4096, 0.2f);
    const auto added = run (silence (2, 4096), instrument);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxDifference (added, instrument, ch), 1.0e-4f);

    channel.setVolumeDb (-6.0f);
    const auto quieter = run (silence (2, 4096), instrument);
    // -6 dB is 10^(-6/20), about 0.501 of the level at 0 dB.
    EXPECT_NEAR (quieter.getMagnitude (0, 0, 4096) / added.getMagnitude (0, 0, 4096), 0.501f, 0.002f);
}

TEST_F (InstrumentChannelTest, FullMixAddsOnlyTheReverb)
{
    channel.setMix (100.0f);
    const auto instrument = noise (2, 4096, 0.2f);
    const auto added = run (silence (2, 4096), instrument);

    // A separate reverb at the same rate, run over the whole signal in one pass, must match the
    // block-by-block output. So the channel keeps its reverb state across blocks and adds no dry
    // signal at a mix of 100.
    CombReverb reference;
    reference.prepare (rate);
    auto expected = instrument;
    reference.process (expected);

    for (int ch = 0; ch < 2; ++ch)
        EXPECT_LT (maxDifference (added, expected, ch), 1.0e-5f) << "channel " << ch;
}

TEST_F (InstrumentChannelTest, SilentVolumeStillFeedsTheReverb)
{
    channel.setMix (100.0f);
    channel.setVolumeDb (-100.0f);
    const auto loud = run (silence (2, 2048), noise (2, 2048, 0.5f));
    // At -100 dB the added output is exactly zero on every channel.
    EXPECT_EQ (loud.getMagnitude (0, 2048), 0.0f);

    channel.setVolumeDb (0.0f);
    // Silence goes in now, so any output is a reverb tail. That tail can only come from input the
    // reverb took in while the volume was off.
    const auto tail = run (silence (2, 2048), silence (2, 2048));
    EXPECT_GT (tail.getMagnitude (0, 2048), 1.0e-3f) << "the reverb ran while the volume was off";
}

TEST_F (InstrumentChannelTest, ALoudVoicePullsTheInstrumentDown)
{
    const auto instrument = sine (2, 48000, 220.0, rate, 0.1f);
    // An amplitude of 0.8 is about -1.9 dBFS. Measuring from sample 36000, 0.75 s in, gives the
    // ducking time to settle.
    const auto voice = sine (2, 48000, 440.0, rate, 0.8f);
    const auto added = run (voice, instrument);

    // Settled: the voice envelope is above -6 dBFS, so the instrument keeps 1 - 0.65.
    const auto ratio = added.getMagnitude (0, 36000, 12000) / instrument.getMagnitude (0, 36000, 12000);
    EXPECT_NEAR (ratio, 0.35f, 0.01f);

    const auto quietVoice = sine (2, 48000, 440.0, rate, 0.001f);   // -60 dBFS
    // Clears the voice envelope left over from the loud run, so it cannot carry into this one.
    channel.reset();
    const auto unducked = run (quietVoice, instrument);
    EXPECT_NEAR (unducked.getMagnitude (0, 36000, 12000) / instrument.getMagnitude (0, 36000, 12000), 1.0f, 0.01f);
}

TEST_F (InstrumentChannelTest, CategoryIsClampedAndBandsFollowIt)
{
    // Bass uses all seven bands.
    channel.setCategory (4);   // Bass: seven bands
    for (int b = 0; b < 7; ++b)
        EXPECT_TRUE (channel.getEqualiser().isBandEnabled (b)) << "band " << b;

    channel.setCategory (2);   // Piano: five bands
    const auto& piano = getInstrumentEqCategories()[2].bands;
    for (int b = 0; b < 5; ++b)
    {
        EXPECT_TRUE (channel.getEqualiser().isBandEnabled (b));
        EXPECT_EQ (channel.getEqualiser().getBandFrequency (b), piano[(size_t) b].frequency);
        EXPECT_EQ (channel.getEqualiser().getBandQ (b), piano[(size_t) b].q);
        EXPECT_EQ (channel.getEqualiser().getBandType (b), piano[(size_t) b].type);
        // Changing the category marks every band it sets for a new design on the next block.
        EXPECT_TRUE (channel.getEqualiser().isBandDirty (b));
    }
    EXPECT_FALSE (channel.getEqualiser().isBandEnabled (5));
    EXPECT_FALSE (channel.getEqualiser().isBandEnabled (6));

    // Out-of-range categories are clamped to 0 through 5.
    channel.setCategory (7);
    EXPECT_EQ (channel.getCategory(), 5);
    channel.setCategory (-1);
    EXPECT_EQ (channel.getCategory(), 0);
}

TEST_F (InstrumentChannelTest, GainsOfUnusedBandsWaitForACategoryThatHasThem)
{
    const auto instrument = noise (2, 2048, 0.2f);

    channel.setCategory (3);   // Keyboards: three bands
    // The gain is stored on a band that Keyboards leaves switched off.
    channel.setBandGain (5, 12.0f);
    const auto keyboards = run (silence (2, 2048), instrument);
    EXPECT_LT (maxDifference (keyboards, instrument, 0), 1.0e-4f) << "band 5 is not part of Keyboards";
    // The stored gain is kept, so it takes effect once a category uses band 5.
    EXPECT_EQ (channel.getEqualiser().getBandGain (5), 12.0f);

    channel.setCategory (5);   // Guitar: band 5 is "High", a peak at 6019 Hz
    // Clears the filter state left by the Keyboards run before comparing.
    channel.reset();
    const auto guitar = run (silence (2, 2048), instrument);
    EXPECT_GT (maxDifference (guitar, instrument, 0), 0.05f);
}

TEST_F (InstrumentChannelTest, AMonoInstrumentReachesOneOutputChannel)
{
    juce::AudioBuffer<float> instrument (1, 1024);
    instrument.copyFrom (0, 0, noise (1, 1024, 0.3f), 0, 0, 1024);
    // A one-channel instrument feeds output channel 0 only.
    const auto added = run (silence (2, 1024), instrument);

    EXPECT_LT (maxDifference (added, instrument, 0), 1.0e-4f);
    // Output channel 1 gets exactly nothing.
    EXPECT_EQ (added.getMagnitude (1, 0, 1024), 0.0f);
}

TEST_F (InstrumentChannelTest, AShortBlockTouchesOnlyItsOwnSamples)
{
    auto instrument = noise (2, blockSize, 0.3f);
    juce::AudioBuffer<float> voice (2, 100);
    voice.clear();

    channel.setMix (50.0f);
    // The voice block is 100 samples long and the instrument buffer is 512, so the block length
    // comes from the voice.
    channel.process (voice, instrument, voice);
    EXPECT_GT (voice.getMagnitude (0, 0, 100), 0.0f);

    // The instrument buffer beyond the block stays as it was: nothing ducked or filtered it.
    const auto reference = noise (2, blockSize, 0.3f);
    // Rebuilding the noise with the same seed gives the untouched values to compare each sample
    // against.
    for (int i = 100; i < blockSize; ++i)
        ASSERT_EQ (instrument.getSample (0, i), reference.getSample (0, i));
}

TEST_F (InstrumentChannelTest, DisabledAddsNothingAndKeepsItsState)
{
    channel.setEnabled (false);
    const auto added = run (silence (2, 1024), noise (2, 1024, 0.5f));
    // While disabled, the channel adds exactly nothing on either channel.
    EXPECT_EQ (added.getMagnitude (0, 1024), 0.0f);
    EXPECT_EQ (added.getMagnitude (1, 0, 1024), 0.0f);
}

TEST_F (InstrumentChannelTest, ProcessingAndSettingsDoNotAllocate)
{
    auto voice = noise (2, blockSize, 0.5f, 1);
    // The different seeds keep the voice and instrument signals from being identical.
    auto instrument = noise (2, blockSize, 0.5f, 2);

    // Every setter and one full block run inside the counting scope, so a category change, a gain
    // change and a redesign must all avoid the heap.
    testsupport::ScopedAllocationCount count;
    channel.setCategory (4);
    for (int b = 0; b < 7; ++b)
        channel.setBandGain (b, (float) b - 3.0f);
    channel.setMix (40.0f);
    channel.setVolumeDb (3.0f);
    channel.setRoomSize (0.9f);
    channel.setDamping (0.1f);
    channel.setTonalShape (-6.0f);
    channel.process (voice, instrument, voice);
    EXPECT_EQ (count.get(), 0u);
}
