/*
 * A stereo compressor with linked gain, driven by one macro amount, followed by a curve-specific
 * saturation ("Color") stage and a DC blocker. For each pair, the louder channel's level in dB
 * feeds three envelope followers. Each follower's soft-knee reduction is blended into one target,
 * which is capped, smoothed and subtracted from the makeup to give the gain. The shaped output
 * then passes the blocker. The settings for the macro and Color are cached and rebuilt only when
 * their ramps move. A curve change can start a crossfade that processCurveFadeSample() handles
 * pair by pair. process() splits a run into passes over stretches of 64 pairs and must match
 * processSample() on each pair; prepare() has to come first, because it sets every coefficient
 * from the sample rate.
 */
#include "MacroCompressor.h"
#include "WideLoops.h"
#include "DynamicsMath.h"
#include "../JuceCompat.h"

#include <juce_dsp/juce_dsp.h>

namespace
{
    // One glide time for the macro, Color and curve-crossfade ramps: 20 ms.
    constexpr double rampSeconds = 0.02;

    /** max (x, 0) for a level in dB, exactly (x + x is exact), as plain arithmetic: the
        compiler turns the comparison into a branch on the signal otherwise. */
    inline float positivePart (float x) noexcept
    {
        // For example, x = -3 gives (-3 + 3) * 0.5 = 0, and x = 4 gives 8 * 0.5 = 4.
        return (x + std::abs (x)) * 0.5f;
    }
}

// One row per curve, in the order of Curve's fields and indexed by the curve number. w1 and w2
// need not sum to 1, since updateMacroSettings() rescales them; p3 and peakWeight are used as they
// stand.
const std::array<MacroCompressor::Curve, MacroCompressor::numCurves>& MacroCompressor::getCurves() noexcept
{
    //   w1     w2     p3    A1    R1    A2    R2    A3    R3    ratio kneeS  thrS  max    pk
    static const std::array<Curve, numCurves> curves { {
        { 0.55f, 0.35f, 0.1f,  45.0f, 350.0f, 15.0f, 120.0f, 3.0f, 80.0f,  0.85f, 1.3f, 1.0f,  10.0f, 0.25f }, // Polish
        { 0.15f, 0.4f,  0.45f, 30.0f, 180.0f, 8.0f,  60.0f,  0.5f, 35.0f,  1.4f,  0.5f, 1.1f,  14.0f, 0.9f },  // Snap
        { 0.6f,  0.3f,  0.1f,  40.0f, 400.0f, 18.0f, 150.0f, 3.0f, 90.0f,  0.6f,  1.6f, 0.9f,  8.0f,  0.2f },  // Blend Glue
        { 0.45f, 0.25f, 0.3f,  35.0f, 300.0f, 12.0f, 100.0f, 1.0f, 45.0f,  1.0f,  1.0f, 1.0f,  12.0f, 0.65f }, // Dual Drive
        { 0.1f,  0.45f, 0.45f, 25.0f, 160.0f, 6.0f,  50.0f,  0.4f, 30.0f,  1.5f,  0.6f, 1.15f, 16.0f, 0.85f }, // Front Line
        { 0.35f, 0.35f, 0.3f,  30.0f, 220.0f, 10.0f, 80.0f,  0.8f, 40.0f,  1.1f,  1.1f, 1.0f,  13.0f, 0.7f },  // Amber Punch
        { 0.45f, 0.4f,  0.15f, 50.0f, 450.0f, 20.0f, 160.0f, 2.0f, 100.0f, 0.75f, 1.5f, 0.95f, 9.0f,  0.3f },  // Silk
    } };
    return curves;
}

// One row per curve, indexed like getCurves(); the product driveA * driveB sets how fast the drive
// factor grows, and a negative trim (Amber Punch) lowers the shaped output.
const std::array<MacroCompressor::ColorShape, MacroCompressor::numCurves>& MacroCompressor::getColorShapes() noexcept
{
    static const std::array<ColorShape, numCurves> shapes { {
        { 0.5f,  1.2f, 0.15f, 0.7f,  0.1f },   // Polish
        { 0.9f,  1.8f, 0.05f, 0.25f, 0.25f },  // Snap
        { 0.35f, 1.0f, 0.1f,  0.8f,  0.05f },  // Blend Glue
        { 0.55f, 1.3f, 0.12f, 0.5f,  0.12f },  // Dual Drive
        { 0.7f,  1.5f, 0.08f, 0.35f, 0.2f },   // Front Line
        { 1.0f,  1.6f, 0.35f, 0.6f,  -0.15f }, // Amber Punch
        { 0.4f,  1.1f, 0.05f, 0.85f, 0.05f },  // Silk
    } };
    return shapes;
}

//==============================================================================
void MacroCompressor::Follower::setTimes (float attackMs, float releaseMs) noexcept
{
    // The times are in ms and the coefficients depend on the follower's own sampleRate, so that
    // field must be set before this runs, as prepare() does before updateCurveTimes().
    attackCoefficient  = dynamics::onePoleCoefficient (attackMs * 0.001f, sampleRate);
    releaseCoefficient = dynamics::onePoleCoefficient (releaseMs * 0.001f, sampleRate);
}

float MacroCompressor::Follower::process (float levelDb) noexcept
{
    // The envelope is the follower's only state; it carries from call to call and is cleared to
    // silence by reset().
    envelopeDb = dynamics::smoothRiseFall (envelopeDb, levelDb, attackCoefficient, releaseCoefficient);
    return envelopeDb;
}

//==============================================================================
void MacroCompressor::prepare (double newSampleRate)
{
    // The order here matters: the sample rate must be in place before any coefficient, follower
    // time or ramp is derived from it.
    sampleRate = newSampleRate;
    prepared = true;

    macro.prepare (sampleRate, rampSeconds);
    macro.reset (0.0f);
    color.prepare (sampleRate, rampSeconds);
    color.reset (100.0f);

    // The reduction smoother has fixed times for every curve, 2 ms up and 12 ms down, and it
    // carries the reduction across a curve change.
    reductionAttackCoefficient  = dynamics::onePoleCoefficient (0.002f, sampleRate);
    reductionReleaseCoefficient = dynamics::onePoleCoefficient (0.012f, sampleRate);

    for (auto& follower : followers)
        follower.sampleRate = sampleRate;

    curveFade.prepare (sampleRate, rampSeconds);
    colorOffset.prepare (sampleRate);

    updateCurveTimes();
    // -1 lies outside the 0-100 range of both amounts, so the caches in nextGainDb(),
    // steadyGainsDb() and nextColor() miss on the first sample and rebuild.
    settingsMacro = -1.0f;
    colorAmount = -1.0f;
    // The settings are built now so the getters report real values before any sample is processed.
    updateMacroSettings (macro.getCurrent());
    reset();
}

void MacroCompressor::reset() noexcept
{
    // Every follower starts from silence, so the first loud samples are met by the attack side of
    // each envelope.
    for (auto& follower : followers)
        follower.envelopeDb = dynamics::silenceDb;

    gainReductionDb = 0.0f;
    colorOffset.reset();
    fadingFromCurve = curve;
    // A settled fade (share 1) with fadingFromCurve equal to curve means no crossfade is pending.
    curveFade.reset (1.0f);
    // With started cleared, the next setCurve() lands at once instead of fading.
    started = false;
}

void MacroCompressor::setCurve (int curveIndex) noexcept
{
    // Out-of-range indices clamp: 9 selects curve 6 and -2 selects curve 0.
    const auto newCurve = juce::jlimit (0, numCurves - 1, curveIndex);

    if (newCurve == curve)
        return;

    if (started)
    {
        // The makeup fades from where it is heard now.
        const auto share = curveFade.getCurrent();
        // The makeup heard now, blended by the fade's share. For example, from Polish (ratioScale
        // 0.85) to Snap (1.4) at macro 50, the makeups are 2.55 and 4.2 dB; at share 0.5 that
        // gives 2.55 + 0.5 * 1.65 = 3.375 dB.
        const auto heardMakeupDb = makeupDbFor (fadingFromCurve, macro.getCurrent())
                                 + share * (makeupDbFor (curve, macro.getCurrent()) - makeupDbFor (fadingFromCurve, macro.getCurrent()));
        // If a fade is cut short, the Color stage restarts from whichever of the two curves has
        // the larger share: below 0.5 the older one stays.
        fadingFromCurve = share < 0.5f ? fadingFromCurve : curve;
        fadingFromMakeupDb = heardMakeupDb;
        curveFade.reset (0.0f);
        curveFade.setTarget (1.0f);
    }
    else
    {
        // Before the first sample there is nothing to fade from, so the new curve takes over at
        // once.
        fadingFromCurve = newCurve;
        curveFade.reset (1.0f);
    }

    curve = newCurve;
    settingsMacro = -1.0f; // the curve scales the macro's settings too
    updateCurveTimes();
}

float MacroCompressor::makeupDbFor (int curveIndex, float macroValue) noexcept
{
    const auto m = juce::jlimit (0.0f, 100.0f, macroValue);
    // This repeats the makeup slope of updateMacroSettings() and must stay in step with it. For
    // example, m = 75 gives 3 + 4 * 0.5 = 5 dB before the curve's scaling.
    const auto baseMakeup = m <= 50.0f ? 3.0f * m / 50.0f : 3.0f + 4.0f * (m - 50.0f) / 50.0f;
    return baseMakeup * getCurves()[(size_t) curveIndex].ratioScale;
}

void MacroCompressor::setMacro (float amount) noexcept
{
    const auto target = juce::jlimit (0.0f, 100.0f, amount);

    if (! prepared)
        macro.reset (target);   // no rate to glide at yet
    else if (! zorvik::approximatelyEqual (target, macro.getTarget()))
        macro.setTarget (target);
}

void MacroCompressor::setColor (float amount) noexcept
{
    const auto target = juce::jlimit (0.0f, 100.0f, amount);

    if (! prepared)
        color.reset (target);
    else if (! zorvik::approximatelyEqual (target, color.getTarget()))
        color.setTarget (target);
}

void MacroCompressor::updateCurveTimes() noexcept
{
    // Followers 0, 1 and 2 take the row's first, second and third attack and release pairs in
    // turn.
    const auto& row = getCurves()[(size_t) curve];
    followers[0].setTimes (row.attack1Ms, row.release1Ms);
    followers[1].setTimes (row.attack2Ms, row.release2Ms);
    followers[2].setTimes (row.attack3Ms, row.release3Ms);
}

void MacroCompressor::updateMacroSettings (float macroValue) noexcept
{
    const auto m = juce::jlimit (0.0f, 100.0f, macroValue);
    float baseThreshold, baseRatio, baseKnee, baseMakeup;

    // Two linear halves that meet at m = 50. From 0 to 50 to 100, the threshold goes 0, -8, -16
    // dB, the ratio 1, 3, 6, the knee 12, 12, 6 dB and the makeup 0, 3, 7 dB, before the curve
    // scales them.
    if (m <= 50.0f)
    {
        const auto t = m / 50.0f;
        baseThreshold = -8.0f * t;
        baseRatio = 2.0f * t + 1.0f;
        baseKnee = 12.0f;
        baseMakeup = 3.0f * t;
    }
    else
    {
        const auto u = (m - 50.0f) / 50.0f;
        baseThreshold = -8.0f - 8.0f * u;
        baseRatio = 3.0f + 3.0f * u;
        baseKnee = 12.0f - 6.0f * u;
        baseMakeup = 3.0f + 4.0f * u;
    }

    const auto& row = getCurves()[(size_t) curve];
    // For example, Snap at m = 100 gives a threshold of -17.6 dB, a ratio of 5 * 1.4 + 1 = 8, a
    // knee of 3 dB and a makeup of 9.8 dB.
    thresholdDb = baseThreshold * row.thresholdScale;
    ratio = std::max ((baseRatio - 1.0f) * row.ratioScale + 1.0f, 1.0f);
    // The floor keeps kneeFactor finite, since it divides by the knee.
    kneeDb = std::max (baseKnee * row.kneeScale, 0.01f);
    makeupDb = baseMakeup * row.ratioScale;
    makeupGain = dynamics::fastDbToGain (makeupDb);

    // What the knee needs on every sample, worked out once per setting.
    slope = 1.0f - 1.0f / ratio;
    // With this factor, the parabola at the knee's top end is knee² * factor = slope * knee / 2,
    // which is exactly the line's value at x = knee / 2.
    kneeFactor = slope / (2.0f * kneeDb);
    // This rescales w1 and w2 to sum to 1; Polish, for example, gives 0.55 / 0.9 ≈ 0.611 and
    // 0.389. The floor avoids a division by zero.
    const auto weightScale = 1.0f / std::max (row.w1 + row.w2, 0.0001f);
    weight1 = row.w1 * weightScale;
    weight2 = row.w2 * weightScale;
}

forcedinline float MacroCompressor::kneeReduction (float envelopeDb, float threshold, float knee, float factor, float lineSlope) noexcept
{
    // Below the knee nothing, in it the parabola, above it the straight line. The
    // parabola is 0 where the knee starts, touches the line where it ends and lies above
    // the line everywhere, so with the level held inside the knee for the parabola, the
    // larger of the two is the curve: worked out without a branch on the signal.
    const auto x = envelopeDb - threshold;
    const auto halfKnee = knee * 0.5f;
    // Example with a threshold of -8, a knee of 12 and a ratio of 3 (slope 2/3, factor ≈ 0.0278).
    // At -20 dB, x is -12, clamped to -6, so the parabola is 0; the line is negative, giving 0. At
    // -8 dB, intoKnee is 6, giving 36 * 0.0278 = 1 dB. At 0 dB, the parabola is 4 and the line is
    // 5.33, so the reduction is 5.33 dB.
    const auto intoKnee = std::min (std::max (x, -halfKnee), halfKnee) + halfKnee;
    const auto inKnee = intoKnee * intoKnee * factor;
    return std::max (inKnee, lineSlope * x);
}

float MacroCompressor::computeGainReduction (float envelopeDb) const noexcept
{
    return kneeReduction (envelopeDb, thresholdDb, kneeDb, kneeFactor, slope);
}

forcedinline float MacroCompressor::shape (float x, float drive, const ColorShape& row, float d, float inverseTanhOfD) noexcept
{
    // A sign-preserving square is added before the clipper, and it grows with the drive.
    const auto e = x + std::abs (x) * x * (0.2f * drive * row.squareWeight);
    // Multiplying by 1 / tanh (d) makes the tanh part reach 1 at e = 1.
    const auto tanhPart = dynamics::fastTanh (e * d) * inverseTanhOfD;
    const auto rational = e / (std::abs (e) * d * 0.5f + 1.0f);
    const auto h = tanhPart + (rational - tanhPart) * row.rationalBlend;
    // This mixes the dry sample with the shaped one by the drive; at drive 0 the result is x
    // itself.
    return x + drive * (h * (1.0f + 0.05f * drive * row.trim) - x);
}

ZORVIK_WIDE_LOOPS
void MacroCompressor::shapeRun (float* samples, int numSamples, float drive, const ColorShape& row,
                                float d, float inverseTanhOfD) noexcept
{
    // The samples do not depend on each other, so the loop carries no state from one to the next.
    for (int i = 0; i < numSamples; ++i)
        samples[i] = shape (samples[i], drive, row, d, inverseTanhOfD);
}

float MacroCompressor::saturate (float sample, float drive) const noexcept
{
    const auto& row = getColorShapes()[(size_t) curve];
    // This is the same factor nextColor() caches, rebuilt on every call and taken from the current
    // curve even during a crossfade.
    const auto d = 1.0f + 2.5f * drive * row.driveB * row.driveA;
    return shape (sample, drive, row, d, 1.0f / std::tanh (d));
}

float MacroCompressor::nextGainDb (float level) noexcept
{
    // The settings move with the macro on every sample of a ramp.
    const auto macroValue = macro.getNext();

    if (! zorvik::exactlyEqual (macroValue, settingsMacro))
    {
        settingsMacro = macroValue;
        updateMacroSettings (macroValue);
    }

    // Each follower's envelope gets its own knee reduction, all three with the same threshold,
    // ratio and knee.
    const auto g1 = computeGainReduction (followers[0].process (level));
    const auto g2 = computeGainReduction (followers[1].process (level));
    const auto g3 = computeGainReduction (followers[2].process (level));

    const auto& row = getCurves()[(size_t) curve];
    const auto blend = weight2 * g2 + weight1 * g1;
    // Follower 3 adds only by how far p3 * g3 exceeds the blend. For example, with Polish weights,
    // g1 = 2 and g2 = 4 give a blend of 2.78; g3 = 6 gives 0.6 - 2.78 < 0, so nothing is added.
    const auto combined = positivePart (g3 * row.p3 - blend) * row.peakWeight + blend;
    // The curve's cap, for example 10 dB for Polish.
    const auto target = std::min (row.maxReductionDb, combined);

    gainReductionDb = dynamics::smoothRiseFall (gainReductionDb, target, reductionAttackCoefficient, reductionReleaseCoefficient);

    // The result is still in dB; callers turn it into a gain.
    return makeupDb - gainReductionDb;
}

void MacroCompressor::steadyGainsDb (float* levels, int numSamples) noexcept
{
    // The macro rests, so the settings hold for the whole run: what nextGainDb() does,
    // with every setting and state in locals so the chain stays in registers.
    const auto macroValue = macro.getTarget();

    if (! zorvik::exactlyEqual (macroValue, settingsMacro))
    {
        settingsMacro = macroValue;
        updateMacroSettings (macroValue);
    }

    // The three followers run side by side in the lanes of one register (the fourth
    // lane idles), and so does the knee of each. A follower that rises slower than it
    // falls is kept negated in its lane: its right step is then the larger of the two
    // as well, so every lane takes the larger one, as smoothRiseFall() would choose.
    using Lanes = juce::dsp::SIMDRegister<float>;
    const auto lanes = [] (float a, float b, float c, float d)
    {
        // The alignment suits the raw array that the register is loaded from.
        alignas (16) const float values[] = { a, b, c, d };
        return Lanes::fromRawArray (values);
    };

    float signs[3];
    float rises[3], falls[3];

    for (size_t k = 0; k < 3; ++k)
    {
        rises[k] = followers[k].attackCoefficient;
        falls[k] = followers[k].releaseCoefficient;
        // Where the attack coefficient exceeds the release coefficient, the lane is negated; max
        // (-a, -b) = -min (a, b) then picks the step that smoothRiseFall() would.
        signs[k] = rises[k] <= falls[k] ? 1.0f : -1.0f;
    }

    const auto laneSigns = lanes (signs[0], signs[1], signs[2], 1.0f);
    const auto rise = lanes (rises[0], rises[1], rises[2], 0.0f);
    const auto fall = lanes (falls[0], falls[1], falls[2], 0.0f);
    // The level's share is multiplied by the lane signs so it enters a negated lane negated as
    // well. The fourth lane, with rise 0 and rest 1, just copies the level and is never read.
    const auto riseRest = lanes (1.0f - rises[0], 1.0f - rises[1], 1.0f - rises[2], 1.0f) * laneSigns;
    const auto fallRest = lanes (1.0f - falls[0], 1.0f - falls[1], 1.0f - falls[2], 1.0f) * laneSigns;
    const auto threshold = Lanes::expand (thresholdDb), halfKnee = Lanes::expand (kneeDb * 0.5f);
    const auto negativeHalfKnee = Lanes::expand (-(kneeDb * 0.5f));
    const auto factor = Lanes::expand (kneeFactor), lineSlope = Lanes::expand (slope);

    const auto& row = getCurves()[(size_t) curve];
    const auto w1 = weight1, w2 = weight2, p3 = row.p3, peakWeight = row.peakWeight, maxReduction = row.maxReductionDb;
    const auto reductionAttack = reductionAttackCoefficient, reductionRelease = reductionReleaseCoefficient;
    const auto makeup = makeupDb;

    // The envelopes are loaded in the same negated form the loop works in.
    auto envelopes = lanes (followers[0].envelopeDb, followers[1].envelopeDb, followers[2].envelopeDb, 0.0f) * laneSigns;
    auto reduction = gainReductionDb;

    for (int i = 0; i < numSamples; ++i)
    {
        const auto level = Lanes::expand (levels[i]);
        envelopes = Lanes::max (envelopes * fall + level * fallRest, envelopes * rise + level * riseRest);

        // The knee, as kneeReduction() works it out.
        const auto x = envelopes * laneSigns - threshold;
        const auto intoKnee = Lanes::min (halfKnee, Lanes::max (negativeHalfKnee, x)) + halfKnee;
        const auto g = Lanes::max (lineSlope * x, intoKnee * intoKnee * factor);

        // From here on, the steps match nextGainDb(), one lane at a time.
        const auto g1 = g[0], g2 = g[1], g3 = g[2];
        const auto blend = w2 * g2 + w1 * g1;
        const auto combined = positivePart (g3 * p3 - blend) * peakWeight + blend;
        const auto target = std::min (maxReduction, combined);

        reduction = dynamics::smoothRiseFall (reduction, target, reductionAttack, reductionRelease);
        levels[i] = makeup - reduction;
    }

    // The state is stored un-negated, so nextGainDb() can resume from it on the next sample.
    envelopes = envelopes * laneSigns;

    for (size_t k = 0; k < 3; ++k)
        followers[k].envelopeDb = envelopes[k];

    gainReductionDb = reduction;
}

void MacroCompressor::nextColor() noexcept
{
    const auto colorValue = color.getNext();

    // A changed curve also forces a rebuild, since the drive factor depends on its ColorShape row;
    // colorCurve starts at -1, so the first call always rebuilds.
    if (! zorvik::exactlyEqual (colorValue, colorAmount) || curve != colorCurve)
    {
        const auto& shapeRow = getColorShapes()[(size_t) curve];
        colorAmount = colorValue;
        colorCurve = curve;
        // Color 50 gives a drive of 0.5^1.5 ≈ 0.354, and Color 100 gives 1.
        colorDrive = std::pow (juce::jlimit (0.0f, 1.0f, colorValue / 100.0f), 1.5f);
        colorDriveFactor = 1.0f + 2.5f * colorDrive * shapeRow.driveB * shapeRow.driveA;
        colorInverseTanhOfDriveFactor = 1.0f / std::tanh (colorDriveFactor);
    }
}

float MacroCompressor::colorOffsetShare() const noexcept
{
    // The share reaches 1 at a drive of 0.01, which is Color ≈ 4.6 %.
    return std::min (1.0f, colorDrive * 100.0f);
}

void MacroCompressor::removeColorOffset (float& left, float& right) noexcept
{
    // At this drive the callers skip the shaping; the blocker's state is cleared, so it starts
    // fresh when Color returns.
    if (colorDrive <= 0.0001f)
    {
        colorOffset.reset();
        return;
    }

    const auto share = colorOffsetShare();
    auto blockedLeft = left, blockedRight = right;
    // The blocker always runs on copies, so its state keeps moving even when only part of its
    // output is used.
    colorOffset.processPair (blockedLeft, blockedRight);

    if (share >= 1.0f)
    {
        left = blockedLeft;
        right = blockedRight;
    }
    else
    {
        left += share * (blockedLeft - left);
        right += share * (blockedRight - right);
    }
}

void MacroCompressor::removeColorOffset (float* left, float* right, int numSamples) noexcept
{
    if (colorDrive <= 0.0001f)
    {
        colorOffset.reset();
        return;
    }

    // At full share the blocker runs over the whole run at once; otherwise each pair is mixed by
    // the share.
    if (colorOffsetShare() >= 1.0f)
    {
        colorOffset.process (left, right, numSamples);
        return;
    }

    for (int i = 0; i < numSamples; ++i)
        removeColorOffset (left[i], right[i]);
}

void MacroCompressor::processCurveFadeSample (float& left, float& right, float levelDb) noexcept
{
    const auto share = curveFade.getNext();
    const auto gainDb = nextGainDb (levelDb);
    // At share 0 the makeup is fully the old one and at share 1 none of the shift remains. For
    // example, from 2.55 to 4.2 dB at share 0.25, the shift is -1.24, so 2.96 dB is heard.
    const auto makeupShift = (1.0f - share) * (fadingFromMakeupDb - makeupDb);
    const auto gain = dynamics::fastDbToGain (gainDb + makeupShift);
    left  *= gain;
    right *= gain;

    nextColor();

    if (colorDrive > 0.0001f)
    {
        const auto& newRow = getColorShapes()[(size_t) curve];
        const auto& oldRow = getColorShapes()[(size_t) fadingFromCurve];
        // The old curve's factor is rebuilt on every sample because the drive may be gliding too.
        const auto oldFactor = 1.0f + 2.5f * colorDrive * oldRow.driveB * oldRow.driveA;
        const auto oldInverseTanh = 1.0f / std::tanh (oldFactor);

        for (auto* sample : { &left, &right })
        {
            const auto before = shape (*sample, colorDrive, oldRow, oldFactor, oldInverseTanh);
            // Both curves shape the same sample, and their results are blended by the fade's
            // share.
            const auto after = shape (*sample, colorDrive, newRow, colorDriveFactor, colorInverseTanhOfDriveFactor);
            *sample = before + share * (after - before);
        }
    }

    removeColorOffset (left, right);
}

void MacroCompressor::processSample (float& left, float& right) noexcept
{
    // This is set before anything else, so a setCurve() made from here on fades.
    started = true;

    if (! curveFade.isSettled())
    {
        processCurveFadeSample (left, right, dynamics::fastLevelDb (std::max (std::abs (left), std::abs (right))));
        return;
    }

    // The gain is linked: both channels take the gain worked out from the louder one's level.
    const auto gain = dynamics::fastDbToGain (nextGainDb (dynamics::fastLevelDb (std::max (std::abs (left), std::abs (right)))));
    left  *= gain;
    right *= gain;

    nextColor();

    if (colorDrive > 0.0001f)
    {
        const auto& shapeRow = getColorShapes()[(size_t) curve];
        left  = shape (left,  colorDrive, shapeRow, colorDriveFactor, colorInverseTanhOfDriveFactor);
        right = shape (right, colorDrive, shapeRow, colorDriveFactor, colorInverseTanhOfDriveFactor);
    }

    removeColorOffset (left, right);
}

void MacroCompressor::process (float* left, float* right, int numSamples) noexcept
{
    // Pass by pass over a stretch: the levels, the followers and smoothers (the only
    // chain from sample to sample), the gains, then the Color stage. Only the middle
    // pass goes sample by sample; the result is what processSample() gives pair by pair.
    constexpr int stretch = 64;
    // Levels in dB, then the gains in dB that replace them in place.
    float values[stretch];

    if (numSamples > 0)
        started = true;

    for (int start = 0; start < numSamples; start += stretch)
    {
        // The last stretch may be shorter than 64.
        const auto length = std::min (stretch, numSamples - start);
        auto* l = left + start;
        auto* r = right + start;

        // All levels are taken from the untouched input before any gain is applied.
        dynamics::fastStereoLevelsDb (l, r, values, length);

        if (! curveFade.isSettled())
        {
            // A new curve coming in: pair by pair until its crossfade has ended.
            int i = 0;

            // If the fade ends partway through the stretch, the remaining pairs take the ordinary
            // per-pair path.
            for (; i < length && ! curveFade.isSettled(); ++i)
                processCurveFadeSample (l[i], r[i], values[i]);

            for (; i < length; ++i)
                processSample (l[i], r[i]);

            continue;
        }

        if (! macro.isSettled())
        {
            // The settings move with the macro on every sample of a ramp.
            for (int i = 0; i < length; ++i)
                values[i] = nextGainDb (values[i]);
        }
        else
        {
            steadyGainsDb (values, length);
        }

        // The gains are still in dB here and are applied to both channels.
        dynamics::applyGainsDb (l, r, values, length);

        // A Color ramp, or a curve the cached drive was not built for, sends the stage sample by
        // sample through nextColor().
        if (! color.isSettled() || curve != colorCurve)
        {
            // The drive moves on every sample of a Color ramp.
            const auto& shapeRow = getColorShapes()[(size_t) curve];

            for (int i = 0; i < length; ++i)
            {
                nextColor();

                if (colorDrive > 0.0001f)
                {
                    l[i] = shape (l[i], colorDrive, shapeRow, colorDriveFactor, colorInverseTanhOfDriveFactor);
                    r[i] = shape (r[i], colorDrive, shapeRow, colorDriveFactor, colorInverseTanhOfDriveFactor);
                }

                removeColorOffset (l[i], r[i]);
            }
        }
        else
        {
            // The drive is fixed for the whole stretch, so each channel is shaped in one run and
            // the offset is removed in one batch.
            if (colorDrive > 0.0001f)
            {
                const auto& shapeRow = getColorShapes()[(size_t) curve];

                for (auto* channel : { l, r })
                    shapeRun (channel, length, colorDrive, shapeRow, colorDriveFactor, colorInverseTanhOfDriveFactor);
            }

            removeColorOffset (l, r, length);
        }
    }
}
