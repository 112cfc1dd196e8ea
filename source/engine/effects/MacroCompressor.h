#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include "DcBlocker.h"
#include "Ramp.h"

#include <array>

/** The Control module's one-knob compressor. A single macro amount (0-100) sets
    threshold, ratio, knee and makeup together; seven curves give it different
    characters through three level followers of their own speeds, and a "Color"
    stage (0-100) adds curve-specific saturation after the gain. Both amounts glide
    to new settings over 20 ms. A new curve takes over its followers and knee at once
    (the reduction's own smoothing carries it over); its makeup and its Color stage
    crossfade from the old curve's over 20 ms, so the output never steps. Until its
    first sample after prepare() or reset(), a new curve lands at once. One stereo
    pair per call, linked gain.

    The Color stage bends the lopsided waveform of a voice into an offset that swells
    with its syllables, so its output passes a DC blocker, which leaves what a voice has
    from 40 Hz up within 0.07 dB. The blocker comes in with the Color amount, fully from
    a few percent on, so turning Color on or off never steps. */
class MacroCompressor
{
public:
    static constexpr int numCurves = 7;

    /** One curve: how the three followers are weighted and timed, how the macro's
        settings are scaled and how hard the reduction is capped. */
    struct Curve
    {
        float w1, w2, p3;            // weights of followers 1 and 2, scale of follower 3
        float attack1Ms, release1Ms;
        float attack2Ms, release2Ms;
        float attack3Ms, release3Ms;
        float ratioScale, kneeScale, thresholdScale;
        float maxReductionDb;
        float peakWeight;            // weight of follower 3's excess over the blend
    };

    /** The saturation of one curve's Color stage. */
    struct ColorShape
    {
        float driveA, driveB;        // their product sets the drive
        float squareWeight;          // sign-preserving square pre-shaping
        float rationalBlend;         // blend from tanh towards the rational clipper
        float trim;                  // output trim in units of 5 %
    };

    static const std::array<Curve, numCurves>& getCurves() noexcept;
    static const std::array<ColorShape, numCurves>& getColorShapes() noexcept;

    //==============================================================================
    void prepare (double sampleRate);
    void reset() noexcept;

    /** Selects a curve (clamped to 0-6) and recomputes its follower times. */
    void setCurve (int curveIndex) noexcept;
    /** Compressor amount 0-100; glides there over 20 ms (lands at once before prepare()). */
    void setMacro (float amount) noexcept;
    /** Color amount 0-100; glides there over 20 ms. */
    void setColor (float amount) noexcept;

    void processSample (float& left, float& right) noexcept;
    /** A run of stereo pairs, exactly as processSample() on each pair in turn would. */
    void process (float* left, float* right, int numSamples) noexcept;

    //==============================================================================
    int getCurve() const noexcept                 { return curve; }
    float getThresholdDb() const noexcept         { return thresholdDb; }
    float getRatio() const noexcept               { return ratio; }
    float getKneeDb() const noexcept              { return kneeDb; }
    float getMakeupGain() const noexcept          { return makeupGain; }
    float getGainReductionDb() const noexcept     { return gainReductionDb; }
    float getCurrentMacro() const noexcept        { return macro.getCurrent(); }
    float getCurrentColor() const noexcept        { return color.getCurrent(); }

    /** The static curve of the soft knee: reduction in dB (0 or more) for an envelope level. */
    float computeGainReduction (float envelopeDb) const noexcept;

    /** The Color stage's shaping of one sample at a drive of 0-1, with the current curve. */
    float saturate (float sample, float drive) const noexcept;

private:
    struct Follower
    {
        double sampleRate = 44100.0;
        float attackCoefficient = 0.0f;
        float releaseCoefficient = 0.0f;
        float envelopeDb = -100.0f;

        void setTimes (float attackMs, float releaseMs) noexcept;
        float process (float levelDb) noexcept;
    };

    void updateCurveTimes() noexcept;
    void updateMacroSettings (float macroValue) noexcept;

    /** Moves the macro, the followers and the reduction on by one sample of the given
        level in dB; returns the gain in dB, makeup included. */
    float nextGainDb (float levelDb) noexcept;
    /** nextGainDb() over a run of levels, in place, while the macro rests. */
    void steadyGainsDb (float* levels, int numSamples) noexcept;
    /** Moves the Color amount on by one sample and follows it with the drive. */
    void nextColor() noexcept;
    /** The Color stage's offset taken out of one pair, as far as the drive asks. */
    void removeColorOffset (float& left, float& right) noexcept;
    /** The same over a run of pairs while the drive holds still. */
    void removeColorOffset (float* left, float* right, int numSamples) noexcept;
    /** How much of the offset is taken out at the current drive: all of it from a few
        percent of Color on, less towards none as the drive fades to nothing. */
    float colorOffsetShare() const noexcept;

    /** One pair while the curve crossfades: the gain with the makeup moving from the old
        curve's to the new one's, and the two curves' Color stages blended. */
    void processCurveFadeSample (float& left, float& right, float levelDb) noexcept;
    /** The makeup in dB of a curve at a macro amount. */
    static float makeupDbFor (int curveIndex, float macroValue) noexcept;

    /** The soft knee's reduction for an envelope level, with the settings given. */
    static float kneeReduction (float envelopeDb, float threshold, float knee, float factor, float lineSlope) noexcept;

    /** The shaping with the drive's factor d and 1 / tanh (d) already worked out. */
    static float shape (float x, float drive, const ColorShape& row, float d, float inverseTanhOfD) noexcept;
    /** shape() over a run of samples in place, several at a time. */
    static void shapeRun (float* samples, int numSamples, float drive, const ColorShape& row,
                          float d, float inverseTanhOfD) noexcept;

    double sampleRate = 44100.0;
    int curve = 0;
    int fadingFromCurve = 0;          // the curve the makeup and Color fade from
    float fadingFromMakeupDb = 0.0f;
    Ramp curveFade;                   // the new curve's share
    bool started = false;             // processed a sample since prepare() or reset()
    bool prepared = false;
    std::array<Follower, 3> followers;
    Ramp macro { 0.0f };
    Ramp color { 100.0f };
    float thresholdDb = 0.0f;
    float ratio = 1.0f;
    float kneeDb = 12.0f;
    float slope = 0.0f;          // 1 - 1 / ratio
    float kneeFactor = 0.0f;     // slope / (2 knee)
    float weight1 = 0.0f, weight2 = 0.0f;   // the curve's follower weights, summing to 1
    float makeupDb = 0.0f;
    float makeupGain = 1.0f;
    float reductionAttackCoefficient = 0.0f;
    float reductionReleaseCoefficient = 0.0f;
    float gainReductionDb = 0.0f;

    // The macro's settings are recomputed only when the macro moved, and the Color
    // stage's drive only when the Color amount or the curve did.
    float settingsMacro = -1.0f;
    float colorAmount = -1.0f;
    float colorDrive = 0.0f;
    int colorCurve = -1;
    float colorDriveFactor = 1.0f;
    float colorInverseTanhOfDriveFactor = 1.0f;
    DcBlocker colorOffset;       // after the Color stage
};
