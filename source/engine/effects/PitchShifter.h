#pragma once

#include "DelayLineTap.h"
#include "WetShare.h"

#include <juce_audio_basics/juce_audio_basics.h>

#include <array>
#include <vector>

/** Transposes the voice with read heads moving through a delay line. The playing
    head's delay changes by (1 - ratio) samples per sample, so it plays the line back
    at the pitch ratio. Before it leaves the line's 40 ms range a second head takes
    over through a raised-cosine crossfade whose gains sum to one.

    The second head starts a whole number of the input's periods away from the first,
    so for pitched input both heads read the same point of the waveform and the splice
    neither clicks nor bends the pitch. The period is measured on the line around the
    playing head at each splice (a normalised difference function); input without a
    clear period (noise, breath, silence) is spliced to where the timeline puts the
    head (below).

    The heads also follow the timeline: at fixed points of it, one grid length apart,
    a head starts at the end of the range it moves away from. At each point (or as
    soon as a crossfade running there has ended), a shifter that meets audio without
    a clear period splices to where that head stands, so from there on the heads
    stand where the position and the audio put them, whenever the shifter started. A shifter started at a position puts its
    heads where one that had run through silence would stand there. The grid length
    is as long as a head lasts at the fastest drift of the ratios the shifter is set
    up for, so running through silence it never splices anywhere else.

    Nothing is added to the latency: the heads only ever read what is already in the
    line. Lines are sized in prepare(); processing allocates nothing. */
class PitchShifter
{
public:
    PitchShifter() = default;

    /** Stores the rate, sizes the lines (three 40 ms ranges plus a little) and the
        period search's buffers, and clears them. */
    void prepare (double sampleRate);

    /** Clears the lines; the heads are put where they stand at the timeline position
        the shifter has reached, before the next sample is played. */
    void reset() noexcept;

    /** The timeline position of the next sample. A shifter moved to another position
        than the one it has reached puts its heads where they stand there. */
    void startModulationAt (juce::int64 timelineSample) noexcept;

    /** Whether the heads wait to be put where they stand on the timeline (after
        prepare, reset or a move along the timeline). */
    bool awaitsPlacing() const noexcept  { return ! headsPlaced; }

    /** Puts the heads where a shifter that ran through silence stands at the next
        sample's position, its ratio having moved as driftBetween (from, to) tells: the
        sum of (1 - ratio) over the timeline's samples from .. to - 1. The shifter
        places itself, assuming the present ratio held, when nobody did before it plays. */
    template <typename DriftBetween>
    void placeHeads (DriftBetween&& driftBetween) noexcept
    {
        const auto gridPoint = lastGridPointBefore (position);
        const auto sinceGridPoint = (int) (position - gridPoint);
        const auto outgoing = sinceGridPoint < fadeLength ? driftBetween (gridPoint - gridLength + 1, position) : 0.0;
        placeHeads (sinceGridPoint, driftBetween (gridPoint + 1, position), outgoing);
    }

    /** Ratio 2^(semitones / 12). */
    void setSemitones (float semitones) noexcept;
    /** Pitch ratio directly (clamped to two octaves either way). */
    void setRatio (float newRatio) noexcept;
    /** The ratios a voice will move between (a vibrato's swing), which set the grid of
        splice points on the timeline. Without it the grid follows the present ratio. */
    void setRatioRange (float lowestRatio, float highestRatio) noexcept;
    /** Wet share in percent (clamped to 0..100), reached in 20 ms. */
    void setMix (float percent) noexcept;

    /** By default a ratio of 1 leaves the block untouched. A voice whose ratio only
        passes through 1 on its way elsewhere (a slow vibrato about unison) keeps
        running instead, as a plain delay, so it never drops out for a block. */
    void setKeepsRunningAtUnity (bool shouldKeepRunning) noexcept  { keepsRunningAtUnity = shouldKeepRunning; }

    /** Channels 0 and 1 in place; a mono block feeds both lines from channel 0. Does
        nothing once faded out to mix 0, or at a ratio of 1 unless told to keep
        running. A shifter that sat out a block starts again from clear lines, so it
        never plays audio from before the pause. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    float getRatio() const noexcept      { return ratio; }
    float getMix() const noexcept        { return mix; }
    int getLineLength() const noexcept   { return (int) leftLine.size(); }
    /** The distance of the timeline points the heads are anchored to, in samples. */
    int getGridLength() const noexcept   { return gridLength; }

    /** The input's period in samples that the last splice was locked to, or 0 when
        the last splice found no clear period (or none has happened yet). */
    double getLastSplicePeriod() const noexcept  { return lastSplicePeriod; }

    /** The lowest and highest fundamentals the period search locks to. */
    static constexpr double lowestPitchHz  = 60.0;
    static constexpr double highestPitchHz = 1200.0;

private:
    /** Works out the nominal start, crossfade and grid length for the ratio range. */
    void configureGrid() noexcept;
    /** The last grid point before a position. */
    juce::int64 lastGridPointBefore (juce::int64 at) const noexcept;
    /** Puts the heads where they stand sinceGridPoint samples after the last grid
        point, each moved by its drift since its own grid point. */
    void placeHeads (int sinceGridPoint, double incomingDrift, double outgoingDrift) noexcept;
    /** Starts the crossfade to a head placed at the given delay. */
    void startFadeTo (double delay) noexcept;

    /** Places the idle head for a splice, the playing head's delay moving by drift
        samples per sample, and starts the crossfade. */
    void startSplice (double drift) noexcept;

    /** The input's period around the given delay behind the write position, in
        samples, or 0 when the audio there has no clear period. */
    double findPeriod (double delay) noexcept;

    /** Where a head at the given delay reads both lines. */
    DelayLineTap tapAt (double delay) const noexcept;

    double sampleRate = 44100.0;
    float ratio = 1.0f;
    float ratioSemitones = 0.0f, semitoneRatio = 1.0f;   // the last interval asked for by setSemitones()
    float mix = 0.0f;
    WetShare share;
    bool keepsRunningAtUnity = false;

    std::vector<float> leftLine, rightLine;
    int writePosition = 0;
    float window = 1764.0f;          // the longest head delay: 40 ms
    double shortestDelay = 1.0;
    int crossfadeLength = 882;       // 20 ms; shorter for extreme ratios

    // The grid of timeline points the heads are anchored to, worked out from the range
    // of ratios: a head starts at nominalDelay and fades over fadeLength samples.
    float lowestRatio = 1.0f, highestRatio = 1.0f;
    bool rangeFollowsRatio = true;
    double nominalDelay = 882.0;
    int fadeLength = 882;
    int gridLength = 11025;
    int untilGridPoint = 0;          // samples before the next one
    double timelineHead = 882.0;     // where a head placed at the last grid point stands
    bool anchorPending = false;      // a grid point passed during a crossfade
    juce::int64 position = 0;        // the next sample's on the timeline
    bool headsPlaced = false;

    std::array<double, 2> headDelay { 882.0, 882.0 };
    int playingHead = 0;
    int fadeTotal = 0;
    int fadeRemaining = 0;
    double fadeCos = 1.0, fadeCosBefore = 1.0, fadeCosStep = 1.0;
    double lastSplicePeriod = 0.0;

    // The period search: lags from 1 to maxLag, compared over `searchLength` samples
    // taken every `searchStride`.
    int minLag = 36, maxLag = 735, searchLength = 735, searchStride = 1;
    std::vector<float> searchSegment, difference;

    // The segment split by phase: run p holds the samples p, p + stride, p + 2 stride
    // ... behind the read position, so every lag compares two plain runs.
    std::vector<float> phaseRuns;
    int phaseRunLength = 0;

    bool linesAreStale = false;

    JUCE_LEAK_DETECTOR (PitchShifter)
};
