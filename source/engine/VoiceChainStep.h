#pragma once

#include <juce_core/juce_core.h>

#include <type_traits>

/** What the processor asks of one step of the voice chain's road. Every step processes
    a block with the block's context; a step answers the other questions only where it
    has something to say (a step with no getLatencySamples() adds none, one with no
    samplesUntilHeldChange() holds no change back), so a module added to the road is
    one line of it, and every question walks the same list. */
namespace VoiceChainStep
{
    namespace detail
    {
        template <typename Step, typename = void> struct Prepares : std::false_type {};
        template <typename Step>
        struct Prepares<Step, std::void_t<decltype (std::declval<Step&>().prepare (0.0, 0, 0))>> : std::true_type {};

        template <typename Step, typename = void> struct Resets : std::false_type {};
        template <typename Step>
        struct Resets<Step, std::void_t<decltype (std::declval<Step&>().reset())>> : std::true_type {};

        template <typename Step, typename = void> struct Releases : std::false_type {};
        template <typename Step>
        struct Releases<Step, std::void_t<decltype (std::declval<Step&>().release())>> : std::true_type {};

        template <typename Step, typename = void> struct Delays : std::false_type {};
        template <typename Step>
        struct Delays<Step, std::void_t<decltype (std::declval<const Step&>().getLatencySamples())>> : std::true_type {};

        template <typename Step, typename = void> struct DelaysAtMost : std::false_type {};
        template <typename Step>
        struct DelaysAtMost<Step, std::void_t<decltype (Step::maximumLatencySamples)>> : std::true_type {};

        template <typename Step, typename = void> struct HoldsChanges : std::false_type {};
        template <typename Step>
        struct HoldsChanges<Step, std::void_t<decltype (std::declval<const Step&>().samplesUntilHeldChange())>> : std::true_type {};

        template <typename Step, typename = void> struct FollowsTimeline : std::false_type {};
        template <typename Step>
        struct FollowsTimeline<Step, std::void_t<decltype (std::declval<Step&>().startAt (juce::int64()))>> : std::true_type {};
    } // namespace detail

    template <typename Step>
    void prepare (Step& step, double sampleRate, int maximumBlockSize, int numChannels)
    {
        if constexpr (detail::Prepares<Step>::value)
            step.prepare (sampleRate, maximumBlockSize, numChannels);
    }

    template <typename Step>
    void reset (Step& step) noexcept
    {
        if constexpr (detail::Resets<Step>::value)
            step.reset();
    }

    /** Gives back what a step keeps only while the processor plays. */
    template <typename Step>
    void release (Step& step)
    {
        if constexpr (detail::Releases<Step>::value)
            step.release();
    }

    /** How late the step makes the voice now. */
    template <typename Step>
    int latencySamples (const Step& step) noexcept
    {
        if constexpr (detail::Delays<Step>::value)
            return step.getLatencySamples();
        else
            return 0;
    }

    /** How late the step can ever make the voice, whatever its settings. */
    template <typename Step>
    int maximumLatencySamples (const Step& step) noexcept
    {
        if constexpr (detail::DelaysAtMost<Step>::value)
            return Step::maximumLatencySamples;
        else
            return latencySamples (step);
    }

    /** Samples until a change the step holds back while a crossfade runs may be taken
        (1 when a change read now would start a crossfade), 0 when it holds none. */
    template <typename Step>
    int samplesUntilHeldChange (const Step& step) noexcept
    {
        if constexpr (detail::HoldsChanges<Step>::value)
            return step.samplesUntilHeldChange();
        else
            return 0;
    }

    /** Puts the step's modulation where a sample of the host's timeline has it. */
    template <typename Step>
    void startAt (Step& step, juce::int64 timelineSample) noexcept
    {
        if constexpr (detail::FollowsTimeline<Step>::value)
            step.startAt (timelineSample);
    }
} // namespace VoiceChainStep
