#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "DelayTimeFade.h"
#include "Ramp.h"

#include <vector>

/** The Atmosphere echo: two delay lines of 2.5 seconds with a fixed feedback of 0.4
    through a gentle 3.8 kHz low-pass, as a centred mono echo or as a ping-pong echo
    that bounces between the sides. The first echo is the unfiltered input; each
    repeat is darker than the one before.

    A new delay time crossfades from the old read position to the new one over
    fadeSeconds, the feedback following the crossfaded echo, so a tempo change never
    jumps in the echo; a time asked for while a crossfade runs waits for it to end.
    Switching between mono and ping-pong crossfades what the lines are fed. While the
    lines hold nothing audible, both land at once. */
class TempoDelay
{
public:
    TempoDelay() = default;

    /** Allocates and clears both lines for the rate; the delay time is kept (but
        shortened if the new lines are too short for it). */
    void prepare (double sampleRate);

    /** Delay in milliseconds, turned into whole samples at the prepared rate. */
    void setDelayMs (float milliseconds);
    /** Delay in samples: at least 1, at most the line length minus 2. */
    void setDelaySamples (float samples);
    /** False: mono echo; true: ping-pong. */
    void setStereo (bool shouldBeStereo) noexcept;

    /** Clears both lines and the feedback filters. */
    void reset();

    /** Replaces the send by its delayed signal. Does nothing before prepare().
        Once everything the lines hold has died away below about -160 dBFS, a silent
        send is left as it is: the echo rests until sound comes in again. */
    void process (juce::AudioBuffer<float>& send);

    /** The delay in samples for a note value (in beats) at a tempo, rounded and
        clamped like setDelaySamples would. */
    int delaySamplesFor (float bpm, float beats) const noexcept;

    int getDelaySamples() const noexcept    { return time.getWanted(); }
    int getLineLength() const noexcept      { return (int) leftLine.size(); }
    int getMaxDelaySamples() const noexcept { return juce::jmax (getLineLength() - 2, 1); }
    bool isStereo() const noexcept          { return stereo; }
    /** True while the lines hold nothing audible, so a silent send costs nothing. */
    bool isResting() const noexcept         { return quietWrites >= getLineLength(); }

    /** What process() does with a silent send while resting, without a buffer: the
        positions move on as if it had run. Does nothing unless resting. */
    void passSilence (int numSamples) noexcept;

    static constexpr float feedback = 0.4f;
    static constexpr float maxDelaySeconds = 2.5f;
    static constexpr double fadeSeconds = 0.02;

private:
    /** True while a time or a mode is still on its way; process() then runs sample by sample. */
    bool isMoving() const noexcept;
    /** Everything on its way lands at once (the lines hold nothing to hear). */
    void settle() noexcept;
    void processMoving (float* channel0, float* channel1, int numSamples) noexcept;

    /** The feedback low-pass of both sides, run two samples a step on one grid from
        prepare on: s[n+1] = k^2 s[n-1] + k c t[n] + c t[n+1] (k = 1 - c), whose chain
        from step to step is one product and one sum for two samples; s[n] branches
        off it. The grid never depends on where a block or a piece begins. */
    struct LowPass
    {
        float coefficient = 0.0f, keep = 1.0f, keepSquared = 1.0f, keepTimesCoefficient = 0.0f;
        float left = 0.0f, right = 0.0f;            // the state after the last whole step
        float openLeft = 0.0f, openRight = 0.0f;    // the first tap of a step under way
        bool open = false;                          // a step has taken its first sample

        void prepare (float newCoefficient) noexcept;
        void reset() noexcept                       { left = right = openLeft = openRight = 0.0f; open = false; }
        /** One sample of both sides. */
        void step (float tapLeft, float tapRight, float& darkLeft, float& darkRight) noexcept;
        /** A run of samples of both sides. */
        void run (const float* tapsLeft, const float* tapsRight, float* darkLeft, float* darkRight, int numSamples) noexcept;
    };

    std::vector<float> leftLine, rightLine;
    int leftWritePosition = 0;
    int rightWritePosition = 0;
    DelayTimeFade time { 1 };      // the time the echo is heard at, and the one asked for
    Ramp stereoFade;               // the share of the ping-pong feed
    double sampleRate = 44100.0;
    bool stereo = false;
    LowPass lowPass;

    /** How many samples in a row both lines were written nothing above the rest level;
        a whole line length of them means the lines hold nothing audible. */
    int quietWrites = 0;

    JUCE_LEAK_DETECTOR (TempoDelay)
};
