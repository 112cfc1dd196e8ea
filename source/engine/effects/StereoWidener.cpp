/*
 * Runs the right channel through a circular line and mixes each input sample with a tap that
 * swings behind the write position. WetShare decides how much of the tap is heard, and
 * TimelinePhase drives the swing. prepare() must come first, because it sizes the line and gives
 * both helpers the rate. In blocks it sits out, process() still moves the swing on, and it clears
 * the line when WetShare asks for a restart.
 */
#include "StereoWidener.h"
#include "DelayLineTap.h"

#include <algorithm>
#include <cmath>

void StereoWidener::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;
    // The longest tap is 10 ms, so 12 ms plus 4 samples covers it: at 44100 Hz that is 4 + 529 =
    // 533 slots for at most 441 samples of delay.
    line.assign ((size_t) (4 + (int) (0.012 * sampleRate)), 0.0f);
    phase.setFrequency (0.3, sampleRate);
    share.prepare (sampleRate, 0.02, 0.015);
    reset();
}

void StereoWidener::reset() noexcept
{
    clearLine();
    startModulationAt (0);
}

void StereoWidener::clearLine() noexcept
{
    std::fill (line.begin(), line.end(), 0.0f);
    writePosition = 0;
}

void StereoWidener::startModulationAt (juce::int64 timelineSample) noexcept
{
    phase.moveTo (timelineSample);
}

void StereoWidener::setAmount (float percent) noexcept
{
    amount = juce::jlimit (0.0f, 100.0f, percent) / 100.0f;
}

void StereoWidener::process (juce::AudioBuffer<float>& buffer) noexcept
{
    share.setTarget (enabled ? amount : 0.0f);

    if (buffer.getNumChannels() < 2 || line.empty() || ! share.beginBlock())
    {
        // Sitting out, the swing still keeps its place on the timeline.
        phase.skip (buffer.getNumSamples());
        return;
    }

    // When WetShare reports a restart, the line is cleared before use, so nothing written before
    // the pause reaches the tap.
    if (share.takeRestart())
        clearLine();

    const auto lineLength = (int) line.size();
    const auto moving = share.isMoving();
    // Half the share goes to the tap, so at amount 1 the right channel is 0.5 dry plus 0.5
    // delayed; while the share moves it is refreshed per sample below.
    auto wet = share.getCurrent() * 0.5f;
    auto dry = 1.0f - wet;
    const auto samplesPerMs = (float) (0.001 * sampleRate);

    auto* right = buffer.getWritePointer (1);

    // Phase and position live in locals for the loop, so they stay in registers
    // instead of going back to memory after every write to the line.
    auto currentPhase = phase;
    auto position = writePosition;

    for (int i = 0; i < buffer.getNumSamples(); ++i)
    {
        const auto x = right[i];

        if (moving)
        {
            wet = share.getNext() * 0.5f;
            dry = 1.0f - wet;
        }

        // The delay swings 7 ± 3 ms: at 44100 Hz (44.1 samples per ms) that is 176.4 to 441
        // samples behind the write position, always inside the line.
        const auto tap = DelayLineTap::behind (position, (3.0f * std::sin (currentPhase.next()) + 7.0f) * samplesPerMs,
                                               lineLength).read (line);

        // The tap is read before this write, so the slot at position still holds its old sample
        // when the tap is taken.
        line[(size_t) position] = x;
        right[i] = dry * x + wet * tap;

        if (++position >= lineLength)
            position = 0;
    }

    // Stored back so the next block goes on with the swing and the line where this one stopped.
    phase = currentPhase;
    writePosition = position;
}
