#include "PluginProcessor.h"

// The Texture step, the Motion step and the eight Stage effects of the voice chain.

namespace
{
    /** A view of the first channels and samples of a scratch buffer that matches the block. */
    juce::AudioBuffer<float> scratchFor (juce::AudioBuffer<float>& scratch, const juce::AudioBuffer<float>& block) noexcept
    {
        jassert (block.getNumSamples() <= scratch.getNumSamples());

        return { scratch.getArrayOfWritePointers(),
                 juce::jmin (scratch.getNumChannels(), block.getNumChannels()),
                 juce::jmin (scratch.getNumSamples(), block.getNumSamples()) };
    }

    /** A send is the voice while its switch is on and silence otherwise; the effect
        still runs on the silence so its tail can ring out. */
    void fillSend (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& source, bool switchedOn) noexcept
    {
        if (! switchedOn)
        {
            send.clear();
            return;
        }

        for (int ch = 0; ch < send.getNumChannels(); ++ch)
            send.copyFrom (ch, 0, source, ch, 0, send.getNumSamples());
    }

    void addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet, float gain) noexcept
    {
        if (gain <= 0.0f)
            return;

        for (int ch = 0; ch < wet.getNumChannels(); ++ch)
            juce::FloatVectorOperations::addWithMultiply (block.getWritePointer (ch), wet.getReadPointer (ch),
                                                          gain, wet.getNumSamples());
    }

    /** The waveshaper variant of a Texture type: 3 "Analog Tape", 4 "Grit Amp",
        5 "Warm Body"; every other type shapes as "Amber Drive". */
    int saturatorVariantFor (int textureType) noexcept
    {
        switch (textureType)
        {
            case 3:  return 1;
            case 4:  return 2;
            case 5:  return 3;
            default: return 0;
        }
    }

    enum MotionType { twinVoiceType = 0, wildMotionType, shimmerType, sweepType, numMotionTypes };
} // namespace

//==============================================================================
void ZorvikAudioProcessor::processPower (bool textureIsOff, int textureType, float amountPercent,
                                         juce::AudioBuffer<float>& block)
{
    constexpr int telephoneType = 1;
    constexpr int stageWidthType = 2;

    // Whenever the widener sits a block out it is marked off, so coming back switches
    // it on again from a clear line.
    if (textureIsOff || textureType != stageWidthType)
        powerWidener.setEnabled (false);

    if (textureIsOff)
        return;

    if (textureType == telephoneType)
    {
        powerTelephone.setEnabled (amountPercent > 0.0f);
        powerTelephone.setMix (amountPercent);
        powerTelephone.process (block);
    }
    else if (textureType == stageWidthType)
    {
        powerWidener.setEnabled (amountPercent > 0.0f);
        powerWidener.setAmount (amountPercent);
        powerWidener.process (block);
    }
    else
    {
        powerSaturator.setType (saturatorVariantFor (textureType));
        powerSaturator.setAmount (amountPercent);
        powerSaturator.process (block);
    }

    block.applyGain (ParameterRead::gain (params.powerGainDb));
}

//==============================================================================
void ZorvikAudioProcessor::processMotion (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    if (! isOn (params.motionActive))
    {
        runningMotionType = -1;
        return;
    }

    const auto amountPercent = value (params.motionAmount);
    const auto type = index (params.motionPresetType);
    const auto runs = juce::jlimit (0.0f, 100.0f, amountPercent) > 0.0f && juce::isPositiveAndBelow (type, (int) numMotionTypes);

    // A unit that sat out (another type, amount 0 or the module off) starts again
    // from clear lines instead of replaying what it heard before.
    if (runs && type != runningMotionType)
    {
        switch (type)
        {
            case twinVoiceType:  twinVoice.reset();     break;
            case wildMotionType: wildMotion.reset();    break;
            case shimmerType:    shimmerChorus.reset(); break;
            case sweepType:      sweepPhaser.reset();   break;
            default:             break;
        }
    }

    runningMotionType = runs ? type : -1;

    switch (type)
    {
        case twinVoiceType:  twinVoice.setAmount (amountPercent);     twinVoice.process (block);     break;
        case wildMotionType: wildMotion.setAmount (amountPercent);    wildMotion.process (block);    break;
        case shimmerType:    shimmerChorus.setAmount (amountPercent); shimmerChorus.process (block); break;
        case sweepType:      sweepPhaser.setMix (amountPercent);      sweepPhaser.process (block);   break;
        default:             break;
    }

    block.applyGain (gain (params.motionGainDb));
}

//==============================================================================
void ZorvikAudioProcessor::processStageEffects (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    // Megaphone, then Telephone.
    stageMegaphone.setEnabled (isOnAbove (params.stageMegaphoneOn));
    stageMegaphone.setMix (value (params.stageMegaphoneAmount));
    stageMegaphone.process (block);

    stageTelephone.setEnabled (isOnAbove (params.stageTelephoneOn));
    stageTelephone.setMix (value (params.stageTelephoneAmount));
    stageTelephone.process (block);

    // Super Reverb, fed through its own send. Switched off with its tail gone, it has
    // nothing to feed and nothing to add.
    const auto superReverbOn = isOnAbove (params.stageSuperReverbOn);

    if (! superReverbOn && superReverb.isIdle())
    {
        superReverb.passSilence (block.getNumSamples());
    }
    else
    {
        auto send = scratchFor (superReverbSend, block);
        fillSend (send, block, superReverbOn);
        const auto wasResting = superReverb.isIdle();
        superReverb.process (send);

        // A reverb that rested through the block gave silence: nothing to add.
        if (! (wasResting && superReverb.isIdle()))
            addScaled (block, send, juce::jlimit (0.0f, 1.0f, value (params.stageSuperReverbAmount) / 100.0f));
    }

    // Pitch Stereo.
    stagePitchStereo.setEnabled (isOnAbove (params.stagePitchStereoOn));
    stagePitchStereo.setAmount (value (params.stagePitchStereoAmount));
    stagePitchStereo.process (block);

    // The three transposed voices. A shifter whose switch is off gets mix 0 and leaves
    // the block alone.
    const auto runShifter = [&block] (PitchShifter& shifter, float semitones,
                                      const std::atomic<float>* switchValue, const std::atomic<float>* amount)
    {
        shifter.setSemitones (semitones);
        shifter.setMix (isOnAbove (switchValue) ? value (amount) : 0.0f);
        shifter.process (block);
    };

    runShifter (chipmunkShifter,     8.0f,  params.stageChipmunkOn,     params.stageChipmunkAmount);
    runShifter (maleToFemaleShifter, 5.0f,  params.stageMaleToFemaleOn, params.stageMaleToFemaleAmount);
    runShifter (femaleToMaleShifter, -5.0f, params.stageFemaleToMaleOn, params.stageFemaleToMaleAmount);

    // Spooky: the voice a tritone down, blended in by the amount, plus a reverb of that
    // lower voice. Switched off, only the reverb's tail is still heard until it dies away.
    const auto spookyOn = isOnAbove (params.stageSpookyOn);
    const auto spookyShare = juce::jlimit (0.0f, 1.0f, value (params.stageSpookyAmount) / 100.0f);

    spookyShifter.setSemitones (-6.0f);
    spookyShifter.setMix (spookyOn ? 100.0f : 0.0f);

    if (! spookyOn)
    {
        // At mix 0 the shifter leaves the block alone and only notes that its lines
        // missed it, so it starts afresh when Spooky comes back.
        spookyShifter.process (block);

        if (spookyReverb.isIdle())
        {
            spookyReverb.passSilence (block.getNumSamples());
        }
        else
        {
            auto send = scratchFor (spookyReverbSend, block);
            send.clear();
            spookyReverb.process (send);
            addScaled (block, send, spookyShare);
        }

        return;
    }

    auto lowerVoice = scratchFor (spookyCopy, block);
    auto send = scratchFor (spookyReverbSend, block);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
        lowerVoice.copyFrom (ch, 0, block, ch, 0, lowerVoice.getNumSamples());

    spookyShifter.process (lowerVoice);

    for (int ch = 0; ch < send.getNumChannels(); ++ch)
        send.copyFrom (ch, 0, lowerVoice, ch, 0, send.getNumSamples());

    spookyReverb.process (send);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* lower = lowerVoice.getReadPointer (ch);
        const auto* reverb = send.getReadPointer (ch);

        for (int i = 0; i < lowerVoice.getNumSamples(); ++i)
            out[i] = (1.0f - spookyShare) * out[i] + spookyShare * lower[i] + spookyShare * reverb[i];
    }
}
