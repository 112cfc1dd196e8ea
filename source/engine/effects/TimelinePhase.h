#pragma once

#include <juce_core/juce_core.h>

#include <cmath>

/** Where a modulator that moves on by `increment` radians per sample stands at a sample
    of the host's timeline, had it run from the timeline's start (where it stood at
    `offset`): 0 .. 2 pi. A render starts its modulators here, so the same stretch of a
    session always sounds the same, however long the host idled before. */
inline double timelinePhase (juce::int64 timelineSample, double increment, double offset = 0.0) noexcept
{
    constexpr auto twoPi = juce::MathConstants<double>::twoPi;
    const auto phase = std::fmod ((double) timelineSample * increment + offset, twoPi);
    return phase < 0.0 ? phase + twoPi : phase;
}
