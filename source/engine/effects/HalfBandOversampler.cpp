#include "HalfBandOversampler.h"

namespace
{
    static_assert (juce::dsp::SIMDRegister<float>::SIMDNumElements == 4, "the filters run four lanes side by side");

    /** The all-pass coefficients of one half-band design: those of the branch without
        the extra delay in the first two lanes, those of the delayed branch in the other
        two. Sections a branch lacks get the coefficient 1, (1 + z^-1) / (1 + z^-1). */
    template <size_t numSections>
    std::array<juce::dsp::SIMDRegister<float>, numSections> designBranches (float transitionWidth, float stopbandDb, double& delay)
    {
        const auto design = juce::dsp::FilterDesign<float>::designIIRLowpassHalfBandPolyphaseAllpassMethod (transitionWidth, stopbandDb);
        const auto& alphas = design.alpha;
        jassert ((size_t) alphas.size() <= 2 * numSections);

        std::array<juce::dsp::SIMDRegister<float>, numSections> lanes;

        // Each section is (a + z^-2) / (1 + a z^-2) at the doubled rate, which delays
        // low frequencies by 2 (1 - a) / (1 + a) samples there; the second branch is one
        // sample later again. The filter's delay is the mean of the two branches'.
        double branchDelays[2] = { 0.0, 1.0 };

        for (size_t section = 0; section < numSections; ++section)
        {
            alignas (16) float values[4];

            for (size_t branch = 0; branch < 2; ++branch)
            {
                const auto index = (int) (2 * section + branch);
                const auto alpha = index < alphas.size() ? (float) alphas[index] : 1.0f;
                values[2 * branch] = values[2 * branch + 1] = alpha;
                branchDelays[branch] += 2.0 * (1.0 - (double) alpha) / (1.0 + (double) alpha);
            }

            lanes[section] = juce::dsp::SIMDRegister<float>::fromRawArray (values);
        }

        delay = 0.5 * (branchDelays[0] + branchDelays[1]);
        return lanes;
    }

    /** One sample through a chain of all-pass sections, four lanes at a time. */
    template <size_t numSections>
    forcedinline juce::dsp::SIMDRegister<float> runSections (juce::dsp::SIMDRegister<float> x,
                                                             const std::array<juce::dsp::SIMDRegister<float>, numSections>& coefficients,
                                                             std::array<juce::dsp::SIMDRegister<float>, numSections>& state) noexcept
    {
        for (size_t s = 0; s < numSections; ++s)
        {
            const auto y = coefficients[s] * x + state[s];
            state[s] = x - coefficients[s] * y;
            x = y;
        }

        return x;
    }
} // namespace

HalfBandOversampler::HalfBandOversampler()
    : HalfBandOversampler (Design { 0.05f, -90.0f, 0.06f, -75.0f })
{
}

HalfBandOversampler::HalfBandOversampler (Design design)
{
    double upDelay = 0.0, downDelay = 0.0;
    upCoefficients = designBranches<upSections> (design.upTransition, design.upStopbandDb, upDelay);
    downCoefficients = designBranches<downSections> (design.downTransition, design.downStopbandDb, downDelay);

    // Both delays are in samples of the doubled rate.
    latency = (float) (0.5 * (upDelay + downDelay));
    reset();
}

void HalfBandOversampler::initProcessing (size_t maximumBlockSize)
{
    upsampled.setSize (2, (int) juce::jmax ((size_t) 1, maximumBlockSize) * 2, false, true, false);
    reset();
}

void HalfBandOversampler::reset() noexcept
{
    upState.fill (Lanes (0.0f));
    downState.fill (Lanes (0.0f));
    delayedLeft = delayedRight = 0.0f;
    upsampled.clear();
}

juce::dsp::AudioBlock<float> HalfBandOversampler::processSamplesUp (const juce::dsp::AudioBlock<const float>& block) noexcept
{
    const auto numSamples = juce::jmin ((int) block.getNumSamples(), upsampled.getNumSamples() / 2);
    jassert (numSamples == (int) block.getNumSamples());
    jassert (block.getNumChannels() >= 2);

    const auto* left = block.getChannelPointer (0);
    const auto* right = block.getChannelPointer (juce::jmin ((size_t) 1, block.getNumChannels() - 1));
    auto* upLeft = upsampled.getWritePointer (0);
    auto* upRight = upsampled.getWritePointer (1);

    // The coefficients and the state in locals, so the chain stays in registers.
    auto coefficients = upCoefficients;
    auto state = upState;

    for (int i = 0; i < numSamples; ++i)
    {
        alignas (16) float lanes[4] = { left[i], right[i], left[i], right[i] };
        const auto y = runSections (Lanes::fromRawArray (lanes), coefficients, state);
        y.copyToRawArray (lanes);

        upLeft[2 * i]      = lanes[0];
        upRight[2 * i]     = lanes[1];
        upLeft[2 * i + 1]  = lanes[2];
        upRight[2 * i + 1] = lanes[3];
    }

    upState = state;
    return juce::dsp::AudioBlock<float> (upsampled).getSubBlock (0, (size_t) numSamples * 2);
}

void HalfBandOversampler::processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept
{
    const auto numSamples = juce::jmin ((int) block.getNumSamples(), upsampled.getNumSamples() / 2);
    jassert (numSamples == (int) block.getNumSamples());
    jassert (block.getNumChannels() >= 2);

    auto* left = block.getChannelPointer (0);
    auto* right = block.getChannelPointer (juce::jmin ((size_t) 1, block.getNumChannels() - 1));
    const auto* upLeft = upsampled.getReadPointer (0);
    const auto* upRight = upsampled.getReadPointer (1);

    auto coefficients = downCoefficients;
    auto state = downState;
    auto lastLeft = delayedLeft, lastRight = delayedRight;

    for (int i = 0; i < numSamples; ++i)
    {
        // Even samples into the first branch, odd ones into the delayed branch; the
        // output is the mean of the first branch's newest and the delayed branch's
        // previous result.
        alignas (16) float lanes[4] = { upLeft[2 * i], upRight[2 * i], upLeft[2 * i + 1], upRight[2 * i + 1] };
        const auto y = runSections (Lanes::fromRawArray (lanes), coefficients, state);
        y.copyToRawArray (lanes);

        left[i]  = (lastLeft  + lanes[0]) * 0.5f;
        right[i] = (lastRight + lanes[1]) * 0.5f;
        lastLeft = lanes[2];
        lastRight = lanes[3];
    }

    downState = state;
    delayedLeft = lastLeft;
    delayedRight = lastRight;
}
