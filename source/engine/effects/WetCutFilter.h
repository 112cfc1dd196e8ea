#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"

#include <array>
#include <cmath>

/** A low cut and a high cut for a wet signal (a reverb or an echo): a second-order
    high-pass and low-pass per channel. The cuts are set as normalised 0..1 knob
    positions, mapped 20 Hz .. 20 kHz on a logarithmic scale, and a pair is only
    redesigned when its frequency really changes. */
class WetCutFilter
{
public:
    WetCutFilter() = default;

    /** Stores the rate, designs both pairs and clears their state. */
    void prepare (double sampleRate);

    /** Normalised 0..1 positions; 0 is 20 Hz, 1 is 20 kHz. */
    void setLowCut (float normalised);
    void setHighCut (float normalised);

    /** Clears the four filter states. */
    void reset();

    /** Channel 0 through the left pair, channel 1 through the right pair. A silent
        block once the filters have come to rest passes without any filtering. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The frequency of a normalised 0..1 position: 20 * 1000^x. */
    static float cutToHz (float normalised) noexcept;

    /** True when every filter has come to rest: a silent send then stays silent. */
    bool isAtRest() const noexcept;

    float getLowCutHz() const noexcept   { return lowCutHz; }
    float getHighCutHz() const noexcept  { return highCutHz; }

private:
    /** One second-order section in transposed direct form II that keeps its state
        in double precision. A cut as low as 20 Hz has its poles so close to 1 that in
        float the rounding of the state would rise far above the rounding of the
        signal, and with it any difference in the last bit of the input. */
    struct Section
    {
        void setCoefficients (const std::array<float, 6>& design) noexcept;
        void reset() noexcept               { state1 = state2 = 0.0; }
        bool isAtRest (double level) const noexcept
        {
            return std::abs (state1) <= level && std::abs (state2) <= level;
        }

        double processSample (double input) noexcept
        {
            const auto output = b0 * input + state1;
            state1 = b1 * input - a1 * output + state2;
            state2 = b2 * input - a2 * output;
            return output;
        }

        double b0 = 1.0, b1 = 0.0, b2 = 0.0, a1 = 0.0, a2 = 0.0;
        double state1 = 0.0, state2 = 0.0;
    };

    void designLowCut() noexcept;
    void designHighCut() noexcept;
    float limitBelowNyquist (float hz) const noexcept;
    /** True when the block is silent and every filter has come to rest. */
    bool restsOn (const juce::AudioBuffer<float>& buffer) const noexcept;

    double sampleRate = 44100.0;
    Section highPassLeft, highPassRight;
    Section lowPassLeft, lowPassRight;
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;

    JUCE_LEAK_DETECTOR (WetCutFilter)
};
