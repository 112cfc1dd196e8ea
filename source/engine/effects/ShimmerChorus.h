#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "TimelinePhase.h"
#include "WetShare.h"

#include <vector>

/** A two-line chorus: each side reads its own line 12 ms back, swinging 5 ms either
    way at 0.6 Hz, the right side a quarter cycle ahead of the left.

    Lines are sized in prepare(); processing allocates nothing. */
class ShimmerChorus
{
public:
    ShimmerChorus() = default;

    /** Stores the rate, sizes both lines to 19 ms plus a little and clears them. */
    void prepare (double sampleRate);

    /** Clears both lines; positions to 0, modulation to position 0 (left phase 0,
        right phase a quarter cycle). */
    void reset() noexcept;

    /** Moves the modulation to where it stands at a sample of the host's timeline:
        the next sample's position. The sweep is a function of the position alone. */
    void startModulationAt (juce::int64 timelineSample) noexcept;

    /** Wet share in percent (clamped to 0..100), reached in 20 ms. Faded out to 0,
        the chorus sits out; it starts again from clear lines. */
    void setAmount (float percent) noexcept;

    /** Channels 0 and 1 in place; a mono block feeds both lines but only the left is heard. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getAmount() const noexcept     { return amount; }
    int getLineLength() const noexcept   { return (int) leftLine.size(); }

private:
    /** Clears both lines and puts the write positions back to 0; the modulation goes on. */
    void clearLines() noexcept;

    double sampleRate = 44100.0;
    float amount = 0.0f;
    WetShare share;
    std::vector<float> leftLine, rightLine;
    int leftWritePosition = 0, rightWritePosition = 0;
    TimelinePhase leftPhase, rightPhase;

    JUCE_LEAK_DETECTOR (ShimmerChorus)
};
