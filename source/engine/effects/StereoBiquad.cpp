#include "StereoBiquad.h"

void StereoBiquad::setCoefficients (const std::array<float, 6>& design) noexcept
{
    const auto coefficients = normalised (design);
    setNormalised (coefficients);
    identity = coefficients[0] == 1.0f && coefficients[1] == coefficients[3] && coefficients[2] == coefficients[4];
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

#if JUCE_USE_SSE_INTRINSICS
/*  Two sections share each register: lanes 0 and 1 hold an even section's left and right,
    lanes 2 and 3 the next section's, which works one sample behind it, on what the even
    one gave a step earlier; the next register's even section is one more sample behind.
    So a step runs every section, each on its own sample, in half the registers, and
    every lane does exactly the arithmetic of processSample(). A step with a section
    before its first sample or past the last (the ends of the block) leaves that
    section's state as it was. */
template <size_t count>
void StereoBiquad::runStaggered (StereoBiquad* const* sections, float* left, float* right, int numSamples,
                                 float* firstLeft, float* firstRight) noexcept
{
    constexpr size_t registers = (count + 1) / 2;
    constexpr int numRegisters = (int) registers;
    constexpr int depth = (int) count - 1;   // how far the last section works behind the first

    // Each register's two sections as one section of four lanes.
    StereoBiquad paired[registers];
    __m128 output[registers];

    // Two sections' values in one register: the even one's lanes 0-1, the odd one's 2-3.
    // A missing odd section passes its input with a state that stays at zero.
    const auto pair = [] (const Lanes& even, const Lanes* odd, float missing)
    {
        alignas (16) float e[Lanes::SIMDNumElements], o[Lanes::SIMDNumElements];
        even.copyToRawArray (e);

        if (odd != nullptr)
            odd->copyToRawArray (o);
        else
            o[0] = o[1] = missing;

        return Lanes::fromNative (_mm_setr_ps (e[0], e[1], o[0], o[1]));
    };

    for (int r = 0; r < numRegisters; ++r)
    {
        const auto& even = *sections[2 * r];
        const auto* odd = 2 * r + 1 < (int) count ? sections[2 * r + 1] : nullptr;
        auto& both = paired[r];
        both.b0 = pair (even.b0, odd != nullptr ? &odd->b0 : nullptr, 1.0f);
        both.b1 = pair (even.b1, odd != nullptr ? &odd->b1 : nullptr, 0.0f);
        both.b2 = pair (even.b2, odd != nullptr ? &odd->b2 : nullptr, 0.0f);
        both.a1 = pair (even.a1, odd != nullptr ? &odd->a1 : nullptr, 0.0f);
        both.a2 = pair (even.a2, odd != nullptr ? &odd->a2 : nullptr, 0.0f);
        both.state1 = pair (even.state1, odd != nullptr ? &odd->state1 : nullptr, 0.0f);
        both.state2 = pair (even.state2, odd != nullptr ? &odd->state2 : nullptr, 0.0f);
        output[r] = _mm_setzero_ps();
    }

    const auto* rightIn = right != nullptr ? right : left;

    // Step t: section k works on sample t - k.
    const auto step = [&] (int t, auto partial)
    {
        constexpr bool isPartial = decltype (partial)::value;

        const auto in = t < numSamples ? _mm_unpacklo_ps (_mm_load_ss (left + t), _mm_load_ss (rightIn + t))
                                       : _mm_setzero_ps();

        for (int r = numRegisters - 1; r >= 0; --r)
        {
            // Lanes 0-1 take the previous section's last output (the input for the
            // first register), lanes 2-3 this register's own even section's.
            const auto x = r == 0 ? _mm_movelh_ps (in, output[0])
                                  : _mm_shuffle_ps (output[r - 1], output[r], _MM_SHUFFLE (1, 0, 3, 2));

            auto& both = paired[r];
            [[maybe_unused]] const auto held1 = both.state1.value, held2 = both.state2.value;
            const auto y = both.processSample (Lanes::fromNative (x)).value;

            if constexpr (isPartial)
            {
                const auto evenSample = t - 2 * r;
                const auto evenOn = evenSample >= 0 && evenSample < numSamples;
                const auto oddOn = evenSample - 1 >= 0 && evenSample - 1 < numSamples;
                const auto on = _mm_castsi128_ps (_mm_setr_epi32 (evenOn ? -1 : 0, evenOn ? -1 : 0,
                                                                  oddOn ? -1 : 0, oddOn ? -1 : 0));
                both.state1 = Lanes::fromNative (_mm_or_ps (_mm_and_ps (on, both.state1.value), _mm_andnot_ps (on, held1)));
                both.state2 = Lanes::fromNative (_mm_or_ps (_mm_and_ps (on, both.state2.value), _mm_andnot_ps (on, held2)));
            }

            output[r] = y;
        }

        if (firstLeft != nullptr && t < numSamples)
        {
            _mm_store_ss (firstLeft + t, output[0]);

            if (right != nullptr && firstRight != nullptr)
                _mm_store_ss (firstRight + t, _mm_shuffle_ps (output[0], output[0], _MM_SHUFFLE (1, 1, 1, 1)));
        }

        const auto done = t - depth;

        if (done >= 0 && done < numSamples)
        {
            // The last section sits in lanes 2-3 of the last register for an even
            // count, in lanes 0-1 for an odd one.
            const auto last = (count % 2 == 0) ? _mm_movehl_ps (output[numRegisters - 1], output[numRegisters - 1])
                                               : output[numRegisters - 1];
            _mm_store_ss (left + done, last);

            if (right != nullptr)
                _mm_store_ss (right + done, _mm_shuffle_ps (last, last, _MM_SHUFFLE (1, 1, 1, 1)));
        }
    };

    // The registers run from the last to the first, so each reads its neighbour's
    // output of the step before.
    const auto fullFrom = depth, fullTo = numSamples;   // steps where every section has a sample
    int t = 0;

    for (; t < juce::jmin (fullFrom, numSamples + depth); ++t)
        step (t, std::true_type());

    for (; t < fullTo; ++t)
        step (t, std::false_type());

    for (; t < numSamples + depth; ++t)
        step (t, std::true_type());

    for (int r = 0; r < numRegisters; ++r)
    {
        alignas (16) float s1[4], s2[4];
        paired[r].state1.copyToRawArray (s1);
        paired[r].state2.copyToRawArray (s2);

        for (int half = 0; half < 2; ++half)
        {
            const auto index = 2 * r + half;

            if (index >= (int) count)
                break;

            alignas (16) float lanes1[Lanes::SIMDNumElements] = {}, lanes2[Lanes::SIMDNumElements] = {};
            lanes1[0] = s1[2 * half];
            lanes1[1] = s1[2 * half + 1];
            lanes2[0] = s2[2 * half];
            lanes2[1] = s2[2 * half + 1];
            sections[index]->state1 = Lanes::fromRawArray (lanes1);
            sections[index]->state2 = Lanes::fromRawArray (lanes2);
        }
    }
}
#endif

void StereoBiquad::processCascade (StereoBiquad* const* sections, size_t count, float* left, float* right, int numSamples,
                                   float* firstOutputLeft, float* firstOutputRight) noexcept
{
    jassert (count <= maxCascadeLength);

   #if JUCE_USE_SSE_INTRINSICS
    // From two sections on, the staggered cascade does the same in fewer steps.
    switch (count)
    {
        case 2:  runStaggered<2> (sections, left, right, numSamples, firstOutputLeft, firstOutputRight); return;
        case 3:  runStaggered<3> (sections, left, right, numSamples, firstOutputLeft, firstOutputRight); return;
        case 4:  runStaggered<4> (sections, left, right, numSamples, firstOutputLeft, firstOutputRight); return;
        case 5:  runStaggered<5> (sections, left, right, numSamples, firstOutputLeft, firstOutputRight); return;
        default: break;
    }
   #endif

    if (firstOutputLeft != nullptr)
        runCascade<true> (sections, count, left, right, numSamples, firstOutputLeft, firstOutputRight);
    else
        runCascade<false> (sections, count, left, right, numSamples, nullptr, nullptr);
}
