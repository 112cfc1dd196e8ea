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

    /** The waveshaper variant of a Texture type: 3 "Analog Tape", 4 "Grit Amp",
        5 "Warm Body"; every other type shapes as "Amber Drive". */
    size_t saturatorVariantFor (int textureType) noexcept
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

    constexpr int noType = TypeSwitcher::none;
    constexpr int telephoneType = 1;
    constexpr int stageWidthType = 2;
    constexpr double glideSeconds = 0.02;
    constexpr double curveGlideSeconds = 0.05;
    constexpr double switchFadeSeconds = 0.01;
    constexpr double lineFillSeconds = 0.04;   // the longest time a Motion or Texture unit's lines take to fill

    /** True for the types that run a waveshaper. */
    bool isWaveshaperType (int textureType) noexcept
    {
        return textureType != noType && textureType != telephoneType && textureType != stageWidthType;
    }

    /** The Texture type a number stands for: every number outside the table is the
        first type. */
    int textureTypeFor (int number) noexcept
    {
        return juce::isPositiveAndBelow (number, 6) ? number : 0;
    }
} // namespace

//==============================================================================
void ZorvikAudioProcessor::prepareEffectChanges (double sampleRate, int maximumBlockSize)
{
    for (auto* ramp : { &textureGainRamp, &motionGainRamp, &atmosphereGainRamp, &textureAmountRamp,
                        &reverbAmountRamp, &delayAmountRamp, &superReverbAmountRamp, &spookyShareRamp })
        ramp->prepare (sampleRate, glideSeconds);

    for (auto* glide : { &reverbDecayGlide, &reverbDampingGlide, &reverbWidthGlide, &reverbLowShelfGlide, &reverbHighShelfGlide })
        glide->prepare (sampleRate, curveGlideSeconds);

    for (auto* fade : { &spookyFade, &reverbFeed, &delayFeed, &superReverbFeed })
        fade->prepare (sampleRate, switchFadeSeconds);

    const auto numChannels = juce::jmax (2, getTotalNumOutputChannels());

    for (auto* types : { &textureTypes, &motionTypes })
        types->prepare (sampleRate, switchFadeSeconds, numChannels, maximumBlockSize);

    textureDry.setSize (numChannels, maximumBlockSize, false, true, false);
    shareScratch.setSize (2, maximumBlockSize, false, true, false);
    lineFillSamples = juce::roundToInt (lineFillSeconds * sampleRate);

    effectChangesStartSettled = true;
    modulationPosition = 0;
    reverbGlideStepHeld = false;
}

void ZorvikAudioProcessor::glideTo (Ramp& ramp, float target) noexcept
{
    if (effectChangesStartSettled)
        ramp.reset (target);
    else
        ramp.setTarget (target);
}

void ZorvikAudioProcessor::followSwitch (Ramp& fade, bool on) noexcept
{
    glideTo (fade, shareOf (on));
}

bool ZorvikAudioProcessor::followType (TypeSwitcher& types, int picked) noexcept
{
    if (! effectChangesStartSettled)
        return types.follow (picked);

    types.settleOn (picked);
    return false;
}

void ZorvikAudioProcessor::addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet,
                                      Ramp& amount) noexcept
{
    if (amount.isSettled())
    {
        const auto gain = amount.getCurrent();

        if (gain > 0.0f)
            for (int ch = 0; ch < wet.getNumChannels(); ++ch)
                block.addFrom (ch, 0, wet, ch, 0, wet.getNumSamples(), gain);

        return;
    }

    // Every channel follows the same glide; the last one leaves it moved on.
    auto moved = amount;

    for (int ch = 0; ch < wet.getNumChannels(); ++ch)
    {
        moved = amount;
        auto* out = block.getWritePointer (ch);
        const auto* in = wet.getReadPointer (ch);

        for (int i = 0; i < wet.getNumSamples(); ++i)
            out[i] += in[i] * moved.getNext();
    }

    if (wet.getNumChannels() == 0)
        moved.skip (wet.getNumSamples());

    amount = moved;
}

//==============================================================================
bool ZorvikAudioProcessor::followTexturePlacement (bool wantedAfterAtmosphere) noexcept
{
    const auto silent = textureTypes.isSettled() && textureTypes.getHeard() == noType && textureGainRamp.isSettled();

    if (effectChangesStartSettled || silent)
        textureRunsAfterAtmosphere = wantedAfterAtmosphere;

    return textureRunsAfterAtmosphere;
}

void ZorvikAudioProcessor::processTexture (bool textureIsOff, int textureType, float amountPercent,
                                         juce::AudioBuffer<float>& block)
{
    const auto shown = textureIsOff ? noType : textureTypeFor (textureType);
    const auto numSamples = block.getNumSamples();

    // A type that comes in after sitting out starts from a clear state.
    if (followType (textureTypes, shown))
    {
        const auto incoming = textureTypes.getAfter();

        if (incoming == telephoneType)
        {
            textureTelephone.reset();
        }
        else if (incoming == stageWidthType)
        {
            // The widener's line fills before its copy is heard.
            textureWidener.reset();
            textureTypes.wait (lineFillSamples);
        }
        else if (incoming != noType)
        {
            // The waveshaper is heard once its filters hold the voice.
            textureSaturators[saturatorVariantFor (incoming)].reset();
            textureDcBlockers[saturatorVariantFor (incoming)].reset();
            textureTypes.wait (TextureSaturator::settlingSamples);
        }
    }

    glideTo (textureGainRamp, textureIsOff ? 1.0f : ParameterRead::gain (params.textureGainDb));
    glideTo (textureAmountRamp, juce::jlimit (0.0f, 100.0f, amountPercent) / 100.0f);

    // The waveshapers' amount, sample by sample while it glides.
    const float* shares = nullptr;

    if (! textureAmountRamp.isSettled())
    {
        auto* moving = shareScratch.getWritePointer (0);
        textureAmountRamp.fill (moving, numSamples);
        shares = moving;
    }

    // Every type hears the voice as late as the waveshapers give it; they themselves
    // shape it from the step's input, which is kept only while one of them runs.
    auto input = scratchFor (textureInput, block);

    if (isWaveshaperType (textureTypes.getBefore()) || isWaveshaperType (textureTypes.getAfter()))
        for (int ch = 0; ch < input.getNumChannels(); ++ch)
            input.copyFrom (ch, 0, block, ch, 0, numSamples);

    textureDelays[textureRunsAfterAtmosphere ? 1 : 0].process (block);

    textureTypes.process (block, [&] (int type, juce::AudioBuffer<float>& audio)
                          { runTextureType (type, amountPercent, shares, audio, input); });

    textureGainRamp.applyGain (block);
}

void ZorvikAudioProcessor::runTextureType (int type, float amountPercent, const float* shares,
                                           juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& input)
{
    if (type == noType)
        return;

    if (type == telephoneType)
    {
        textureTelephone.setEnabled (true);
        textureTelephone.setMix (amountPercent);
        textureTelephone.process (block);
        return;
    }

    if (type == stageWidthType)
    {
        textureWidener.startModulationAt (modulationPosition);
        textureWidener.setEnabled (true);
        textureWidener.setAmount (amountPercent);
        textureWidener.process (block);
        return;
    }

    const auto variant = saturatorVariantFor (type);
    auto& textureSaturator = textureSaturators[variant];

    // The dry voice, as late as the shaped one; then the shaper's whole effect.
    auto dry = scratchFor (textureDry, block);

    for (int ch = 0; ch < dry.getNumChannels(); ++ch)
    {
        dry.copyFrom (ch, 0, block, ch, 0, block.getNumSamples());
        block.copyFrom (ch, 0, input, ch, 0, block.getNumSamples());
    }

    const auto amount = juce::jlimit (0.0f, 100.0f, amountPercent) / 100.0f;

    if (shares == nullptr && amount <= 0.0f)
    {
        // Only the shaper's delay runs, so it keeps hearing the voice; the offset
        // blocker starts afresh when the amount comes back.
        textureSaturator.setAmount (0.0f);
        textureSaturator.process (block);
        textureDcBlockers[variant].reset();
        return;
    }

    textureSaturator.setAmount (100.0f);
    textureSaturator.process (block);

    // What the curve adds to the voice, without the offset its asymmetry puts in,
    // blended in by the amount (sample by sample while it glides).
    for (int ch = 0; ch < dry.getNumChannels(); ++ch)
        juce::FloatVectorOperations::subtract (block.getWritePointer (ch), dry.getReadPointer (ch), block.getNumSamples());

    textureDcBlockers[variant].process (block);

    for (int ch = 0; ch < dry.getNumChannels(); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* in = dry.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
            out[i] = in[i] + (shares != nullptr ? shares[i] : amount) * out[i];
    }
}

//==============================================================================
void ZorvikAudioProcessor::processMotion (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    const auto active = isOn (params.motionActive);
    const auto picked = index (params.motionPresetType);
    const auto shown = active && juce::isPositiveAndBelow (picked, (int) numMotionTypes) ? picked : noType;
    const auto amountPercent = value (params.motionAmount);

    // A unit that sat out (another type, or the module off) starts again from clear
    // lines instead of replaying what it heard before.
    if (followType (motionTypes, shown))
    {
        const auto incoming = motionTypes.getAfter();

        switch (incoming)
        {
            case twinVoiceType:  twinVoice.reset();     break;
            case wildMotionType: wildMotion.reset();    break;
            case shimmerType:    shimmerChorus.reset(); break;
            case sweepType:      sweepPhaser.reset();   break;
            default:             break;
        }

        // A unit that plays from its lines is heard once they have filled, so its
        // first output never sets in with a step; until then the type before goes on.
        if (incoming != sweepType && incoming != noType)
            motionTypes.wait (lineFillSamples);
    }

    glideTo (motionGainRamp, active ? gain (params.motionGainDb) : 1.0f);

    motionTypes.process (block, [&] (int type, juce::AudioBuffer<float>& audio)
                         { runMotionType (type, amountPercent, audio); });

    motionGainRamp.applyGain (block);
}

void ZorvikAudioProcessor::runMotionType (int type, float amountPercent, juce::AudioBuffer<float>& block)
{
    // A unit runs only while its type is heard; its modulation picks up the timeline
    // wherever it comes in.
    for (auto* detuner : { &twinVoice, &wildMotion })
        detuner->startModulationAt (modulationPosition);

    shimmerChorus.startModulationAt (modulationPosition);
    sweepPhaser.startModulationAt (modulationPosition);

    switch (type)
    {
        case twinVoiceType:  twinVoice.setAmount (amountPercent);     twinVoice.process (block);     break;
        case wildMotionType: wildMotion.setAmount (amountPercent);    wildMotion.process (block);    break;
        case shimmerType:    shimmerChorus.setAmount (amountPercent); shimmerChorus.process (block); break;
        case sweepType:      sweepPhaser.setMix (amountPercent);      sweepPhaser.process (block);   break;
        default:             break;
    }
}

//==============================================================================
void ZorvikAudioProcessor::processStageEffects (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    // Megaphone, then Telephone. Each fades in and out with its switch.
    stageMegaphone.setEnabled (isOnAbove (params.stageMegaphoneOn));
    stageMegaphone.setMix (value (params.stageMegaphoneAmount));
    stageMegaphone.process (block);

    stageTelephone.setEnabled (isOnAbove (params.stageTelephoneOn));
    stageTelephone.setMix (value (params.stageTelephoneAmount));
    stageTelephone.process (block);

    // Super Reverb, fed through its own send, whose feed fades with the switch so the
    // reverb never hears the voice set in or cut off with a step. Switched off with its
    // tail gone, it has nothing to feed and nothing to add.
    followSwitch (superReverbFeed, isOnAbove (params.stageSuperReverbOn));
    glideTo (superReverbAmountRamp, juce::jlimit (0.0f, 1.0f, value (params.stageSuperReverbAmount) / 100.0f));

    if (superReverbFeed.isSettledAt (0.0f) && superReverb.isIdle())
    {
        superReverb.passSilence (block.getNumSamples());
        superReverbAmountRamp.skip (block.getNumSamples());
    }
    else
    {
        auto send = scratchFor (superReverbSend, block);
        fillSend (send, block, ! superReverbFeed.isSettledAt (0.0f));
        superReverbFeed.applyGain (send);
        stageReverbDcBlockers[0].process (send);
        const auto wasResting = superReverb.isIdle();
        superReverb.process (send);
        stageReverbOutputDcBlockers[0].process (send);

        // A reverb that rested through the block gave silence: nothing to add.
        if (! (wasResting && superReverb.isIdle()))
            addScaled (block, send, superReverbAmountRamp);
        else
            superReverbAmountRamp.skip (block.getNumSamples());
    }

    // Pitch Stereo.
    stagePitchStereo.startModulationAt (modulationPosition);
    stagePitchStereo.setEnabled (isOnAbove (params.stagePitchStereoOn));
    stagePitchStereo.setAmount (value (params.stagePitchStereoAmount));
    stagePitchStereo.process (block);

    // The three transposed voices. A shifter whose switch is off fades to mix 0 and
    // then leaves the block alone.
    const auto runShifter = [this, &block] (PitchShifter& shifter, float semitones,
                                            const std::atomic<float>* switchValue, const std::atomic<float>* amount)
    {
        shifter.startModulationAt (modulationPosition);
        shifter.setSemitones (semitones);
        shifter.setMix (isOnAbove (switchValue) ? value (amount) : 0.0f);
        shifter.process (block);
    };

    runShifter (chipmunkShifter,     8.0f,  params.stageChipmunkOn,     params.stageChipmunkAmount);
    runShifter (maleToFemaleShifter, 5.0f,  params.stageMaleToFemaleOn, params.stageMaleToFemaleAmount);
    runShifter (femaleToMaleShifter, -5.0f, params.stageFemaleToMaleOn, params.stageFemaleToMaleAmount);

    processSpooky (block);
}

void ZorvikAudioProcessor::processSpooky (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    // The voice a tritone down, blended in by the amount, plus a reverb of that lower
    // voice. Switched off, the lower voice fades out and only the reverb's tail is
    // still heard until it dies away.
    const auto spookyOn = isOnAbove (params.stageSpookyOn);
    const auto numSamples = block.getNumSamples();

    glideTo (spookyShareRamp, juce::jlimit (0.0f, 1.0f, value (params.stageSpookyAmount) / 100.0f));

    if (effectChangesStartSettled)
    {
        spookyFade.reset (shareOf (spookyOn));
    }
    else if (spookyOn && spookyFade.isSettledAt (0.0f))
    {
        // Back after a pause: the shifter starts from clear lines, and the lower voice
        // comes in once they have filled.
        spookyShifter.reset();
        stageReverbDcBlockers[1].reset();
        spookyFade.setTarget (1.0f);
        spookyFade.wait (lineFillSamples);
    }
    else
    {
        spookyFade.setTarget (shareOf (spookyOn));
    }

    spookyShifter.startModulationAt (modulationPosition);
    spookyShifter.setSemitones (-6.0f);
    spookyShifter.setMix (100.0f);

    if (spookyFade.isSettledAt (0.0f))
    {
        // Only the reverb's tail is left to hear.
        if (spookyReverb.isIdle())
        {
            spookyReverb.passSilence (numSamples);
            spookyShareRamp.skip (numSamples);
        }
        else
        {
            auto send = scratchFor (spookyReverbSend, block);
            send.clear();
            spookyReverb.process (send);
            stageReverbOutputDcBlockers[1].process (send);
            addScaled (block, send, spookyShareRamp);
        }

        return;
    }

    auto lowerVoice = scratchFor (spookyCopy, block);
    auto send = scratchFor (spookyReverbSend, block);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
        lowerVoice.copyFrom (ch, 0, block, ch, 0, numSamples);

    spookyShifter.process (lowerVoice);
    stageReverbDcBlockers[1].process (lowerVoice);

    // Settled: (1 - u) * voice + u * lower + u * reverb.
    if (spookyFade.isSettled() && spookyShareRamp.isSettled())
    {
        const auto u = spookyShareRamp.getCurrent();

        for (int ch = 0; ch < send.getNumChannels(); ++ch)
            send.copyFrom (ch, 0, lowerVoice, ch, 0, numSamples);

        spookyReverb.process (send);
        stageReverbOutputDcBlockers[1].process (send);

        for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
        {
            auto* out = block.getWritePointer (ch);
            const auto* lower = lowerVoice.getReadPointer (ch);
            const auto* reverb = send.getReadPointer (ch);

            for (int i = 0; i < numSamples; ++i)
                out[i] = (1.0f - u) * out[i] + u * lower[i] + u * reverb[i];
        }

        return;
    }

    // Switching or gliding: the switch's share s and the amount u, sample by sample
    // (the same for every channel). The lower voice feeds the reverb at s, so
    // switching never cuts into the reverb's input, and the voice becomes
    // voice + u * s * (lower - voice) + u * reverb.
    auto* switchShares = shareScratch.getWritePointer (0);
    auto* amountShares = shareScratch.getWritePointer (1);

    spookyFade.fill (switchShares, numSamples);
    spookyShareRamp.fill (amountShares, numSamples);

    for (int ch = 0; ch < send.getNumChannels(); ++ch)
        juce::FloatVectorOperations::multiply (send.getWritePointer (ch), lowerVoice.getReadPointer (ch),
                                               switchShares, numSamples);

    spookyReverb.process (send);
    stageReverbOutputDcBlockers[1].process (send);

    for (int ch = 0; ch < lowerVoice.getNumChannels(); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* lower = lowerVoice.getReadPointer (ch);
        const auto* reverb = send.getReadPointer (ch);

        for (int i = 0; i < numSamples; ++i)
        {
            const auto u = amountShares[i];
            out[i] = out[i] + u * switchShares[i] * (lower[i] - out[i]) + u * reverb[i];
        }
    }
}
