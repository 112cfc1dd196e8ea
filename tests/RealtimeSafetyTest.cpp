#include <gtest/gtest.h>

#include "engine/PluginProcessor.h"
#include "support/AllocationCounter.h"
#include "support/StandaloneProcessor.h"

#include <cstdlib>
#include <memory>
#include <ostream>
#include <thread>
#include <vector>

// The processing call runs on the audio thread, where taking memory from the heap can
// stall long enough to drop out. Once prepared, it must never allocate: not with
// defaults, not while every parameter moves, not when switches and choices flip.

namespace
{
    // Keeps the compiler from eliding an allocation whose result is never used.
    void* volatile escaped = nullptr;
}

TEST (AllocationCounter, CountsNewAndMallocOnThisThreadOnly)
{
    testsupport::ScopedAllocationCount count;
    EXPECT_EQ (count.get(), 0u);

    auto* number = new int (3);
    escaped = number;
    delete number;
    EXPECT_EQ (count.get(), 1u);

    std::vector<float> grown;
    grown.reserve (1000);
    EXPECT_EQ (count.get(), 2u);

    if (testsupport::countsMallocCalls())
    {
        escaped = std::malloc (64);
        std::free (escaped);
        EXPECT_EQ (count.get(), 3u);

        juce::HeapBlock<float> block (256); // JUCE's containers allocate through malloc
        escaped = block.get();
        EXPECT_EQ (count.get(), 4u);
    }

    const auto before = count.get();
    std::thread other ([]
    {
        for (int i = 0; i < 10; ++i)
        {
            auto* value = new int (i);
            escaped = value;
            delete value;
        }
    });
    other.join();
    // Starting a thread may allocate here; what the other thread allocates is not counted.
    EXPECT_LT (count.get() - before, 10u);
}

namespace
{
    struct RealtimeCase
    {
        const char* name;
        juce::AudioProcessor::WrapperType wrapper;
        int qualityMode;
        int blockSize;
    };

    std::ostream& operator<< (std::ostream& stream, const RealtimeCase& c)
    {
        return stream << c.name << ", " << c.blockSize << "-sample blocks";
    }

    class RealtimeSafety : public ::testing::TestWithParam<RealtimeCase>
    {
    protected:
        void SetUp() override
        {
            processor = testsupport::makeProcessorFor (GetParam().wrapper);

            // Studio Mode is a saved setting; it is chosen before processing starts.
            processor->setQualityMode (GetParam().qualityMode);
        }

        /** Random normalised values for every parameter, as a host's automation or a
            hurried user would send them, including flips of switches and choices. */
        void moveEveryParameter()
        {
            for (auto* parameter : processor->getParameters())
                parameter->setValueNotifyingHost (random.nextFloat());

            // Voice mute would hide most of the chain; keep it mostly off.
            if (random.nextInt (8) != 0)
                if (auto* mute = processor->apvts.getParameter ("global_voice_mute"))
                    mute->setValueNotifyingHost (0.0f);
        }

        void fillWithNoise (juce::AudioBuffer<float>& buffer, float amplitude)
        {
            for (int ch = 0; ch < buffer.getNumChannels(); ++ch)
                for (int i = 0; i < buffer.getNumSamples(); ++i)
                    buffer.setSample (ch, i, (random.nextFloat() * 2.0f - 1.0f) * amplitude);
        }

        std::unique_ptr<ZorvikAudioProcessor> processor;
        juce::Random random { 1234 };
    };
} // namespace

TEST_P (RealtimeSafety, ProcessingNeverAllocatesOncePrepared)
{
    const auto blockSize = GetParam().blockSize;
    processor->prepareToPlay (48000.0, blockSize);

    juce::AudioBuffer<float> buffer (2, blockSize);
    juce::MidiBuffer midi;
    midi.ensureSize (1024);

    // Warm-up: every code path has run once and every lazily built table exists.
    for (int block = 0; block < 200; ++block)
    {
        moveEveryParameter();
        fillWithNoise (buffer, 0.8f);
        processor->processBlock (buffer, midi);
    }

    for (int block = 0; block < 1500; ++block)
    {
        moveEveryParameter();
        fillWithNoise (buffer, block % 50 < 5 ? 0.0f : 0.8f); // some silence for the gates and tails

        // A few MIDI controllers and notes arrive with the block.
        midi.clear();
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 1 + block % 16, block % 128), 0);
        midi.addEvent (juce::MidiMessage::noteOn (1, 60, (juce::uint8) 100), blockSize / 2);

        // Sometimes the host hands over fewer samples than it announced.
        const auto length = block % 7 == 0 ? 1 + random.nextInt (blockSize) : blockSize;
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), 2, 0, length);

        testsupport::ScopedAllocationCount allocations;
        processor->processBlock (slice, midi);
        ASSERT_EQ (allocations.get(), 0u) << "block " << block;
    }
}

INSTANTIATE_TEST_SUITE_P (
    Chain, RealtimeSafety,
    ::testing::Values (RealtimeCase { "PluginLive", juce::AudioProcessor::wrapperType_VST3, 0, 128 },
                       RealtimeCase { "PluginStudio", juce::AudioProcessor::wrapperType_VST3, 1, 512 },
                       RealtimeCase { "StandaloneLive", juce::AudioProcessor::wrapperType_Standalone, 0, 256 },
                       RealtimeCase { "StandaloneStudio", juce::AudioProcessor::wrapperType_Standalone, 1, 64 }),
    [] (const ::testing::TestParamInfo<RealtimeCase>& caseInfo) { return std::string (caseInfo.param.name); });
