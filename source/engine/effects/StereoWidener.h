#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "TimelinePhase.h"
#include "WetShare.h"

#include <vector>

/** Widens a voice by blending into the right channel a copy of itself delayed by
    7 ms, swinging 3 ms either way at 0.3 Hz. The left channel is never touched.

    The line is sized in prepare(); processing allocates nothing. */
class StereoWidener
{
public:
    StereoWidener() = default;

    /** Stores the rate, sizes the line to 12 ms plus a little and clears it. */
    void prepare (double sampleRate);

    /** Clears the line; write position and modulation position start again at 0. */
    void reset() noexcept;

    /** Switching fades the copy in or out over 20 ms. Switched on again after it has
        faded out, the widener starts from a clear line, so nothing from before the
        pause is heard. */
    void setEnabled (bool shouldBeEnabled) noexcept   { enabled = shouldBeEnabled; }
    /** Amount in percent (clamped to 0..100), reached in 20 ms; at 100 the right
        channel is half dry, half delayed. */
    void setAmount (float percent) noexcept;

    /** Moves the modulation to where it stands at a sample of the host's timeline:
        the next sample's position. The swing is a function of the position alone. */
    void startModulationAt (juce::int64 timelineSample) noexcept;

    /** Channel 1 in place; nothing when disabled or with fewer than two channels. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isEnabled() const noexcept      { return enabled; }
    float getAmount() const noexcept     { return amount; }
    int getLineLength() const noexcept   { return (int) line.size(); }

private:
    /** Clears the line and puts the write position back to 0; the swing goes on. */
    void clearLine() noexcept;

    double sampleRate = 44100.0;
    bool enabled = false;
    float amount = 0.0f;
    WetShare share;   // the amount while enabled, 0 while not
    std::vector<float> line;
    int writePosition = 0;
    TimelinePhase phase;

    JUCE_LEAK_DETECTOR (StereoWidener)
};
