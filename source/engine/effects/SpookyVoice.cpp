#include "SpookyVoice.h"
#include "../ParameterMoves.h"
#include "SendMix.h"
#include "TypeSwitcher.h"

void SpookyVoice::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    shifter.prepare (sampleRate);

    reverb.prepare (sampleRate);
    reverb.setRoomSize (1.0f);
    reverb.setDamping (0.5f);
    reverb.setWidth (1.0f);

    for (auto* blocker : { &reverbInputDcBlocker, &reverbOutputDcBlocker })
        blocker->prepare (sampleRate);

    using ParameterMoves::Setting;
    ParameterMoves::prepare (fade, Setting::spookySwitch, sampleRate);
    ParameterMoves::prepare (amount, Setting::spookyAmount, sampleRate);
    lineFillSamples = TypeSwitcher::lineFillSamplesAt (sampleRate);

    for (auto* scratch : { &lower, &send })
        scratch->setSize (numChannels, maximumBlockSize, false, true, false);

    shares.setSize (2, maximumBlockSize, false, true, false);
}

void SpookyVoice::reset() noexcept
{
    shifter.reset();
    reverb.reset();

    for (auto* blocker : { &reverbInputDcBlocker, &reverbOutputDcBlocker })
        blocker->reset();
}

template <typename Mix>
void SpookyVoice::mix (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& lowerVoice,
                       juce::AudioBuffer<float>& reverbSend, Mix&& mixSample) noexcept
{
    reverb.process (reverbSend);
    reverbOutputDcBlocker.process (reverbSend);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* lowerSamples = lowerVoice.getReadPointer (ch);
        const auto* reverbSamples = reverbSend.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
            out[i] = mixSample (out[i], lowerSamples[i], reverbSamples[i], i);
    }
}

void SpookyVoice::process (juce::AudioBuffer<float>& block, bool on, float amountShare, const BlockContext& context) noexcept
{
    const auto numSamples = block.getNumSamples();

    context.follow (amount, amountShare);

    if (! context.settles && on && fade.isSettledAt (0.0f))
    {
        // Back after a pause: the shifter starts from clear lines, and the lower voice
        // comes in once they have filled.
        shifter.reset();
        reverbInputDcBlocker.reset();
        fade.setTarget (1.0f);
        fade.wait (lineFillSamples);
    }
    else
    {
        context.follow (fade, on);
    }

    shifter.startModulationAt (context.timelinePosition);
    shifter.setSemitones (-6.0f);
    shifter.setMix (100.0f);

    if (fade.isSettledAt (0.0f))
    {
        // Only the reverb's tail is left to hear.
        if (reverb.isIdle())
        {
            reverb.passSilence (numSamples);
            amount.skip (numSamples);
        }
        else
        {
            auto reverbSend = SendMix::viewOf (send, block);
            reverbSend.clear();
            reverb.process (reverbSend);
            reverbOutputDcBlocker.process (reverbSend);
            SendMix::addScaled (block, reverbSend, amount);
        }

        return;
    }

    auto lowerVoice = SendMix::viewOf (lower, block);
    auto reverbSend = SendMix::viewOf (send, block);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
        lowerVoice.copyFrom (ch, 0, block, ch, 0, numSamples);

    shifter.process (lowerVoice);
    reverbInputDcBlocker.process (lowerVoice);

    // Settled: voice + u * (lower - voice) + u * reverb, worked out as the switching
    // path below works it out at s = 1, so a glide that ends inside a block leaves the
    // same samples as one that ends at its edge.
    if (fade.isSettled() && amount.isSettled())
    {
        const auto u = amount.getCurrent();

        for (int ch = 0; ch < reverbSend.getNumChannels(); ++ch)
            reverbSend.copyFrom (ch, 0, lowerVoice, ch, 0, numSamples);

        mix (block, lowerVoice, reverbSend, [u] (float voice, float lowerSample, float reverbSample, int)
             { return voice + u * (lowerSample - voice) + u * reverbSample; });
        return;
    }

    // Switching or gliding: the switch's share s and the amount u, sample by sample
    // (the same for every channel). The lower voice feeds the reverb at s, and the
    // voice becomes voice + u * s * (lower - voice) + u * reverb.
    auto* switchShares = shares.getWritePointer (0);
    auto* amountShares = shares.getWritePointer (1);

    fade.fill (switchShares, numSamples);
    amount.fill (amountShares, numSamples);

    for (int ch = 0; ch < reverbSend.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (reverbSend.getWritePointer (ch), lowerVoice.getReadPointer (ch),
                                               switchShares, numSamples);

    mix (block, lowerVoice, reverbSend, [switchShares, amountShares] (float voice, float lowerSample, float reverbSample, int i)
         {
             const auto u = amountShares[i];
             return voice + u * switchShares[i] * (lowerSample - voice) + u * reverbSample;
         });
}
