#pragma once

#include <juce_dsp/juce_dsp.h>

#include "DcBlocker.h"
#include "Ramp.h"
#include "StereoBiquad.h"
#include "TripleBuffer.h"

#include <array>

/** The Character module's tone shaper: a low cut, a high cut and three peak bands per
    channel, minimum phase. One of eight curves places the bands, sets their widths and
    scales their gains; two curves add a soft tanh drive after the filters. A drive bends
    the lopsided waveform of a voice into an offset that swells with its syllables, so a
    driven curve's output passes a DC blocker, which leaves what a voice has from 40 Hz
    up within 0.07 dB, however hard the drive.

    A gain or cut that moves while the equaliser plays glides there over rampSeconds
    (the high cut over highCutRampSeconds), its filter redesigned for every sample on
    the way; a new curve fades in
    over curveFadeSeconds while the previous one fades out. Until the filters have played
    anything after prepare() or reset(), every change lands at once. Once nothing moves,
    the sections keep their designs and run in one pass over the block.

    The setters and process() belong to the audio thread. Each change is also published
    as a Design, so the linear-phase equaliser can rebuild the same response on the
    message thread without touching the filters the audio thread is changing. */
class CharacterEq
{
public:
    /** Where a curve puts the three bands, how wide they are, how much of each band's
        gain it uses, and its drive (0 for none). */
    struct CurveSettings
    {
        float lowHz, midHz, highHz;
        float lowQ, midQ, highQ;
        float drive;
        float lowScale, midScale, highScale;
    };

    /** Everything the equaliser's response follows from. */
    struct Design
    {
        double sampleRate = 44100.0;
        int curve = 0;
        float lowGainDb = 0.0f, midGainDb = 0.0f, highGainDb = 0.0f;
        float lowCutHz = 20.0f, highCutHz = 20000.0f;
    };

    static constexpr int numCurves = 8;
    static constexpr float maxBandGainDb = 12.0f;
    static constexpr float minCutHz = 20.0f;
    static constexpr float maxCutHz = 20000.0f;

    static constexpr double rampSeconds = 0.02;
    /** A high cut closing from 20 kHz passes over a voice's band within a few ms of a
        20 ms glide, which splashes far above the band; over 50 ms it does not. */
    static constexpr double highCutRampSeconds = 0.05;
    static constexpr double curveFadeSeconds = 0.01;
    static constexpr int numSectionsInResponse = 5;

    /** The row of a curve; any number outside 1-7 gives curve 0, "Natural Balance". */
    static CurveSettings getCurveSettings (int curve) noexcept;

    /** A normalised cut position as a frequency: 20 Hz * 1000^x, x clamped to 0-1. */
    static float cutToHz (float normalised) noexcept;

    //==============================================================================
    CharacterEq();

    /** Stores the rate, designs every filter and clears their states. */
    void prepare (double sampleRate);
    /** Clears every filter state and settles every setting where it is going, so the
        equaliser starts clean. */
    void reset() noexcept;

    // Each setter redesigns only what it changes and returns whether it changed
    // anything. Gains are clamped to +-12 dB; values that are not numbers are ignored.
    bool setCurve (int curve) noexcept;
    bool setLowGain (float db) noexcept;
    bool setMidGain (float db) noexcept;
    bool setHighGain (float db) noexcept;
    /** The cut positions are normalised 0-1 (see cutToHz). */
    bool setLowCut (float normalised) noexcept;
    bool setHighCut (float normalised) noexcept;

    /** Channels 0 and 1 in place: low cut, high cut, then the three bands, then the
        curve's drive. Further channels are left alone. The same as processLowCut()
        followed by processShaping(), in one pass while nothing glides or fades.
        lowCutOutput, when given (two channels, at least as long as the block), receives
        what left the low cut. */
    void process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>* lowCutOutput = nullptr) noexcept;

    /** Only the low cut, channels 0 and 1 in place. */
    void processLowCut (juce::AudioBuffer<float>& block) noexcept;
    /** Everything after the low cut: the high cut, the bands and the drive. */
    void processShaping (juce::AudioBuffer<float>& block) noexcept;

    /** For a shaping stage that sat out while the low cut kept running: lands its filters
        on the current settings and clears them, then warmShaping() runs them over the
        low cut's recent output (oldest first, in as many calls as it takes), so the next
        processShaping() comes out as if it had been playing all along. */
    void restartShaping() noexcept;
    void warmShaping (const float* left, const float* right, int numSamples) noexcept;

    //==============================================================================
    /** The design the settings are heading for, for the thread that calls the setters. */
    const Design& getDesign() const noexcept   { return design; }

    /** The newest design that the setters published, for one other thread at a time. */
    Design getPublishedDesign() noexcept;

    /** Gain of the cuts and bands together (the drive is not part of it) at a
        frequency, for the current design. */
    double getMagnitudeAt (double frequencyHz) const noexcept;

    /** The same for any design; needs no equaliser and allocates nothing. */
    static double getMagnitudeAt (const Design& design, double frequencyHz) noexcept;

    /** A design's sections, designed once, for its magnitude at many frequencies. */
    class Response
    {
    public:
        explicit Response (const Design& design, bool includeLowCut = true) noexcept;
        double magnitudeAt (double frequencyHz) const noexcept;

    private:
        /** Per section, |numerator|^2 and |denominator|^2 on the unit circle as
            p0 + p1 cos w + p2 cos 2w: the numerator's three terms, then the denominator's. */
        std::array<std::array<double, 6>, numSectionsInResponse> powerTerms {};
        int numUsed = 0;
        double sampleRate;

        void add (const std::array<float, 6>& coefficients) noexcept;
    };

private:
    /** The sections in the order the signal passes them. */
    enum Section { lowCutSection, highCutSection, lowBandSection, midBandSection, highBandSection, numSections };

    void updateLowBand() noexcept;
    void updateMidBand() noexcept;
    void updateHighBand() noexcept;
    void updateLowCut() noexcept;
    void updateHighCut() noexcept;
    void updateSection (Section section) noexcept;

    /** Gives one section a new design; its state stays. */
    void assign (Section section, const std::array<float, 6>& coefficients) noexcept;

    /** Where a section's ramp heads: the cuts as the natural log of their Hz, the bands
        in dB, both from the target design. */
    float rampTargetFor (Section section) const noexcept;
    /** Starts a section's ramp towards the target design, or lands there at once while
        nothing has been heard. */
    void moveSection (Section section) noexcept;
    bool isRamping (int firstSection, int endSection) const noexcept;
    /** One sample's step of every moving ramp in the range, each moved filter redesigned. */
    void advanceRamps (int firstSection, int endSection) noexcept;
    /** Runs a range of sections over the samples, their ramps moving sample by sample. */
    void processSections (int firstSection, int endSection, float* left, float* right, int numSamples) noexcept;
    /** Lands the settings of a range of sections, and the curve, on the target design. */
    void settle (int firstSection, int endSection) noexcept;
    /** Settles a range of sections and clears their state. */
    void restart (int firstSection, int endSection) noexcept;
    /** Whether nothing glides or fades: every filter is the target design's. */
    bool isAtRest() const noexcept;

    /** The current curve: the filters with their ramps, then the drive. */
    void processCurrent (float* left, float* right, int numSamples) noexcept;
    /** A curve change: the previous curve's filters keep running on their own and fade
        out while the new curve fades in. */
    void startCurveFade() noexcept;
    void processCurveFade (float* left, float* right, int numSamples) noexcept;
    /** The drive over both channels (right may be null), then the blocker that takes out
        the offset it makes; with no drive, the blocker rests cleared. */
    static void applyDrive (float drive, DcBlocker& offset, float* left, float* right, int numSamples) noexcept;
    static constexpr int fadePiece = 64;

    /** Runs the sections that shape the sound. A band at 0 dB passes its input
        unchanged, so once it has rung out it is left out: the same samples, without
        the rounding noise it would add. */
    void filter (int firstSection, int endSection, float* left, float* right, int numSamples,
                 float* firstOutputLeft = nullptr, float* firstOutputRight = nullptr) noexcept;
    void publish() noexcept;

    float lowCutPosition = 0.0f, highCutPosition = 1.0f;   // the cut positions of the last calls
    Design design;        // where the settings are heading
    Design running;       // what the filters are designed from now
    std::array<StereoBiquad, numSections> sections;
    std::array<int, numSections> ringOutRemaining {};
    TripleBuffer<Design> published;

    std::array<Ramp, numSections> ramps;
    bool heard = false;   // the filters have played something since the last reset

    std::array<StereoBiquad, numSections> fadingSections;   // the previous curve, while it fades out
    float fadingDrive = 0.0f;
    DcBlocker driveOffset, fadingDriveOffset;                // after the current curve's drive, and the previous one's
    Ramp curveFade;                                          // the current curve's share
};
