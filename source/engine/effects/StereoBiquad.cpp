#include "StereoBiquad.h"

void StereoBiquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    // The same normalisation as Biquad: one over a0 multiplied in, and a0 of 0 gives a
    // silent section rather than infinities.
    const auto a0 = design[3];
    const auto a0Inverse = a0 != 0.0f ? 1.0f / a0 : 0.0f;

    const auto nb0 = design[0] * a0Inverse;
    const auto nb1 = design[1] * a0Inverse;
    const auto nb2 = design[2] * a0Inverse;
    const auto na1 = design[4] * a0Inverse;
    const auto na2 = design[5] * a0Inverse;

    b0 = Lanes::expand (nb0);
    b1 = Lanes::expand (nb1);
    b2 = Lanes::expand (nb2);
    a1 = Lanes::expand (na1);
    a2 = Lanes::expand (na2);
    identity = nb0 == 1.0f && nb1 == na1 && nb2 == na2;
}

void StereoBiquad::reset() noexcept
{
    state1 = Lanes::expand (0.0f);
    state2 = Lanes::expand (0.0f);
}

namespace
{
    /** Runs count sections one sample at a time on a local copy, so their states stay
        in registers and each section's wait on its previous sample overlaps the others'
        work. A right pointer of nullptr runs the left channel alone. With tapped, what
        left the first section is kept on the way in firstLeft and firstRight. */
    template <size_t count, bool tapped>
    void runSections (StereoBiquad* const* used, float* left, float* right, int numSamples,
                      float* firstLeft, float* firstRight) noexcept
    {
        if constexpr (count > 0)
        {
            using Lanes = StereoBiquad::Lanes;
            constexpr auto lanes = Lanes::SIMDNumElements;
            constexpr int framesPerRun = 64;

            std::array<StereoBiquad, count> local;

            for (size_t s = 0; s < local.size(); ++s)
                local[s] = *used[s];

            // The two channels are laid out as whole registers first, so no load waits
            // on the stores that assembled it.
            alignas (16) float frames[framesPerRun * lanes] = {};
            alignas (16) float firstFrames[tapped ? framesPerRun * lanes : lanes] = {};
            auto* const rightIn = right != nullptr ? right : left;

            for (int start = 0; start < numSamples; start += framesPerRun)
            {
                const auto numFrames = juce::jmin (framesPerRun, numSamples - start);

                for (int i = 0; i < numFrames; ++i)
                {
                    frames[(size_t) i * lanes]     = left[start + i];
                    frames[(size_t) i * lanes + 1] = rightIn[start + i];
                }

                for (int i = 0; i < numFrames; ++i)
                {
                    auto* frame = frames + (size_t) i * lanes;
                    auto x = local[0].processSample (Lanes::fromRawArray (frame));

                    if constexpr (tapped)
                        x.copyToRawArray (firstFrames + (size_t) i * lanes);

                    for (size_t s = 1; s < count; ++s)
                        x = local[s].processSample (x);

                    x.copyToRawArray (frame);
                }

                for (int i = 0; i < numFrames; ++i)
                    left[start + i] = frames[(size_t) i * lanes];

                if (right != nullptr)
                    for (int i = 0; i < numFrames; ++i)
                        right[start + i] = frames[(size_t) i * lanes + 1];

                if constexpr (tapped)
                {
                    for (int i = 0; i < numFrames; ++i)
                        firstLeft[start + i] = firstFrames[(size_t) i * lanes];

                    if (right != nullptr && firstRight != nullptr)
                        for (int i = 0; i < numFrames; ++i)
                            firstRight[start + i] = firstFrames[(size_t) i * lanes + 1];
                }
            }

            for (size_t s = 0; s < local.size(); ++s)
                *used[s] = local[s];
        }
    }

    template <bool tapped>
    void runCascade (StereoBiquad* const* sections, size_t count, float* left, float* right, int numSamples,
                     float* firstLeft, float* firstRight) noexcept
    {
        switch (count)
        {
            case 1:  runSections<1, tapped> (sections, left, right, numSamples, firstLeft, firstRight); break;
            case 2:  runSections<2, tapped> (sections, left, right, numSamples, firstLeft, firstRight); break;
            case 3:  runSections<3, tapped> (sections, left, right, numSamples, firstLeft, firstRight); break;
            case 4:  runSections<4, tapped> (sections, left, right, numSamples, firstLeft, firstRight); break;
            case 5:  runSections<5, tapped> (sections, left, right, numSamples, firstLeft, firstRight); break;
            default: break;
        }
    }
} // namespace

void StereoBiquad::processCascade (StereoBiquad* const* sections, size_t count, float* left, float* right, int numSamples,
                                   float* firstOutputLeft, float* firstOutputRight) noexcept
{
    jassert (count <= maxCascadeLength);

    if (firstOutputLeft != nullptr)
        runCascade<true> (sections, count, left, right, numSamples, firstOutputLeft, firstOutputRight);
    else
        runCascade<false> (sections, count, left, right, numSamples, nullptr, nullptr);
}
