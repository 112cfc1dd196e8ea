#pragma once

#include <juce_dsp/juce_dsp.h>

#include "Biquad.h"
#include "Ramp.h"

#include <array>

/** The Control module's de-esser. A band-pass detector on the channel average finds
    sibilance around the frequency; a peak filter at the same frequency then cuts that
    band by a depth that follows the detected level. In listen mode the unit plays only
    the detected band, so the frequency can be tuned by ear.

    The cut depth is worked out every 32 samples, counted from prepare() and not from
    the blocks, from the highest detected peak of the last 5.3 ms; so the cut is the
    same however the caller slices the audio. Switching listen on or off crossfades
    over 10 ms, and a path that has sat idle starts again from clean filters. */
class DeEsser
{
public:
    static constexpr float minFrequency = 2000.0f;
    static constexpr float maxFrequency = 12000.0f;

    void prepare (double sampleRate);
    void reset() noexcept;

    /** 0-100: the detection threshold goes from -12 dB down to -30 dB and the largest
        cut from 0 dB to 14 dB. */
    void setAmount (float amount) noexcept;
    /** Centre of the detected and cut band, clamped to 2-12 kHz. The filters are
        redesigned only when the value really changes: a unit that has not run since
        prepare() or reset() takes it at once, a running one glides there over
        frequencyGlideSeconds on a logarithmic scale, its filters redesigned every
        sample on the way. */
    void setFrequency (float hz) noexcept;
    void setListen (bool shouldListen) noexcept;

    /** The block in place: every channel feeds the detector, the first two are cut. */
    void process (juce::AudioBuffer<float>& block) noexcept;

    float getFrequency() const noexcept       { return frequency; }
    float getReductionDb() const noexcept     { return reductionDb; }

    static constexpr double frequencyGlideSeconds = 0.05;

    /** Samples between two updates of the cut depth. */
    static constexpr int updateInterval = 32;

    /** How many times the detector has been designed; tells a redesign from none. */
    int getDetectorDesignCount() const noexcept { return detectorDesigns; }

private:
    /** Redesigns the detector, listen and cut filters for designHz. */
    void designFilters() noexcept;
    void updateDetectorFilter() noexcept;
    void updateListenFilter() noexcept;
    void updatePeakTerms() noexcept;
    void updateCutFilter (float reduction) noexcept;
    /** The end of one update interval: the window's peak sets the target, the cut
        depth moves towards it and the cut filters follow. */
    void finishInterval() noexcept;
    /** Detection and cut over the samples [start, start + n) of the first channels. */
    void processCut (juce::AudioBuffer<float>& block, int start, int n) noexcept;
    /** The listened band of channel ch over [start, start + n), into out. */
    void processListen (const juce::AudioBuffer<float>& block, int ch, int start, int n, float* out) noexcept;

    /** The design frequency, kept safely below the Nyquist frequency of the rate. */
    float designFrequency() const noexcept;

    /** A second-order section in direct form I, for the detector and the cuts. In this
        form the step from one output to the next is one multiplication and one
        subtraction, so these recursions, the longest chains of the unit, run faster
        than in the transposed form; and a redesign between blocks meets no state
        worked out for the old coefficients. */
    struct Section
    {
        float b0 = 1.0f, b1 = 0.0f, b2 = 0.0f, a1 = 0.0f, a2 = 0.0f;
        float x1 = 0.0f, x2 = 0.0f, y1 = 0.0f, y2 = 0.0f;

        /** Takes a design as the ArrayCoefficients makers return it; the state is kept. */
        void setCoefficients (const std::array<float, 6>& design) noexcept;
        void reset() noexcept   { x1 = x2 = y1 = y2 = 0.0f; }

        float processSample (float x) noexcept
        {
            const auto y = (b0 * x + b1 * x1 + b2 * x2 - a2 * y2) - a1 * y1;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            return y;
        }
    };

    double sampleRate = 44100.0;
    float amount = 0.0f;
    float frequency = 5200.0f;
    float designHz = 5200.0f;    // where the filters stand, the frequency once arrived
    Ramp frequencyGlide;         // the natural log of designHz, while it moves
    bool heard = false;          // has run since prepare() or reset()
    bool listen = false;

    Section detector;
    Section cutLeft, cutRight;
    Biquad listenLeft, listenRight;

    // The parts of the peak-filter design that depend on the frequency only.
    float peakAlpha = 0.0f, peakCosineTerm = 0.0f;

    // The detected peaks of the last intervals, as a ring, and the running interval.
    static constexpr int maxWindowIntervals = 64;
    std::array<float, maxWindowIntervals> intervalPeaks {};
    int windowIntervals = 8;
    int nextPeakSlot = 0;
    int intervalPosition = 0;
    float intervalPeak = 0.0f;
    float intervalCoefficient = 0.0f;

    float reductionDb = 0.0f;
    float cutFilterReductionDb = -1.0f;
    int detectorDesigns = 0;

    // 0 cutting, 1 listening. A path that has not run since the fade settled away from
    // it is cleared before it runs again.
    Ramp listenFade;
    bool cutPathIdle = false;
    bool listenPathIdle = true;

    // The listened band of both channels while the two paths are crossfaded, and the
    // fade's share per sample, one interval long.
    std::array<std::array<float, updateInterval>, 2> listenScratch {};
    std::array<float, updateInterval> shareScratch {};
};
