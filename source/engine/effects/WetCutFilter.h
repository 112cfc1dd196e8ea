#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "Ramp.h"

#include <cmath>
#include <limits>

/** A low cut and a high cut for a wet signal (a reverb or an echo): a second-order
    high-pass and low-pass per channel. The cuts are set as normalised 0..1 knob
    positions, mapped 20 Hz .. 20 kHz on a logarithmic scale.

    A new cut glides there on a logarithmic frequency scale over glideSeconds, the
    filters redesigned at every sample while it moves, so turning a cut never steps
    the wet signal. While a cut moves, the sections are state-variable filters, whose
    state stays meaningful while their frequency moves. At rest the same Butterworth
    responses run with fixed coefficients in direct form, both sides at once; the
    state is carried over between the two forms at every change of form, so the
    output goes on as if one filter had run throughout. While the filters hold nothing
    (after prepare(), reset() or a silent send that has died away) a new cut lands at
    once. */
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
        double output (double input, bool high) noexcept  { return high ? highPass (input) : lowPass (input); }

        static constexpr double damping = 1.4142135623730951;   // 1 / Q, Butterworth
        double a1 = 1.0, a2 = 0.0, a3 = 0.0;
        double state1 = 0.0, state2 = 0.0;
    };

    /** The last two inputs and outputs of one side's section at rest (direct form I). */
    struct History
    {
        double x1 = 0.0, x2 = 0.0, y1 = 0.0, y2 = 0.0;

        bool isAtRest (double level) const noexcept
        {
            return std::abs (x1) <= level && std::abs (x2) <= level && std::abs (y1) <= level && std::abs (y2) <= level;
        }
    };

    /** One cut: its two sections, the glide of its frequency (as log2 of Hz), and the
        same response in direct form for the time it rests:
        y = gain * (x + edge * x1 + x2) - feedback1 * y1 - feedback2 * y2. */
    struct Cut
    {
        explicit Cut (bool isHighPass) noexcept : highPass (isHighPass), edge (isHighPass ? -2.0 : 2.0) {}

        Section left, right;
        History restLeft, restRight;
        Ramp log2Hz;
        bool highPass;
        double edge;
        double gain = 1.0, feedback1 = 0.0, feedback2 = 0.0;

        void designAt (float hzLog2, double sampleRate) noexcept;
        bool isMoving() const noexcept   { return ! log2Hz.isSettled(); }

        /** The state of one side carried from the gliding form to the resting one and
            back; either way the output to come stays what it would have been. */
        History restingFrom (Section section) const noexcept;
        void glideFrom (const History& history, Section& section) const noexcept;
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
    /** Runs the gliding form until both cuts have landed; returns the samples it ran. */
    int processGliding (float* left, float* right, int numSamples) noexcept;
    /** The resting form; right may be null. */
    void processResting (float* left, float* right, int numSamples) noexcept;
    /** Carries the state of all four sections over to the other form. */
    void switchForm (bool toGliding) noexcept;

    double sampleRate = 44100.0;
    Cut lowCut { true }, highCut { false };   // the high-pass pair, the low-pass pair
    bool gliding = false;                     // which form holds the state
    float lowCutHz = 20.0f;
    float highCutHz = 20000.0f;
    CutPosition lowCutPosition, highCutPosition;

    JUCE_LEAK_DETECTOR (WetCutFilter)
};
