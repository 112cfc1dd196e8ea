#include "StageModule.h"
#include "ParameterMoves.h"
#include "effects/SendMix.h"
#include "effects/TypeSwitcher.h"

void StageModule::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    megaphone.prepare (sampleRate);
    megaphone.configureMegaphone();
    telephone.prepare (sampleRate);
    telephone.configureTelephone();

    for (auto* reverb : { &superReverb, &spookyReverb })
    {
        reverb->prepare (sampleRate);
        reverb->setRoomSize (1.0f);
        reverb->setDamping (0.5f);
        reverb->setWidth (1.0f);
    }

    pitchStereo.prepare (sampleRate);

    for (auto* shifter : { &chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter })
        shifter->prepare (sampleRate);

    for (auto* blockers : { &reverbInputDcBlockers, &reverbOutputDcBlockers })
        for (auto& blocker : *blockers)
            blocker.prepare (sampleRate);

    using ParameterMoves::Setting;
    ParameterMoves::prepare (superReverbFeed, Setting::superReverbFeed, sampleRate);
    ParameterMoves::prepare (superReverbAmount, Setting::superReverbAmount, sampleRate);
    ParameterMoves::prepare (spookyFade, Setting::spookySwitch, sampleRate);
    ParameterMoves::prepare (spookyAmount, Setting::spookyAmount, sampleRate);
    lineFillSamples = TypeSwitcher::lineFillSamplesAt (sampleRate);

    for (auto* scratch : { &superReverbScratch, &spookyLower, &spookySend })
        scratch->setSize (numChannels, maximumBlockSize, false, true, false);

    shares.setSize (2, maximumBlockSize, false, true, false);
}

void StageModule::reset() noexcept
{
    for (auto* bandFilter : { &megaphone, &telephone })
        bandFilter->reset();

    for (auto* reverb : { &superReverb, &spookyReverb })
        reverb->reset();

    pitchStereo.reset();

    for (auto* shifter : { &chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter })
        shifter->reset();

    for (auto* blockers : { &reverbInputDcBlockers, &reverbOutputDcBlockers })
        for (auto& blocker : *blockers)
            blocker.reset();
}

void StageModule::startAt (juce::int64 timelineSample) noexcept
{
    for (auto* reverb : { &superReverb, &spookyReverb })
        reverb->startModulationAt (timelineSample);
}

void StageModule::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // Megaphone, then Telephone. Each fades in and out with its switch.
    megaphone.setEnabled (isOnAbove (params.stageMegaphoneOn));
    megaphone.setMix (value (params.stageMegaphoneAmount));
    megaphone.process (block);

    telephone.setEnabled (isOnAbove (params.stageTelephoneOn));
    telephone.setMix (value (params.stageTelephoneAmount));
    telephone.process (block);

    processSuperReverb (block, context);

    // Pitch Stereo.
    pitchStereo.startModulationAt (context.timelinePosition);
    pitchStereo.setEnabled (isOnAbove (params.stagePitchStereoOn));
    pitchStereo.setAmount (value (params.stagePitchStereoAmount));
    pitchStereo.process (block);

    // The three transposed voices. A shifter whose switch is off fades to mix 0 and
    // then leaves the block alone.
    const auto runShifter = [&block, &context] (PitchShifter& shifter, float semitones,
                                                const std::atomic<float>* switchValue, const std::atomic<float>* amount)
    {
        shifter.startModulationAt (context.timelinePosition);
        shifter.setSemitones (semitones);
        shifter.setMix (isOnAbove (switchValue) ? value (amount) : 0.0f);
        shifter.process (block);
    };

    runShifter (chipmunkShifter,     8.0f,  params.stageChipmunkOn,     params.stageChipmunkAmount);
    runShifter (maleToFemaleShifter, 5.0f,  params.stageMaleToFemaleOn, params.stageMaleToFemaleAmount);
    runShifter (femaleToMaleShifter, -5.0f, params.stageFemaleToMaleOn, params.stageFemaleToMaleAmount);

    processSpooky (block, context);
}

void StageModule::processSuperReverb (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // Fed through its own send, whose feed fades with the switch so the reverb never
    // hears the voice set in or cut off with a step. Switched off with its tail gone,
    // it has nothing to feed and nothing to add.
    context.follow (superReverbFeed, isOnAbove (params.stageSuperReverbOn));
    context.follow (superReverbAmount, juce::jlimit (0.0f, 1.0f, value (params.stageSuperReverbAmount) / 100.0f));

    if (superReverbFeed.isSettledAt (0.0f) && superReverb.isIdle())
    {
        superReverb.passSilence (block.getNumSamples());
        superReverbAmount.skip (block.getNumSamples());
        return;
    }

    auto send = SendMix::viewOf (superReverbScratch, block);
    SendMix::fill (send, block, ! superReverbFeed.isSettledAt (0.0f));
    superReverbFeed.applyGain (send);
    reverbInputDcBlockers[0].process (send);
    const auto wasResting = superReverb.isIdle();
    superReverb.process (send);
    reverbOutputDcBlockers[0].process (send);

    // A reverb that rested through the block gave silence: nothing to add.
    if (! (wasResting && superReverb.isIdle()))
        SendMix::addScaled (block, send, superReverbAmount);
    else
        superReverbAmount.skip (block.getNumSamples());
}

template <typename Mix>
void StageModule::mixSpooky (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& lowerVoice,
                             juce::AudioBuffer<float>& send, Mix&& mix) noexcept
{
    spookyReverb.process (send);
    reverbOutputDcBlockers[1].process (send);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* lower = lowerVoice.getReadPointer (ch);
        const auto* reverb = send.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
            out[i] = mix (out[i], lower[i], reverb[i], i);
    }
}

void StageModule::processSpooky (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // The voice a tritone down, blended in by the amount, plus a reverb of that lower
    // voice. Switched off, the lower voice fades out and only the reverb's tail is
    // still heard until it dies away.
    const auto spookyOn = isOnAbove (params.stageSpookyOn);
    const auto numSamples = block.getNumSamples();

    context.follow (spookyAmount, juce::jlimit (0.0f, 1.0f, value (params.stageSpookyAmount) / 100.0f));

    if (! context.settles && spookyOn && spookyFade.isSettledAt (0.0f))
    {
        // Back after a pause: the shifter starts from clear lines, and the lower voice
        // comes in once they have filled.
        spookyShifter.reset();
        reverbInputDcBlockers[1].reset();
        spookyFade.setTarget (1.0f);
        spookyFade.wait (lineFillSamples);
    }
    else
    {
        context.follow (spookyFade, spookyOn);
    }

    spookyShifter.startModulationAt (context.timelinePosition);
    spookyShifter.setSemitones (-6.0f);
    spookyShifter.setMix (100.0f);

    if (spookyFade.isSettledAt (0.0f))
    {
        // Only the reverb's tail is left to hear.
        if (spookyReverb.isIdle())
        {
            spookyReverb.passSilence (numSamples);
            spookyAmount.skip (numSamples);
        }
        else
        {
            auto send = SendMix::viewOf (spookySend, block);
            send.clear();
            spookyReverb.process (send);
            reverbOutputDcBlockers[1].process (send);
            SendMix::addScaled (block, send, spookyAmount);
        }

        return;
    }

    auto lowerVoice = SendMix::viewOf (spookyLower, block);
    auto send = SendMix::viewOf (spookySend, block);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
        lowerVoice.copyFrom (ch, 0, block, ch, 0, numSamples);

    spookyShifter.process (lowerVoice);
    reverbInputDcBlockers[1].process (lowerVoice);

    // Settled: voice + u * (lower - voice) + u * reverb, worked out as the switching
    // path below works it out at s = 1, so a glide that ends inside a block leaves the
    // same samples as one that ends at its edge.
    if (spookyFade.isSettled() && spookyAmount.isSettled())
    {
        const auto u = spookyAmount.getCurrent();

        for (int ch = 0; ch < send.getNumChannels(); ++ch)
            send.copyFrom (ch, 0, lowerVoice, ch, 0, numSamples);

        mixSpooky (block, lowerVoice, send, [u] (float voice, float lower, float reverb, int)
                   { return voice + u * (lower - voice) + u * reverb; });
        return;
    }

    // Switching or gliding: the switch's share s and the amount u, sample by sample
    // (the same for every channel). The lower voice feeds the reverb at s, so
    // switching never cuts into the reverb's input, and the voice becomes
    // voice + u * s * (lower - voice) + u * reverb.
    auto* switchShares = shares.getWritePointer (0);
    auto* amountShares = shares.getWritePointer (1);

    spookyFade.fill (switchShares, numSamples);
    spookyAmount.fill (amountShares, numSamples);

    for (int ch = 0; ch < send.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (send.getWritePointer (ch), lowerVoice.getReadPointer (ch),
                                               switchShares, numSamples);

    mixSpooky (block, lowerVoice, send, [switchShares, amountShares] (float voice, float lower, float reverb, int i)
               {
                   const auto u = amountShares[i];
                   return voice + u * switchShares[i] * (lower - voice) + u * reverb;
               });
}
