#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

/** The last stage of the output: a linked-stereo peak limiter that pulls peaks down to
    -0.3 dB with a smoothed gain (0.3 ms down, 100 ms back up), followed by a hard clip
    just below that ceiling for whatever gets past the gain during the attack.

    Taking a lopsided voice's peaks down more on one side than on the other would leave
    an offset: a slow servo on what the limiting changes subtracts it again, before the
    clip, so the output keeps the mean of its input and stays under the ceiling. A
    signal the limiter leaves alone passes bit for bit once the servo has come to rest.

    A sample that is not a finite number leaves as silence and restarts the limiter,
    so one bad sample never holds the output down. */
class OutputLimiter
{
public:
    static constexpr float ceilingDb = -0.3f;
    static constexpr float clipLevel = 0.96478188f;

    void prepare (double sampleRate);
    void reset() noexcept;

    /** Recomputes the two time coefficients from the prepared rate. */
    void setTimes() noexcept;

    void processSample (float& left, float& right) noexcept;

    /** Channels 0 and 1 as a linked pair; a mono block is limited as if both channels
        held it. Further channels pass untouched. */
    void process (juce::AudioBuffer<float>& block) noexcept;

    /** The largest magnitude that left channels 0 and 1 in the last process() call. */
    float getLastPeak() const noexcept    { return lastPeak; }

    float getEnvelopeDb() const noexcept  { return envelopeDb; }
    float getGainDb() const noexcept      { return gainDb; }

private:
    /** Restarts the envelope and the gain, keeping the offsets the servo has taken. */
    void restartGain() noexcept;
    /** Moves the envelope and the gain on by one sample of the given level in dB;
        returns the gain in dB. */
    float nextGain (float levelDb) noexcept;
    /** Limits a pair of channels (the same pointer twice for one channel). */
    void processPair (float* left, float* right, int numSamples) noexcept;

    double sampleRate = 44100.0;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float servoRate = 0.0f;    // how fast an offset follows the change
    float servoSmooth = 0.0f;  // the smoothing the change passes on its way there
    float envelopeDb = -100.0f;
    float gainDb = 0.0f;
    float lastPeak = 0.0f;

    /** One channel's servo: the change the limiting makes, smoothed twice so that what a
        voice has from 40 Hz up hardly reaches it, summed into the offset subtracted
        before the clip. */
    struct Servo
    {
        static constexpr float restLevel = 1.0e-9f;

        float smooth1 = 0.0f, smooth2 = 0.0f, offset = 0.0f;

        bool isAtRest() const noexcept   { return smooth1 == 0.0f && smooth2 == 0.0f && offset == 0.0f; }

        /** The output for an input already scaled by the gain; moves on by the change
            from the unscaled input. */
        float step (float input, float scaled, float rate, float smooth) noexcept
        {
            const auto output = std::min (clipLevel, std::max (-clipLevel, scaled - offset));
            smooth1 += smooth * ((output - input) - smooth1);
            smooth2 += smooth * (smooth1 - smooth2);
            offset += rate * smooth2;

            // Come to rest once nothing it holds could be heard (under -180 dBFS), so
            // the limiter's quick way through is open again soon after it let go.
            if (std::abs (offset) < restLevel && std::abs (smooth1) < restLevel && std::abs (smooth2) < restLevel)
                *this = {};

            return output;
        }
    };

    Servo servoLeft, servoRight;
};
