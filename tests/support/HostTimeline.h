#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace testsupport
{
    /** The host's timeline: where it stands and whether its transport rolls. */
    struct HostTimeline : juce::AudioPlayHead
    {
        juce::Optional<PositionInfo> getPosition() const override
        {
            PositionInfo info;
            info.setTimeInSamples (sample);
            info.setIsPlaying (rolling);
            return info;
        }

        juce::int64 sample = 0;
        bool rolling = false;
    };
} // namespace testsupport
