/*
 * Runs a stereo cascade of five IIR sections (low cut, high cut, three peak bands) followed by a
 * curve-dependent tanh drive and DC blocker, and computes the same chain's magnitude response
 * without touching any filter. The setters write the target into `design` and publish it. Each
 * section's ramp then moves `running` toward the target, and the section is rebuilt from `running`
 * on every step. That stepping happens only once `heard` is set; before it, changes land at once.
 * process() takes a single cascade pass when isAtRest(); otherwise it runs the low cut, then
 * shaping, which cross-fades a new curve against a snapshot of the previous sections in pieces of
 * at most fadePiece samples. Response squares the same float-normalised coefficients into cosine
 * polynomials, so its curve matches what the filters hold.
 */
#include "CharacterEq.h"
#include "../JuceCompat.h"


namespace
{
    using Coefficients = std::array<float, 6>;
    using ArrayCoefficients = juce::dsp::IIR::ArrayCoefficients<float>;

    /** Every design frequency stays safely below the Nyquist frequency of the rate,
        where the bilinear designs would otherwise turn unstable. */
    float designFrequency (float hz, double sampleRate) noexcept
    {
        // At 44100 Hz the cap is 19845 Hz, so the default 20 kHz high cut is designed at 19845 Hz;
        // at 48000 Hz the cap of 21600 Hz leaves it untouched.
        return juce::jmin (hz, 0.45f * (float) sampleRate);
    }

    Coefficients designPeak (double sampleRate, float hz, float q, float gainDb) noexcept
    {
        // The -100 dB floor never applies here: gains are clamped to 12 dB and scaled by at most
        // 1.35, so the largest is 16.2 dB, a factor of about 6.46.
        const auto gainFactor = juce::Decibels::decibelsToGain (gainDb, -100.0f);
        return ArrayCoefficients::makePeakFilter (sampleRate, designFrequency (hz, sampleRate), q, gainFactor);
    }

    // The band designers take the Design they are given, so the same code builds filters from
    // `running` and published responses from any Design.
    Coefficients designLowBand (const CharacterEq::Design& d) noexcept
    {
        const auto curve = CharacterEq::getCurveSettings (d.curve);
        // With the Clarity row a 12 dB low gain becomes 14.88 dB at 180 Hz (scale 1.24).
        return designPeak (d.sampleRate, curve.lowHz, curve.lowQ, d.lowGainDb * curve.lowScale);
    }

    Coefficients designMidBand (const CharacterEq::Design& d) noexcept
    {
        const auto curve = CharacterEq::getCurveSettings (d.curve);
        return designPeak (d.sampleRate, curve.midHz, curve.midQ, d.midGainDb * curve.midScale);
    }

    Coefficients designHighBand (const CharacterEq::Design& d) noexcept
    {
        const auto curve = CharacterEq::getCurveSettings (d.curve);
        return designPeak (d.sampleRate, curve.highHz, curve.highQ, d.highGainDb * curve.highScale);
    }

    Coefficients designLowCut (const CharacterEq::Design& d) noexcept
    {
        // The low cut is a second-order high-pass and the high cut a second-order low-pass, both
        // at the library's default Q.
        return ArrayCoefficients::makeHighPass (d.sampleRate, designFrequency (d.lowCutHz, d.sampleRate));
    }

    Coefficients designHighCut (const CharacterEq::Design& d) noexcept
    {
        return ArrayCoefficients::makeLowPass (d.sampleRate, designFrequency (d.highCutHz, d.sampleRate));
    }

    /** The block's first two channels; the right one null for a mono block, both null
        for a block without channels. */
    std::pair<float*, float*> stereoPointers (juce::AudioBuffer<float>& block) noexcept
    {
        const auto numChannels = block.getNumChannels();
        return { numChannels > 0 ? block.getWritePointer (0) : nullptr,
                 numChannels > 1 ? block.getWritePointer (1) : nullptr };
    }

    /** Clamps a band gain; false for a value that is not a number. */
    bool sanitiseGain (float& db) noexcept
    {
        // A non-finite gain is refused before jlimit, so NaN never reaches the clamp or the stored
        // design.
        if (! std::isfinite (db))
            return false;

        // For example 20 dB becomes 12 and -30 dB becomes -12; the caller then compares the
        // clamped value.
        db = juce::jlimit (-CharacterEq::maxBandGainDb, CharacterEq::maxBandGainDb, db);
        return true;
    }
} // namespace

//==============================================================================
CharacterEq::CurveSettings CharacterEq::getCurveSettings (int curve) noexcept
{
    //                         low Hz  mid Hz   high Hz  low Q   mid Q  high Q  drive  scales: low  mid   high
    static constexpr CurveSettings table[numCurves] = {
        /* Natural Balance */ { 180.0f, 1000.0f, 5000.0f,  0.707f, 0.7f,  0.7f,  0.0f,  1.0f,  1.0f, 1.0f  },
        /* Transparent     */ { 200.0f, 1200.0f, 6000.0f,  1.2f,   0.8f,  0.8f,  0.0f,  1.0f,  1.0f, 1.0f  },
        /* Clarity         */ { 180.0f, 7000.0f, 8500.0f,  1.2f,   0.4f,  0.9f,  0.0f,  1.24f, 1.0f, 0.63f },
        /* Focus           */ { 180.0f, 7000.0f, 12000.0f, 0.25f,  1.1f,  1.8f,  0.0f,  1.0f,  1.0f, 1.0f  },
        /* Contour         */ { 180.0f, 1000.0f, 7500.0f,  0.4f,   0.45f, 1.4f,  0.0f,  1.0f,  1.0f, 1.0f  },
        /* Heritage        */ { 200.0f, 1000.0f, 3500.0f,  0.6f,   0.9f,  0.8f,  1.5f,  1.0f,  1.0f, 1.0f  },
        /* Crestline       */ { 180.0f, 5900.0f, 18000.0f, 0.2f,   0.3f,  0.5f,  0.0f,  1.0f,  1.0f, 1.35f },
        /* Amber Glow      */ { 120.0f, 5500.0f, 5500.0f,  0.15f,  0.3f,  0.3f,  3.0f,  1.0f,  1.0f, 1.0f  },
    };

    // Any index outside 1-7, negative or too large, reads row 0, so a bad curve number never reads
    // past the table.
    return table[curve >= 1 && curve < numCurves ? curve : 0];
}

float CharacterEq::cutToHz (float normalised) noexcept
{
    if (! std::isfinite (normalised))
        normalised = 0.0f;

    // 0 gives 20 Hz, 0.5 gives 20 * sqrt(1000), about 632 Hz, and 1 gives 20 kHz; NaN was turned
    // into 0 above, so it gives 20 Hz.
    return minCutHz * std::pow (1000.0f, juce::jlimit (0.0f, 1.0f, normalised));
}

//==============================================================================
CharacterEq::CharacterEq()
    : published (design)
{
    // The default design gives the filters, ramps and blockers a defined state before any host
    // call to prepare().
    prepare (design.sampleRate);
}

void CharacterEq::prepare (double sampleRate)
{
    design.sampleRate = sampleRate;
    // Every running value lands on its target, so nothing glides after a rate change.
    running = design;

    for (auto& ramp : ramps)
        ramp.prepare (sampleRate, rampSeconds);

    // Overrides the loop's ramp length for the high cut only, so this line must stay after the
    // loop.
    ramps[(size_t) highCutSection].prepare (sampleRate, highCutRampSeconds);

    curveFade.prepare (sampleRate, curveFadeSeconds);
    driveOffset.prepare (sampleRate);
    fadingDriveOffset.prepare (sampleRate);
    // reset() settles and redesigns with the new rate, and publish() lets the other thread see
    // that rate.
    reset();
    publish();
}

void CharacterEq::reset() noexcept
{
    restart (lowCutSection, numSections);
    // Cleared so the next setter changes land at once instead of gliding from stale values.
    heard = false;
}

void CharacterEq::restart (int firstSection, int endSection) noexcept
{
    // Settling first means the cleared states start under the final designs; a zero ring-out count
    // lets a flat band drop out of filter() straight away.
    settle (firstSection, endSection);

    for (auto s = firstSection; s < endSection; ++s)
    {
        sections[(size_t) s].reset();
        ringOutRemaining[(size_t) s] = 0;
    }

    // Both blockers are cleared even when only the shaping range restarts.
    driveOffset.reset();
    fadingDriveOffset.reset();
}

void CharacterEq::settle (int firstSection, int endSection) noexcept
{
    running.curve = design.curve;
    // A fade under way ends at full share of the new curve.
    curveFade.reset (1.0f);

    // The bands follow the curve, so they are redesigned whether or not they are in the range.
    for (auto s = firstSection; s < endSection; ++s)
    {
        // Resetting a ramp to its target leaves it settled, so isRamping() turns false for this
        // section.
        ramps[(size_t) s].reset (rampTargetFor ((Section) s));

        switch ((Section) s)
        {
            case lowCutSection:   running.lowCutHz = design.lowCutHz; updateLowCut(); break;
            case highCutSection:  running.highCutHz = design.highCutHz; updateHighCut(); break;
            case lowBandSection:  running.lowGainDb = design.lowGainDb; break;
            case midBandSection:  running.midGainDb = design.midGainDb; break;
            case highBandSection: running.highGainDb = design.highGainDb; break;
            case numSections:     break;
        }
    }

    // The bands are rebuilt even for a range that leaves them out, because the curve may just have
    // changed.
    updateLowBand();
    updateMidBand();
    updateHighBand();
}

bool CharacterEq::isAtRest() const noexcept
{
    return curveFade.isSettled() && running.curve == design.curve && ! isRamping (lowCutSection, numSections);
}

void CharacterEq::restartShaping() noexcept
{
    // The low cut keeps its state; only the high cut, the bands and both blockers are cleared.
    restart (highCutSection, numSections);
}

void CharacterEq::warmShaping (const float* left, const float* right, int numSamples) noexcept
{
    // The filters, and the blocker after the drive, hear the input.
    float warmLeft[fadePiece], warmRight[fadePiece];
    // The drive is taken from `running`, which settle() has just landed on the target curve.
    const auto drive = getCurveSettings (running.curve).drive;

    for (int start = 0; start < numSamples; start += fadePiece)
    {
        // Pieces of at most fadePiece samples bound the stack copies; the copies keep the caller's
        // samples unchanged, and the filtered result is dropped, so only filter and blocker states
        // move.
        const auto length = juce::jmin (fadePiece, numSamples - start);
        std::copy (left + start, left + start + length, warmLeft);

        if (right != nullptr)
            std::copy (right + start, right + start + length, warmRight);

        // filter() is used rather than processSections() because restart() left every ramp in the
        // range settled.
        filter (highCutSection, numSections, warmLeft, right != nullptr ? warmRight : nullptr, length);
        applyDrive (drive, driveOffset, warmLeft, right != nullptr ? warmRight : nullptr, length);
    }
}

//==============================================================================
bool CharacterEq::setCurve (int curve) noexcept
{
    // The same curve returns false and publishes nothing.
    if (curve == design.curve)
        return false;

    design.curve = curve;

    // While the equaliser plays, process() fades the new curve in (after the fade
    // under way, if any); before that there is nothing to fade from.
    if (! heard)
    {
        // Before anything is heard there is no fade; once heard, `running.curve` stays behind and
        // processShaping() notices the difference.
        running.curve = curve;
        updateLowBand();
        updateMidBand();
        updateHighBand();
    }

    publish();
    return true;
}

bool CharacterEq::setLowGain (float db) noexcept
{
    // The clamped value is compared, so after 15 dB is stored as 12, a call with 13 dB also clamps
    // to 12 and returns false.
    if (! sanitiseGain (db) || zorvik::approximatelyEqual (db, design.lowGainDb))
        return false;

    design.lowGainDb = db;
    moveSection (lowBandSection);
    publish();
    return true;
}

bool CharacterEq::setMidGain (float db) noexcept
{
    if (! sanitiseGain (db) || zorvik::approximatelyEqual (db, design.midGainDb))
        return false;

    design.midGainDb = db;
    moveSection (midBandSection);
    publish();
    return true;
}

bool CharacterEq::setHighGain (float db) noexcept
{
    if (! sanitiseGain (db) || zorvik::approximatelyEqual (db, design.highGainDb))
        return false;

    design.highGainDb = db;
    moveSection (highBandSection);
    publish();
    return true;
}

bool CharacterEq::setLowCut (float normalised) noexcept
{
    // The position of the last call has been weighed already (the host sends the same
    // one block after block).
    if (normalised == lowCutPosition)
        return false;

    // The position is remembered even when it maps to the stored frequency, so the next identical
    // call returns at the first check. NaN never equals itself, so a NaN position is weighed on
    // every call and maps to 20 Hz.
    lowCutPosition = normalised;
    const auto hz = cutToHz (normalised);

    // The initial positions 0 and 1 match the default 20 Hz and 20 kHz, so the first host values
    // at those ends change nothing.
    if (zorvik::approximatelyEqual (hz, design.lowCutHz))
        return false;

    design.lowCutHz = hz;
    moveSection (lowCutSection);
    publish();
    return true;
}

bool CharacterEq::setHighCut (float normalised) noexcept
{
    // The position of the last call has been weighed already (the host sends the same
    // one block after block).
    if (normalised == highCutPosition)
        return false;

    highCutPosition = normalised;
    const auto hz = cutToHz (normalised);

    if (zorvik::approximatelyEqual (hz, design.highCutHz))
        return false;

    design.highCutHz = hz;
    moveSection (highCutSection);
    publish();
    return true;
}

//==============================================================================
float CharacterEq::rampTargetFor (Section s) const noexcept
{
    switch (s)
    {
        // The cuts ramp in log Hz and are turned back with exp in updateSection(), so a sweep from
        // 20 Hz to 20 kHz passes each octave at an even pace rather than rushing through the low
        // ones.
        case lowCutSection:   return std::log (design.lowCutHz);
        case highCutSection:  return std::log (design.highCutHz);
        case lowBandSection:  return design.lowGainDb;
        case midBandSection:  return design.midGainDb;
        case highBandSection: return design.highGainDb;
        case numSections:     break;
    }

    return 0.0f;
}

void CharacterEq::moveSection (Section s) noexcept
{
    auto& ramp = ramps[(size_t) s];

    if (! heard)
    {
        // With the ramp settled, updateSection()'s getNext() reports arrival, so the exact design
        // value is used.
        ramp.reset (rampTargetFor (s));
        updateSection (s);
        return;
    }

    // Only the target moves here; the redesigns happen sample by sample in advanceRamps() during
    // processing.
    ramp.setTarget (rampTargetFor (s));
}

bool CharacterEq::isRamping (int firstSection, int endSection) const noexcept
{
    for (auto s = firstSection; s < endSection; ++s)
        if (! ramps[(size_t) s].isSettled())
            return true;

    return false;
}

void CharacterEq::advanceRamps (int firstSection, int endSection) noexcept
{
    for (auto s = firstSection; s < endSection; ++s)
        if (! ramps[(size_t) s].isSettled())
            updateSection ((Section) s);
}

void CharacterEq::updateSection (Section s) noexcept
{
    // A ramp that has arrived gives the target's own value, so a settled filter is
    // exactly the one the design describes.
    auto& ramp = ramps[(size_t) s];
    // getNext() steps the ramp before isSettled() is read, so the step that reaches the target
    // already counts as arrived.
    const auto value = ramp.getNext();
    const auto arrived = ramp.isSettled();

    switch (s)
    {
        case lowCutSection:
            // On arrival the design value is used instead of exp(log(hz)), which can differ in its
            // last bits from the stored frequency.
            running.lowCutHz = arrived ? design.lowCutHz : std::exp (value);
            updateLowCut();
            break;
        case highCutSection:
            running.highCutHz = arrived ? design.highCutHz : std::exp (value);
            updateHighCut();
            break;
        case lowBandSection:
            running.lowGainDb = arrived ? design.lowGainDb : value;
            updateLowBand();
            break;
        case midBandSection:
            running.midGainDb = arrived ? design.midGainDb : value;
            updateMidBand();
            break;
        case highBandSection:
            running.highGainDb = arrived ? design.highGainDb : value;
            updateHighBand();
            break;
        case numSections:
            break;
    }
}

//==============================================================================
void CharacterEq::process (juce::AudioBuffer<float>& block, juce::AudioBuffer<float>* lowCutOutput) noexcept
{
    const auto [left, right] = stereoPointers (block);
    const auto numSamples = block.getNumSamples();

    // A block with no channels is left alone and does not set `heard`.
    if (left == nullptr)
        return;

    auto* cutLeft = lowCutOutput != nullptr ? lowCutOutput->getWritePointer (0) : nullptr;
    // For a mono block the right output pointer stays null, so a one-channel output buffer is
    // enough.
    auto* cutRight = lowCutOutput != nullptr && right != nullptr ? lowCutOutput->getWritePointer (1) : nullptr;
    jassert (lowCutOutput == nullptr || (lowCutOutput->getNumChannels() >= (right != nullptr ? 2 : 1)
                                         && lowCutOutput->getNumSamples() >= numSamples));

    // At rest, every section runs in one pass over the block, each sample through the
    // whole cascade: the same arithmetic as the two stages one after the other.
    if (isAtRest())
    {
        // The tapped cascade writes the low cut's output as it goes, matching the copies made on
        // the slower path below.
        heard = true;
        filter (lowCutSection, numSections, left, right, numSamples, cutLeft, cutRight);
        applyDrive (getCurveSettings (running.curve).drive, driveOffset, left, right, numSamples);
        return;
    }

    // Slower path: the low cut glides by itself, its result is copied out, then shaping fades or
    // glides.
    processLowCut (block);

    if (cutLeft != nullptr)
        juce::FloatVectorOperations::copy (cutLeft, left, numSamples);

    if (cutRight != nullptr)
        juce::FloatVectorOperations::copy (cutRight, right, numSamples);

    processShaping (block);
}

void CharacterEq::processLowCut (juce::AudioBuffer<float>& block) noexcept
{
    const auto [left, right] = stereoPointers (block);

    if (left == nullptr)
        return;

    heard = true;
    processSections (lowCutSection, lowCutSection + 1, left, right, block.getNumSamples());
}

void CharacterEq::processShaping (juce::AudioBuffer<float>& block) noexcept
{
    // A mono block runs through the left lane; the right lane repeats it and is dropped.
    const auto [left, right] = stereoPointers (block);
    const auto numSamples = block.getNumSamples();

    if (left == nullptr)
        return;

    heard = true;

    for (int start = 0; start < numSamples;)
    {
        // Checked at each piece, so a curve chosen during a fade starts its own fade as soon as
        // the current one settles.
        if (curveFade.isSettled() && running.curve != design.curve)
            startCurveFade();

        if (curveFade.isSettled())
        {
            // With no fade left, the rest of the block runs in one call and the loop ends.
            processCurrent (left + start, right != nullptr ? right + start : nullptr, numSamples - start);
            return;
        }

        // A piece ends no later than the fade, so a curve chosen during the fade starts
        // its own at the same sample whatever the block sizes.
        const auto fadeLeft = (int) ((1.0f - curveFade.getCurrent()) * (float) (curveFadeSeconds * design.sampleRate));
        const auto length = juce::jlimit (1, juce::jmin (fadePiece, numSamples - start), fadeLeft);
        processCurveFade (left + start, right != nullptr ? right + start : nullptr, length);
        start += length;
    }
}

void CharacterEq::processSections (int firstSection, int endSection, float* left, float* right, int numSamples) noexcept
{
    // While a setting glides, its filter takes a new design for every sample: coarser
    // steps of a cut sweeping the range would be heard as a zip.
    auto done = 0;

    // Each step redesigns every moving section in the range before filtering one sample; once all
    // ramps settle, the rest goes in one call.
    for (; done < numSamples && isRamping (firstSection, endSection); ++done)
    {
        advanceRamps (firstSection, endSection);
        filter (firstSection, endSection, left + done, right != nullptr ? right + done : nullptr, 1);
    }

    if (done < numSamples)
        filter (firstSection, endSection, left + done, right != nullptr ? right + done : nullptr, numSamples - done);
}

void CharacterEq::processCurrent (float* left, float* right, int numSamples) noexcept
{
    processSections (highCutSection, numSections, left, right, numSamples);
    applyDrive (getCurveSettings (running.curve).drive, driveOffset, left, right, numSamples);
}

void CharacterEq::applyDrive (float drive, DcBlocker& offset, float* left, float* right, int numSamples) noexcept
{
    if (drive <= 0.0f)
    {
        // With no drive the blocker is cleared, so a driven curve chosen later starts it from
        // zero.
        offset.reset();
        return;
    }

    for (auto* samples : { left, right })
        if (samples != nullptr)
            for (auto* sample = samples, *end = samples + numSamples; sample != end; ++sample)
                *sample = std::tanh (*sample * drive) / drive;

    offset.process (left, right, numSamples);
}

void CharacterEq::startCurveFade() noexcept
{
    // Copying the sections, the drive and the blocker with their states lets the previous curve
    // carry on from the same sample as if nothing had changed.
    fadingSections = sections;
    fadingDrive = getCurveSettings (running.curve).drive;
    fadingDriveOffset = driveOffset;

    // The current sections keep their states under the new band designs, so the incoming curve
    // starts from the old signal history.
    running.curve = design.curve;
    updateLowBand();
    updateMidBand();
    updateHighBand();

    curveFade.reset (0.0f);
    curveFade.setTarget (1.0f);
}

void CharacterEq::processCurveFade (float* left, float* right, int numSamples) noexcept
{
    jassert (numSamples <= fadePiece);

    // These stack buffers hold one piece, which is why a piece must not exceed fadePiece.
    float previousLeft[fadePiece], previousRight[fadePiece];
    std::copy (left, left + numSamples, previousLeft);

    if (right != nullptr)
        std::copy (right, right + numSamples, previousRight);

    // The low cut has already run; the previous curve differs only in what follows it.
    std::array<StereoBiquad*, numSections> previous {};
    size_t count = 0;

    // The snapshot's high cut and bands all run here; unlike filter(), flat sections are not left
    // out.
    for (auto s = (size_t) highCutSection; s < fadingSections.size(); ++s)
        previous[count++] = &fadingSections[s];

    StereoBiquad::processCascade (previous.data(), count, previousLeft,
                                  right != nullptr ? previousRight : nullptr, numSamples);
    applyDrive (fadingDrive, fadingDriveOffset, previousLeft, right != nullptr ? previousRight : nullptr, numSamples);

    // The current curve advances its ramps here too, so a gain glide and a curve fade can overlap.
    processCurrent (left, right, numSamples);

    for (int i = 0; i < numSamples; ++i)
    {
        const auto share = curveFade.getNext();
        // A linear mix per sample: with share 0.25, previous 0.8 and new 0.4, the output is 0.8 +
        // 0.25 * (0.4 - 0.8) = 0.7.
        left[i] = previousLeft[i] + share * (left[i] - previousLeft[i]);

        if (right != nullptr)
            right[i] = previousRight[i] + share * (right[i] - previousRight[i]);
    }
}

void CharacterEq::filter (int firstSection, int endSection, float* left, float* right, int numSamples,
                          float* firstOutputLeft, float* firstOutputRight) noexcept
{
    std::array<StereoBiquad*, numSections> used {};
    size_t count = 0;

    for (auto s = (size_t) firstSection; s < (size_t) endSection; ++s)
    {
        auto& section = sections[s];

        // The first section's output is asked for, so it always runs.
        const auto tapped = firstOutputLeft != nullptr && s == (size_t) firstSection;

        if (section.isIdentity() && ringOutRemaining[s] <= 0 && ! tapped)
        {
            // A skipped section's leftover state is cleared, so a later redesign starts it from
            // zero.
            section.reset();
            continue;
        }

        if (section.isIdentity())
            ringOutRemaining[s] -= numSamples;

        used[count++] = &section;
    }

    StereoBiquad::processCascade (used.data(), count, left, right, numSamples, firstOutputLeft, firstOutputRight);
}

//==============================================================================
CharacterEq::Design CharacterEq::getPublishedDesign() noexcept
{
    // Takes whatever design was written most recently, then returns a copy, so the caller holds no
    // reference into the buffer.
    published.pull();
    return published.front();
}

double CharacterEq::getMagnitudeAt (double frequencyHz) const noexcept
{
    return getMagnitudeAt (design, frequencyHz);
}

double CharacterEq::getMagnitudeAt (const Design& d, double frequencyHz) noexcept
{
    // A Response is built per call; for many frequencies, building one Response and reusing it
    // avoids redesigning the sections each time.
    return Response (d).magnitudeAt (frequencyHz);
}

static_assert (CharacterEq::numSectionsInResponse == 5, "one response entry per section");

CharacterEq::Response::Response (const Design& d, bool includeLowCut) noexcept
    : sampleRate (d.sampleRate)
{
    // Without the low cut, the Response describes only what processShaping() applies.
    if (includeLowCut)
        add (designLowCut (d));

    for (const auto& section : { designHighCut (d), designLowBand (d), designMidBand (d), designHighBand (d) })
        add (section);
}

void CharacterEq::Response::add (const std::array<float, 6>& c) noexcept
{
    // The coefficients normalised in single precision, exactly as a filter holds them.
    const auto a0Inverse = c[3] != 0.0f ? 1.0f / c[3] : 0.0f;
    const auto b0 = (double) (c[0] * a0Inverse), b1 = (double) (c[1] * a0Inverse), b2 = (double) (c[2] * a0Inverse);
    const auto a1 = (double) (c[4] * a0Inverse), a2 = (double) (c[5] * a0Inverse);

    // |x0 + x1 z^-1 + x2 z^-2|^2 = x0^2 + x1^2 + x2^2 + 2 (x0 x1 + x1 x2) cos w + 2 x0 x2 cos 2w
    powerTerms[(size_t) numUsed++] = { b0 * b0 + b1 * b1 + b2 * b2, 2.0 * (b0 * b1 + b1 * b2), 2.0 * b0 * b2,
                                       1.0 + a1 * a1 + a2 * a2,     2.0 * (a1 + a1 * a2),      2.0 * a2 };
}

double CharacterEq::Response::magnitudeAt (double frequencyHz) const noexcept
{
    const auto cos1 = std::cos (juce::MathConstants<double>::twoPi * frequencyHz / sampleRate);
    // cos 2w comes from the double-angle identity, saving a second cos call.
    const auto cos2 = 2.0 * cos1 * cos1 - 1.0;
    double power = 1.0;

    for (int s = 0; s < numUsed; ++s)
    {
        const auto& p = powerTerms[(size_t) s];
        const auto numerator = p[0] + p[1] * cos1 + p[2] * cos2;
        const auto denominator = p[3] + p[4] * cos1 + p[5] * cos2;
        // Rounding can push a numerator that should be 0 (a high-pass at 0 Hz, for instance)
        // slightly negative; clamping keeps the final sqrt real.
        power *= juce::jmax (0.0, numerator) / denominator;
    }

    // The product of the sections' powers is the chain's power, so its root is the combined gain.
    return std::sqrt (power);
}

//==============================================================================
void CharacterEq::updateLowBand() noexcept   { assign (lowBandSection,  designLowBand (running)); }
void CharacterEq::updateMidBand() noexcept   { assign (midBandSection,  designMidBand (running)); }
void CharacterEq::updateHighBand() noexcept  { assign (highBandSection, designHighBand (running)); }
// The cuts are designed from `running`, so mid-glide they follow the ramp, not the target.
void CharacterEq::updateLowCut() noexcept    { assign (lowCutSection,   designLowCut (running)); }
void CharacterEq::updateHighCut() noexcept   { assign (highCutSection,  designHighCut (running)); }

void CharacterEq::assign (Section s, const std::array<float, 6>& coefficients) noexcept
{
    auto& section = sections[(size_t) s];
    const auto wasIdentity = section.isIdentity();
    section.setCoefficients (coefficients);

    // A band that has just gone flat still rings with what its old design left in
    // its state; it keeps running until that has died away (the widest band's ring
    // falls by 100 dB in well under 50 ms), then sits out.
    if (section.isIdentity() && ! wasIdentity)
        ringOutRemaining[(size_t) s] = (int) (0.05 * design.sampleRate);
}

void CharacterEq::publish() noexcept
{
    // The target design is published, not `running`, so the other thread sees where a glide ends
    // rather than a point along it.
    published.write (design);
}
