#include "TempoDelay.h"

#include "SignalChecks.h"

#include <algorithm>
#include <cmath>

namespace
{
    // What the lines may still hold (about -160 dBFS) when the echo counts as gone.
    constexpr float restLevel = 1.0e-8f;

    // What is left in the lines lies below the rest level when the echo comes to
    // rest: it is cleared on that sample, so a silent send run through the lines from
    // there gives exactly what resting gives, whichever of the two a block takes.
    void clearLines (std::vector<float>& left, std::vector<float>& right) noexcept
    {
        std::fill (left.begin(), left.end(), 0.0f);
        std::fill (right.begin(), right.end(), 0.0f);
    }
}

void TempoDelay::prepare (double newSampleRate)
{
    sampleRate = (std::isfinite (newSampleRate) && newSampleRate > 0.0) ? newSampleRate : 44100.0;

    const auto length = (size_t) 4 + (size_t) (maxDelaySeconds * sampleRate);
    leftLine.assign (length, 0.0f);
    rightLine.assign (length, 0.0f);

    // 2 pi * 3800 Hz: the corner of the one-pole low-pass in the feedback path.
    lowPass.prepare (1.0f - std::exp (-23876.105f / (float) sampleRate));

    // A delay set at a higher rate could be longer than the new lines.
    time.setWanted (juce::jlimit (1, getMaxDelaySamples(), time.getWanted()));

    time.prepare (sampleRate, fadeSeconds);
    stereoFade.prepare (sampleRate, fadeSeconds);
    leftWritePosition = rightWritePosition = 0;
    lowPass.reset();
    quietWrites = (int) leftLine.size();
    settle();
}

void TempoDelay::settle() noexcept
{
    time.land (time.getWanted());
    stereoFade.reset (stereo ? 1.0f : 0.0f);
}

void TempoDelay::LowPass::prepare (float newCoefficient) noexcept
{
    coefficient = newCoefficient;
    keep = 1.0f - coefficient;
    keepSquared = keep * keep;
    keepTimesCoefficient = keep * coefficient;
}

void TempoDelay::LowPass::step (float tapLeft, float tapRight, float& darkLeft, float& darkRight) noexcept
{
    if (open)
    {
        left = keepSquared * left + (keepTimesCoefficient * openLeft + coefficient * tapLeft);
        right = keepSquared * right + (keepTimesCoefficient * openRight + coefficient * tapRight);
        darkLeft = left;
        darkRight = right;
    }
    else
    {
        darkLeft = keep * left + coefficient * tapLeft;
        darkRight = keep * right + coefficient * tapRight;
        openLeft = tapLeft;
        openRight = tapRight;
    }

    open = ! open;
}

void TempoDelay::LowPass::run (const float* tapsLeft, const float* tapsRight, float* darkLeft, float* darkRight, int numSamples) noexcept
{
    auto j = 0;

    if (open && numSamples > 0)
    {
        step (tapsLeft[0], tapsRight[0], darkLeft[0], darkRight[0]);
        j = 1;
    }

    // Whole steps in locals, the same arithmetic as step().
    auto stateLeft = left, stateRight = right;
    const auto c = coefficient, k = keep, kk = keepSquared, kc = keepTimesCoefficient;

    for (; j + 1 < numSamples; j += 2)
    {
        const auto left0 = tapsLeft[j], left1 = tapsLeft[j + 1];
        const auto right0 = tapsRight[j], right1 = tapsRight[j + 1];
        darkLeft[j] = k * stateLeft + c * left0;
        darkRight[j] = k * stateRight + c * right0;
        stateLeft = kk * stateLeft + (kc * left0 + c * left1);
        stateRight = kk * stateRight + (kc * right0 + c * right1);
        darkLeft[j + 1] = stateLeft;
        darkRight[j + 1] = stateRight;
    }

    left = stateLeft;
    right = stateRight;

    if (j < numSamples)
        step (tapsLeft[j], tapsRight[j], darkLeft[j], darkRight[j]);
}

bool TempoDelay::isMoving() const noexcept
{
    return time.isMoving() || ! stereoFade.isSettled();
}

void TempoDelay::setDelayMs (float milliseconds)
{
    setDelaySamples ((float) sampleRate * milliseconds * 0.001f);
}

void TempoDelay::setDelaySamples (float samples)
{
    // Compared as a float first, so a huge or non-finite request never overflows an int.
    const auto rounded = std::round (samples);

    if (! (rounded > 0.0f))
        time.setWanted (1);
    else
        time.setWanted (rounded >= (float) getMaxDelaySamples() ? getMaxDelaySamples() : (int) rounded);

    // Lines with nothing audible in them have no echo to move: the time lands.
    if (isResting())
        settle();
}

void TempoDelay::setStereo (bool shouldBeStereo) noexcept
{
    stereo = shouldBeStereo;
    stereoFade.setTarget (stereo ? 1.0f : 0.0f);

    if (isResting())
        settle();
}

int TempoDelay::delaySamplesFor (float bpm, float beats) const noexcept
{
    const auto safeBpm = (std::isfinite (bpm) && bpm > 0.0f) ? bpm : 120.0f;
    const auto rounded = std::round ((float) sampleRate * (60000.0f / safeBpm * beats * 0.001f));

    if (! (rounded > 0.0f))
        return 1;

    return rounded >= (float) getMaxDelaySamples() ? getMaxDelaySamples() : (int) rounded;
}

void TempoDelay::reset()
{
    std::fill (leftLine.begin(), leftLine.end(), 0.0f);
    std::fill (rightLine.begin(), rightLine.end(), 0.0f);
    leftWritePosition = rightWritePosition = 0;
    lowPass.reset();
    quietWrites = (int) leftLine.size();
    settle();
}

void TempoDelay::passSilence (int numSamples) noexcept
{
    if (! isResting() || leftLine.empty())
        return;

    const auto length = (int) leftLine.size();
    leftWritePosition = (leftWritePosition + numSamples) % length;
    rightWritePosition = (rightWritePosition + numSamples) % length;

    // Silence through the low-pass leaves it clear, on the same grid as if it had run.
    const auto wasOpen = lowPass.open;
    lowPass.reset();
    lowPass.open = wasOpen != ((numSamples & 1) != 0);
    settle();
}

void TempoDelay::process (juce::AudioBuffer<float>& send)
{
    const auto numChannels = send.getNumChannels();

    if (numChannels == 0 || leftLine.empty())
        return;

    const auto length = (int) leftLine.size();

    auto* channel0 = send.getWritePointer (0);
    auto* channel1 = numChannels > 1 ? send.getWritePointer (1) : channel0;
    const auto numSamples = send.getNumSamples();

    // Resting: the lines hold nothing audible and the send is silent, which is just
    // what the echo would give. The positions move on as if it had run.
    if (isResting() && signalChecks::isSilent (channel0, numSamples) && signalChecks::isSilent (channel1, numSamples))
    {
        passSilence (numSamples);
        return;
    }

    if (isMoving())
    {
        processMoving (channel0, channel1, numSamples);
        return;
    }

    const auto d = juce::jlimit (1, getMaxDelaySamples(), time.getDelay());

    // In pieces that neither wrap a read or a write nor read what the piece itself
    // writes: all reads of a piece first, then the two low-passes (the only chains
    // from sample to sample), then all writes, each a plain run over the line.
    constexpr int maxPiece = 64;
    float mid[maxPiece], darkLeft[maxPiece], darkRight[maxPiece];

    auto writeLeft = leftWritePosition, writeRight = rightWritePosition;
    auto quiet = juce::jmin (quietWrites, length);

    for (int done = 0; done < numSamples;)
    {
        const auto readLeft = writeLeft >= d ? writeLeft - d : writeLeft - d + length;
        const auto readRight = writeRight >= d ? writeRight - d : writeRight - d + length;
        // A piece also ends where a run of quiet writes would reach a whole line.
        const auto untilRest = quiet < length ? length - quiet : maxPiece;
        const auto n = std::min ({ numSamples - done, maxPiece, d, length - writeLeft, length - writeRight,
                                   length - readLeft, length - readRight, untilRest });

        auto* out0 = channel0 + done;
        auto* out1 = channel1 + done;
        auto* lineLeft = leftLine.data() + writeLeft;
        auto* lineRight = rightLine.data() + writeRight;

        for (int i = 0; i < n; ++i)
            mid[i] = (out0[i] + out1[i]) * 0.5f;

        // Every read of the piece happens here, before any write, and the taps go
        // straight out: with one channel both land in it and the right side wins.
        const auto* tapsLeft = leftLine.data() + readLeft;
        const auto* tapsRight = rightLine.data() + readRight;
        lowPass.run (tapsLeft, tapsRight, darkLeft, darkRight, n);

        for (int i = 0; i < n; ++i)
        {
            out0[i] = tapsLeft[i];
            out1[i] = tapsRight[i];
        }

        if (stereo)
        {
            // Only the left line takes the input; the right one hears nothing but the
            // left's repeats. So even a centred voice bounces from side to side.
            for (int i = 0; i < n; ++i)
            {
                lineLeft[i] = darkRight[i] * feedback + mid[i];
                lineRight[i] = darkLeft[i] * feedback;
            }
        }
        else
        {
            for (int i = 0; i < n; ++i)
            {
                lineLeft[i] = darkLeft[i] * feedback + mid[i];
                lineRight[i] = darkRight[i] * feedback + mid[i];
            }
        }

        // The count of quiet writes in a row goes on through a quiet piece; otherwise
        // it starts again after the piece's last loud write.
        if (signalChecks::staysBelow (lineLeft, n, restLevel) && signalChecks::staysBelow (lineRight, n, restLevel))
        {
            const auto comesToRest = quiet < length && quiet + n >= length;
            quiet = std::min (quiet + n, length);

            // Resting from here: the low-pass clears on its grid and whatever was on
            // its way lands, as resting does.
            if (comesToRest)
            {
                clearLines (leftLine, rightLine);
                quietWrites = quiet;
                passSilence (0);
            }
        }
        else
        {
            quiet = 0;

            for (int i = n; --i >= 0 && std::abs (lineLeft[i]) <= restLevel && std::abs (lineRight[i]) <= restLevel;)
                ++quiet;
        }

        done += n;
        writeLeft = writeLeft + n < length ? writeLeft + n : 0;
        writeRight = writeRight + n < length ? writeRight + n : 0;
    }

    leftWritePosition = writeLeft;
    rightWritePosition = writeRight;
    quietWrites = quiet;
}

void TempoDelay::processMoving (float* channel0, float* channel1, int numSamples) noexcept
{
    const auto length = (int) leftLine.size();
    const auto maxDelay = getMaxDelaySamples();
    const auto readAt = [length] (const std::vector<float>& line, int write, int d)
    {
        return line[(size_t) (write >= d ? write - d : write - d + length)];
    };

    for (int i = 0; i < numSamples; ++i)
    {
        // A time asked for while a crossfade runs waits until it has ended.
        time.follow();

        const auto newer = juce::jlimit (1, maxDelay, time.getDelay());
        auto tapLeft = readAt (leftLine, leftWritePosition, newer);
        auto tapRight = readAt (rightLine, rightWritePosition, newer);

        if (time.isFading())
        {
            const auto share = time.nextNewShare();
            const auto older = juce::jlimit (1, maxDelay, time.getFromDelay());
            const auto oldLeft = readAt (leftLine, leftWritePosition, older);
            const auto oldRight = readAt (rightLine, rightWritePosition, older);
            tapLeft = oldLeft + share * (tapLeft - oldLeft);
            tapRight = oldRight + share * (tapRight - oldRight);
        }

        const auto mid = (channel0[i] + channel1[i]) * 0.5f;
        float darkLeft, darkRight;
        lowPass.step (tapLeft, tapRight, darkLeft, darkRight);
        channel0[i] = tapLeft;
        channel1[i] = tapRight;

        // Mono feeds both lines with the mid and their own repeats; ping-pong feeds the
        // left line only and crosses the repeats over.
        const auto pingPong = stereoFade.getNext();
        const auto monoLeft = darkLeft * feedback + mid;
        const auto monoRight = darkRight * feedback + mid;
        const auto crossedLeft = darkRight * feedback + mid;
        const auto crossedRight = darkLeft * feedback;
        // Weighted so that a share of exactly 0 or 1 gives exactly what the steady
        // path writes.
        const auto writeLeft = monoLeft * (1.0f - pingPong) + crossedLeft * pingPong;
        const auto writeRight = monoRight * (1.0f - pingPong) + crossedRight * pingPong;
        leftLine[(size_t) leftWritePosition] = writeLeft;
        rightLine[(size_t) rightWritePosition] = writeRight;

        const auto wasResting = isResting();
        quietWrites = std::abs (writeLeft) <= restLevel && std::abs (writeRight) <= restLevel
                        ? std::min (quietWrites + 1, length) : 0;

        if (isResting() && ! wasResting)
        {
            clearLines (leftLine, rightLine);
            passSilence (0);
        }

        leftWritePosition = leftWritePosition + 1 < length ? leftWritePosition + 1 : 0;
        rightWritePosition = rightWritePosition + 1 < length ? rightWritePosition + 1 : 0;
    }
}
