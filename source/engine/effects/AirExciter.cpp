/*
 * Adds a compressed high band on top of the dry signal, in place, using two lanes that each hold
 * one constant set, a high-pass and a level detector. setAmount() and setVintage() only move
 * targets. process() cuts each block into 64-sample pieces, runs the chosen lane on the dry input
 * (both lanes while the vintage crossfade runs) and adds each band times its gain and weight. The
 * started flag decides whether a change jumps or glides. The rested flag makes the first block
 * after a rest at 0 start from cleared lanes.
 */
#include "AirExciter.h"
#include "DynamicsMath.h"

AirExciter::AirExciter()
{
    // Preparing at the default 44100 Hz makes the unit usable before the host calls prepare().
    prepare (sampleRate);
}

void AirExciter::prepare (double newSampleRate)
{
    sampleRate = newSampleRate;
    // Lane 0 always holds the modern set and lane 1 the vintage set, and chosenLane() and the fade
    // weights rely on that order.
    lanes[0].prepare (modernConstants, sampleRate);
    lanes[1].prepare (vintageConstants, sampleRate);
    amount.prepare (sampleRate, rampSeconds);
    vintageFade.prepare (sampleRate, fadeSeconds);
    // reset() also settles both ramps, so a new rate never starts halfway through a glide.
    reset();
}

void AirExciter::reset() noexcept
{
    for (auto& lane : lanes)
        lane.reset();

    // Settling at the target rather than the current value means a glide cut short by a reset ends
    // where it was heading.
    amount.reset (amount.getTarget());
    vintageFade.reset (vintage ? 1.0f : 0.0f);
    // Clearing started makes every change land at once again until the next block.
    started = false;
    rested = false;
}

void AirExciter::setAmount (float percent) noexcept
{
    // Percent maps to a 0-2 weight: 50 adds the band at its compressed level, 75 gives 1.5 and 100
    // gives twice it. NaN or infinity counts as 0, which lets the unit rest.
    const auto target = std::isfinite (percent) ? juce::jlimit (0.0f, 100.0f, percent) / 50.0f : 0.0f;

    if (started)
        amount.setTarget (target);
    else
        amount.reset (target);
}

void AirExciter::setVintage (bool shouldBeVintage) noexcept
{
    if (shouldBeVintage == vintage)
        return;

    vintage = shouldBeVintage;

    if (! started)
    {
        vintageFade.reset (vintage ? 1.0f : 0.0f);
        // lanes[vintage ? 0 : 1] is the lane being left. The new lane takes its filter and
        // detector state, so the first block does not start from a cold detector.
        chosenLane().takeStateFrom (lanes[vintage ? 0 : 1]);
        return;
    }

    // A lane that sat idle takes over where the playing one is; one that is still
    // fading out simply turns round.
    if (vintageFade.isSettled())
        chosenLane().takeStateFrom (lanes[vintage ? 0 : 1]);

    // Retargeting mid-fade reverses from where the fade stands: a fade at 0.3 heading for 1 heads
    // back to 0 from 0.3.
    vintageFade.setTarget (vintage ? 1.0f : 0.0f);
}

bool AirExciter::isResting() const noexcept
{
    // Resting needs the glide to 0 to have finished, so a fade-out to 0 still plays before the
    // unit stops.
    return amount.isSettled() && amount.getTarget() <= 0.0f;
}

//==============================================================================
void AirExciter::Lane::prepare (const Constants& constantsToUse, double rate) noexcept
{
    constants = constantsToUse;

    // The split stays below the Nyquist frequency at low rates.
    const auto splitHz = juce::jmin (constants.splitHz, 0.45f * (float) rate);
    // At 22050 Hz the modern 12000 Hz split is capped at 0.45 × 22050 = 9922.5 Hz.
    highPassDesign = juce::dsp::IIR::ArrayCoefficients<float>::makeHighPass (rate, splitHz, 0.707f);
    highPass.setCoefficients (highPassDesign);

    attackCoefficient  = dynamics::onePoleCoefficient (constants.attackMs * 0.001f, rate);
    releaseCoefficient = dynamics::onePoleCoefficient (constants.releaseMs * 0.001f, rate);
}

void AirExciter::Lane::reset() noexcept
{
    envelopeDb = dynamics::silenceDb;
    reductionDb = 0.0f;
    highPass.reset();
}

void AirExciter::Lane::takeStateFrom (const Lane& other) noexcept
{
    highPass = other.highPass;
    // Copying the filter also copies the other lane's coefficients, so this lane's own design goes
    // back in and only the state moves across.
    highPass.setCoefficients (highPassDesign);
    envelopeDb = other.envelopeDb;
    reductionDb = other.reductionDb;
}

void AirExciter::Lane::computeBand (const float* left, const float* right, float* bandLeft, float* bandRight,
                                    float* gain, int numSamples) noexcept
{
    // One channel uses its own band for both sides.
    std::copy (left, left + numSamples, bandLeft);
    std::copy (right, right + numSamples, bandRight);

    auto* const highPassStage = &highPass;
    // The high-pass runs in place on the copies, so the dry input stays untouched for the other
    // lane and the final sum.
    StereoBiquad::processCascade (&highPassStage, 1, bandLeft, bandRight, numSamples);

    // The detector's level of each sample, then the envelope one sample after the other.
    dynamics::fastStereoLevelsDb (bandLeft, bandRight, gain, numSamples);
    // The slope is the share of overshoot removed. With ratio 8 it is 0.875, so an envelope at -25
    // dB against the -35 dB modern threshold targets 8.75 dB of reduction, and the gain becomes 10
    // - 8.75 = 1.25 dB.
    const auto slope = 1.0f - 1.0f / constants.ratio;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto levelDb = gain[i];
        // At this point gain holds the detector levels in dB; it serves as scratch before it holds
        // the gain.
        envelopeDb = dynamics::smooth (envelopeDb, levelDb, levelDb > envelopeDb ? attackCoefficient : releaseCoefficient);

        const auto targetDb = envelopeDb > constants.thresholdDb ? slope * (envelopeDb - constants.thresholdDb) : 0.0f;
        reductionDb = dynamics::smooth (reductionDb, targetDb, targetDb > reductionDb ? attackCoefficient : releaseCoefficient);
        gain[i] = constants.makeupDb - reductionDb;
    }

    for (int i = 0; i < numSamples; ++i)
        gain[i] = dynamics::fastDbToGain (gain[i]);
}

//==============================================================================
void AirExciter::process (juce::AudioBuffer<float>& block) noexcept
{
    const auto numChannels = juce::jmin (2, block.getNumChannels());

    // A block with no channels does not count as the first block, so changes keep landing at once.
    if (numChannels == 0)
        return;

    started = true;

    // While resting nothing runs, not even the filters, so their state goes stale; rested marks
    // that for the next block.
    if (isResting())
    {
        rested = true;
        return;
    }

    // Back from a rest: what the bands held from before is gone, and the amount rises
    // from 0.
    if (rested)
    {
        for (auto& lane : lanes)
            lane.reset();

        // Any crossfade left half done when the rest began is dropped, not resumed.
        vintageFade.reset (vintage ? 1.0f : 0.0f);
        rested = false;
    }

    auto* left  = block.getWritePointer (0);
    auto* right = numChannels > 1 ? block.getWritePointer (1) : nullptr;

    // In pieces: the band and its gain for each lane that plays, then the bands added
    // at their weights (the amount, shared out between the lanes while they fade).
    // Once the amount and the constant set have settled, the weight is one number.
    float bandLeft[2][piece], bandRight[2][piece], gain[2][piece], weight[2][piece];

    for (int start = 0; start < block.getNumSamples(); start += piece)
    {
        const auto numSamples = juce::jmin (piece, block.getNumSamples() - start);
        // A mono block feeds its left channel as both sides of the band.
        const auto* dryRight = (right != nullptr ? right : left) + start;
        const auto fading = ! vintageFade.isSettled();
        const auto chosen = vintage ? 1 : 0;

        // Once the amount and the crossfade have settled, one lane plays with a single weight,
        // skipping the per-sample weight arrays.
        if (! fading && amount.isSettled())
        {
            auto& lane = lanes[(size_t) chosen];
            const auto weightNow = amount.getCurrent();
            lane.computeBand (left + start, dryRight, bandLeft[0], bandRight[0], gain[0], numSamples);

            for (int i = 0; i < numSamples; ++i)
                left[start + i] += gain[0][i] * weightNow * bandLeft[0][i];

            if (right != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    right[start + i] += gain[0][i] * weightNow * bandRight[0][i];

            continue;
        }

        // The amount's per-sample weights go into the chosen lane's row first; while fading, they
        // are then split between the two rows.
        amount.fill (weight[chosen], numSamples);

        if (fading)
        {
            for (int i = 0; i < numSamples; ++i)
            {
                // With the amount at 1 and a switch to vintage whose fade stands at 0.25, the
                // vintage lane gets 0.25 and the modern lane 0.75; the two weights always sum to
                // the amount.
                const auto vintageShare = vintageFade.getNext();
                const auto share = vintage ? vintageShare : 1.0f - vintageShare;
                weight[1 - chosen][i] = weight[chosen][i] * (1.0f - share);
                weight[chosen][i] *= share;
            }
        }

        // Every band is computed from the dry input before anything is added, because the
        // additions overwrite left and right in place.
        for (int k = 0; k < 2; ++k)
            if (k == chosen || fading)
                lanes[(size_t) k].computeBand (left + start, dryRight, bandLeft[k], bandRight[k], gain[k], numSamples);

        for (int k = 0; k < 2; ++k)
        {
            // A lane that is neither chosen nor fading does not run, so its state is not advanced;
            // this is why setVintage() copies state into it before it takes over.
            if (k != chosen && ! fading)
                continue;

            for (int i = 0; i < numSamples; ++i)
                left[start + i] += gain[k][i] * weight[k][i] * bandLeft[k][i];

            if (right != nullptr)
                for (int i = 0; i < numSamples; ++i)
                    right[start + i] += gain[k][i] * weight[k][i] * bandRight[k][i];
        }
    }
}
