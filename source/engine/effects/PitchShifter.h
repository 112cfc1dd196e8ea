#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

#include <vector>

/** Transposes the voice with two read heads sweeping through a delay line, half a
    cycle apart and crossfaded with raised-cosine windows that always sum to one.
    Each head's delay changes by (1 - ratio) samples per sample, so it plays the
    line back at the pitch ratio; a head jumps back only while it is faded out.

    Lines are sized in prepare(); processing allocates nothing. */
class PitchShifter
{
public:
    PitchShifter() = default;

    /** Stores the rate, sizes both lines to three 40 ms windows plus a little and clears them. */
    void prepare (double sampleRate);

    /** Clears both lines and puts the heads and the write position back to the start. */
    void reset() noexcept;

    /** Ratio 2^(semitones / 12). */
    void setSemitones (float semitones) noexcept;
    /** Pitch ratio directly (clamped to two octaves either way). */
    void setRatio (float newRatio) noexcept;
    /** Wet share in percent (clamped to 0..100). */
    void setMix (float percent) noexcept;

    /** Channels 0 and 1 in place; a mono block feeds both lines from channel 0. Does
        nothing at mix 0 or at a ratio of 1. A shifter that sat out a block starts
        again from clear lines, so it never plays audio from before the pause. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getRatio() const noexcept      { return ratio; }
    float getMix() const noexcept        { return mix; }
    int getLineLength() const noexcept   { return (int) leftLine.size(); }

private:
    /** Moves one head on by a sample and adds its windowed read behind the write
        position to the wet sums. */
    void addHead (float& phase, float phaseStep, int position, float& wetLeft, float& wetRight) const noexcept;

    double sampleRate = 44100.0;
    float ratio = 1.0f;
    float mix = 0.0f;
    std::vector<float> leftLine, rightLine;
    int writePosition = 0;
    float window = 1764.0f;
    float headPhaseA = 0.0f;
    float headPhaseB = 0.5f;
    bool linesAreStale = false;

    JUCE_LEAK_DETECTOR (PitchShifter)
};
