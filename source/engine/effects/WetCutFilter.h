#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <cmath>
#include <limits>

/** A low cut and a high cut for a wet signal (a reverb or an echo): a second-order
    high-pass and low-pass per channel. The cuts are set as normalised 0..1 knob
    positions, mapped 20 Hz .. 20 kHz on a logarithmic scale.

    A new cut glides there on a logarithmic frequency scale over glideSeconds, the
    filters redesigned at every sample while it moves, so turning a cut never steps
    the wet signal. The sections are state-variable filters, whose state stays
    meaningful while their frequency moves; at rest each is the same Butterworth
    response as a bilinear biquad. While the filters hold nothing (after prepare(),
    reset() or a silent send that has died away) a new cut lands at once. */
class WetCutFilter
{
public:
    static constexpr double glideSeconds = 0.1;

    WetCutFilter() = default;

    /** Stores the rate, designs both pairs at their cuts and clears their state. */
    void prepare (double sampleRate);

    /** Normalised 0..1 positions; 0 is 20 Hz, 1 is 20 kHz. */
    void setLowCut (float normalised);
    void setHighCut (float normalised);

    /** Clears the four filter states; a cut still on its way lands. */
    void reset();

    /** Channel 0 through the left pair, channel 1 through the right pair. A silent
        block once the filters have come to rest passes without any filtering. */
    void process (juce::AudioBuffer<float>& buffer);

    /** The frequency of a normalised 0..1 position: 20 * 1000^x. */
    static float cutToHz (float normalised) noexcept;

    /** True when every filter has come to rest: a silent send then stays silent. */
    bool isAtRest() const noexcept;

    /** The cuts the filters are set to (where a glide is heading). */
    float getLowCutHz() const noexcept   { return lowCutHz; }
    float getHighCutHz() const noexcept  { return highCutHz; }

private:
    /** A second-order state-variable filter in the trapezoidal form, its state in double
        precision: a cut as low as 20 Hz keeps its rounding far below the signal's. */
    struct Section
    {
        void design (double g) noexcept
        {
            a1 = 1.0 / (1.0 + g * (g + damping));
            a2 = g * a1;
            a3 = g * a2;
        }

        void reset() noexcept               { state1 = state2 = 0.0; }
        bool isAtRest (double level) const noexcept
        {
            return std::abs (state1) <= level && std::abs (state2) <= level;
        }

        /** One sample; gives the low-pass and the high-pass output. */
        void processSample (double input, double& low, double& high) noexcept
        {
            const auto v3 = input - state2;
            const auto v1 = a1 * state1 + a2 * v3;
            const auto v2 = state2 + a2 * state1 + a3 * v3;
            state1 = 2.0 * v1 - state1;
            state2 = 2.0 * v2 - state2;
            low = v2;
            high = input - damping * v1 - v2;
        }

        double highPass (double input) noexcept   { double low, high; processSample (input, low, high); return high; }
        double lowPass (double input) noexcept    { double low, high; processSample (input, low, high); return low; }

        static constexpr double damping = 1.4142135623730951;   // 1 / Q, Butterworth
        double a1 = 1.0, a2 = 0.0, a3 = 0.0;
        double state1 = 0.0, state2 = 0.0;
    };

    /** One cut: its two sections and the glide of its frequency (as log2 of Hz). */
    struct Cut
    {
        Section left, right;
        juce::SmoothedValue<float> log2Hz;

        void designAt (float hzLog2, double sampleRate) noexcept;
        bool isMoving() const noexcept   { return log2Hz.isSmoothing(); }
    };

    /** The last position a cut was set to and its frequency: a cut set every block to
        where it stands takes no power. */
    struct CutPosition
    {
        float toHz (float normalised) noexcept
        {
            if (! (normalised == lastNormalised))
            {
                lastNormalised = normalised;
                lastHz = cutToHz (normalised);
            }

            return lastHz;
        }

        // Not a number at first, which equals no position, so the first one is worked out.
        float lastNormalised = std::numeric_limits<float>::quiet_NaN(), lastHz = 0.0f;
    };

    void setCut (Cut& cut, float& storedHz, float hz) noexcept;
    /** True when the block is silent and every filter has come to rest. */
    bool restsOn (const juce::AudioBuffer<float>& buffer) const noexcept;
    void processGliding (juce::AudioBuffer<float>& buffer) noexcept;

    double sampleRate = 44100.0;
    Cut lowCut, highCut;   // the high-pass pair, the low-pass pair
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    CutPosition lowCutPosition, highCutPosition;

    JUCE_LEAK_DETECTOR (WetCutFilter)
};
