#include "PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ParamIDs.h"
#include "PluginStateReader.h"
#include "effects/SignalChecks.h"
#include "effects/WideLoops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    /** The largest magnitude of a finite block over its channels from firstChannel on. */
    ZORVIK_WIDE_LOOPS
    float peakMagnitude (const juce::AudioBuffer<float>& block, int firstChannel = 0) noexcept
    {
        std::int32_t peakBits = 0;

        for (int ch = firstChannel; ch < block.getNumChannels(); ++ch)
        {
            const auto* samples = block.getReadPointer (ch);

            for (int i = 0; i < block.getNumSamples(); ++i)
                peakBits = std::max (peakBits, signalChecks::magnitudeBits (samples[i]));
        }

        return signalChecks::magnitudeFromBits (peakBits);
    }

    /** A peak magnitude in dBFS, floored at -100 (exactly -100 for silence). */
    float peakToDb (float peak) noexcept
    {
        return peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
    }

    /** Replaces every NaN or infinite sample by silence, so a single bad sample from
        the host or the device can never reach a filter's or a line's state. */
    void replaceNonFiniteSamples (juce::AudioBuffer<float>& block) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            signalChecks::keepFinite (block.getReadPointer (ch), block.getWritePointer (ch), block.getNumSamples());
    }

    ZORVIK_WIDE_LOOPS
    bool allSamplesFinite (const juce::AudioBuffer<float>& block) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            if (! signalChecks::allFinite (block.getReadPointer (ch), block.getNumSamples()))
                return false;

        return true;
    }

    /** Raises a published level to the block's peak unless the reader has not yet taken
        a higher one. Lock-free: a retry happens only when the reader took the value
        in between. */
    void raisePublishedLevel (std::atomic<float>& published, float blockPeakDb) noexcept
    {
        auto current = published.load (std::memory_order_relaxed);

        while (blockPeakDb > current
               && ! published.compare_exchange_weak (current, blockPeakDb, std::memory_order_relaxed))
        {
        }
    }

    /** The standalone's routing of the device's first two input channels (InputChannelMode). */
    void routeInputChannels (juce::AudioBuffer<float>& block, int mode, int numSamples) noexcept
    {
        auto* left  = block.getWritePointer (0);
        auto* right = block.getWritePointer (1);

        switch (mode)
        {
            case 0: juce::FloatVectorOperations::copy (right, left, numSamples); break;
            case 1: juce::FloatVectorOperations::copy (left, right, numSamples); break;
            case 2:
                juce::FloatVectorOperations::add (left, right, numSamples);
                juce::FloatVectorOperations::multiply (left, 0.5f, numSamples);
                juce::FloatVectorOperations::copy (right, left, numSamples);
                break;
            case 3:
                juce::FloatVectorOperations::clear (left, numSamples);
                juce::FloatVectorOperations::clear (right, numSamples);
                break;
            default: break;
        }
    }
} // namespace

//==============================================================================
ZorvikAudioProcessor::ZorvikAudioProcessor()
    : AudioProcessor (BusesProperties()
                          .withInput  ("Input",  juce::AudioChannelSet::stereo(), true)
                          .withOutput ("Output", juce::AudioChannelSet::stereo(), true)),
      apvts (*this, nullptr, "PARAMETERS", createParameterLayout())
{
    midiLearnEngine.soundboard = &soundboardEngine;
    hotkeyLearnEngine.soundboard = &soundboardEngine;

    params.bind (apvts);

    inputSource.store (loadInputSource());
    instrumentSource.store (loadInstrumentSource());
    qualityMode.store (loadQualityMode());

    // A host may ask for the latency before it prepares the plug-in; the oversampler's
    // delay is known from its design, so the true figure is there from the start.
    reportLatency (getTotalLatencySamples());
}

ZorvikAudioProcessor::~ZorvikAudioProcessor()
{
    // Windows opened for this processor stop reaching it before anything of it goes.
    link->cut();
    closeWindowsOpenedForThis();
}

void ZorvikAudioProcessor::keepWindowForLifetime (juce::Component* window)
{
    windowsOpenedForThis.removeIf ([] (const auto& w) { return w == nullptr; });
    windowsOpenedForThis.add (window);
    numWindowsOpenedForThis = windowsOpenedForThis.size();
}

void ZorvikAudioProcessor::closeWindowsOpenedForThis()
{
    // Most processors never open one, and then there is nothing to hand over.
    if (numWindowsOpenedForThis == 0)
        return;

    const auto closeAll = [windows = windowsOpenedForThis]
    {
        for (auto& window : windows)
            delete window.getComponent();
    };

    windowsOpenedForThis.clear();

    // A host may destroy the processor on another thread, and its message thread may
    // be waiting for that one meanwhile: the windows belong to the message thread, so
    // they are handed to it, and until it closes them their link reaches nothing.
    auto* messageManager = juce::MessageManager::getInstanceWithoutCreating();

    if (messageManager == nullptr || messageManager->isThisTheMessageThread())
        closeAll();
    else
        juce::MessageManager::callAsync (closeAll);
}

//==============================================================================
const juce::String ZorvikAudioProcessor::getName() const    { return "ZORVIK"; }
double ZorvikAudioProcessor::getTailLengthSeconds() const   { return 0.0; }
bool ZorvikAudioProcessor::acceptsMidi() const              { return true; }
bool ZorvikAudioProcessor::producesMidi() const             { return false; }
bool ZorvikAudioProcessor::isMidiEffect() const             { return false; }

// One program. It carries a name because hosts and validators reject an unnamed one.
int ZorvikAudioProcessor::getNumPrograms()                                  { return 1; }
int ZorvikAudioProcessor::getCurrentProgram()                               { return 0; }
void ZorvikAudioProcessor::setCurrentProgram (int)                          {}
const juce::String ZorvikAudioProcessor::getProgramName (int)               { return "Default"; }
void ZorvikAudioProcessor::changeProgramName (int, const juce::String&)     {}

bool ZorvikAudioProcessor::hasEditor() const { return true; }

juce::AudioProcessorEditor* ZorvikAudioProcessor::createEditor()
{
    return new ZorvikAudioProcessorEditor (*this);
}

// The input bus always has two channels. A host asks for a mono input for a mono
// track, and JUCE's VST3 wrapper hands the processor silence whenever the host then
// passes a different number of channels than the bus has. Ardour 7 asks for a mono
// input (and, with strict I/O, a mono output) but goes on passing as many channels as
// the bus had when it loaded the plug-in: two, the second one empty. So the bus stays
// stereo, the host's request says how many channels the track really has, and a mono
// track's one channel feeds both sides. A host that checks the arrangement it got
// sees the stereo input and feeds it itself.
bool ZorvikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto input = layouts.getMainInputChannelSet();
    const auto monoInput = input == juce::AudioChannelSet::mono() && ! isStandalone();
    const auto supported = layouts.getMainOutputChannelSet() == juce::AudioChannelSet::stereo()
                        && (input == juce::AudioChannelSet::stereo() || monoInput);

    // A host's request reaches the processor as this check, and JUCE checks the layout
    // it is about to take last of all, also when it keeps the current one; so the
    // last layout passed here is the host's.
    if (supported)
        askedInputChannels.store (input.size());

    return supported;
}

bool ZorvikAudioProcessor::applyBusLayouts (const BusesLayout& layouts)
{
    auto twoChannelInput = layouts;
    askedInputChannels.store (layouts.getMainInputChannelSet().size());

    if (layouts.getMainInputChannelSet() == juce::AudioChannelSet::mono())
        twoChannelInput.getChannelSet (true, 0) = juce::AudioChannelSet::stereo();

    return AudioProcessor::applyBusLayouts (twoChannelInput);
}

//==============================================================================
int ZorvikAudioProcessor::getTotalLatencySamples() const
{
    // The linear-phase FIR is symmetric about its centre tap, so Studio Mode delays
    // the audio by exactly that many samples, whether Character is on or off. Texture's
    // two places each delay the voice by the waveshapers' latency, in every setting.
    const auto oversamplerLatency = (int) oversampler.getLatencyInSamples();
    const auto studioMode = qualityMode.load (std::memory_order_relaxed) == 1;
    return oversamplerLatency + textureLatencySamples + (studioMode ? LinearPhaseEqualizer::latencySamples : 0);
}

void ZorvikAudioProcessor::reportLatency (int samples)
{
    reportedLatency.store (samples, std::memory_order_release);
    setLatencySamples (samples);
}

void ZorvikAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::ignoreUnused (sampleRate);
    preparedBlockSize = juce::jmax (1, samplesPerBlock);

    // Control units at twice the host rate, and the delay that stands in for the
    // oversampler while the module is off.
    gate.prepare (2.0 * sampleRate);
    compressor.prepare (2.0 * sampleRate);
    deEsser.prepare (2.0 * sampleRate);
    // The dry line keeps as much input as primes the oversampler.
    controlDry.prepare (sampleRate, 2, preparedBlockSize, controlHistoryLength);
    controlDry.setWetLatency ((int) oversampler.getLatencyInSamples());
    controlMonoDelay.prepare (1, (int) oversampler.getLatencyInSamples());
    controlIdleOutput.setSize (2, preparedBlockSize, false, true, false);
    controlHistory.setSize (2, controlHistoryLength, false, true, false);
    controlFade.prepare (sampleRate, controlFadeSeconds);

    for (auto* smoothedGain : { &inputGain, &controlGain, &characterGain, &outputGain })
        smoothedGain->prepare (sampleRate, gainRampSeconds);

    voiceFade.prepare (sampleRate, muteFadeSeconds);

    // Character equaliser, already following the parameters, so the first linear-phase
    // design below is the one that will play.
    characterEq.prepare (sampleRate);
    updateCharacterEq();
    characterFade.prepare (sampleRate, characterFadeSeconds);
    settleToParameters();
    characterDry.prepare (sampleRate, 2, preparedBlockSize, 0);
    characterRested = false;
    qualityFade.prepare (sampleRate, qualityFadeSeconds);
    qualityFade.reset (shareOf (qualityMode.load() == 1));
    qualityOther.setSize (2, preparedBlockSize, false, true, false);
    qualityDry.setSize (2, preparedBlockSize, false, true, false);

    // Output limiter.
    limiter.prepare (sampleRate);

    // The oversampler.
    oversampler.initProcessing ((size_t) preparedBlockSize);

    // Linear-phase equaliser.
    linearPhaseEq.prepare (characterEq, sampleRate, preparedBlockSize);

    // The latency, once the units that add to it are prepared.
    reportLatency (getTotalLatencySamples());

    // Air+ and Atmosphere.
    airExciter.prepare (sampleRate);
    atmosphereReverb.prepare (sampleRate);
    reverbWetFilter.prepare (sampleRate);
    delayWetFilter.prepare (sampleRate);
    reverbDucker.prepare (sampleRate);
    tempoDelay.prepare (sampleRate);
    delayDucker.prepare (sampleRate);

    // Texture.
    for (size_t variant = 0; variant < textureSaturators.size(); ++variant)
    {
        textureSaturators[variant].setType ((int) variant);
        textureSaturators[variant].prepare (sampleRate, preparedBlockSize);
    }
    textureTelephone.prepare (sampleRate);
    textureTelephone.configureTelephone();
    textureWidener.prepare (sampleRate);

    for (auto& delay : textureDelays)
        delay.prepare (2, TextureSaturator::latencySamples);

    textureInput.setSize (2, preparedBlockSize, false, true, false);
    for (auto& blocker : textureDcBlockers)
        blocker.prepare (sampleRate);

    for (auto* blockers : { &stageReverbDcBlockers, &stageReverbOutputDcBlockers })
        for (auto& blocker : *blockers)
            blocker.prepare (sampleRate);

    // Motion.
    twinVoice.prepare (sampleRate, preparedBlockSize);
    twinVoice.configureTwinVoice();
    wildMotion.prepare (sampleRate, preparedBlockSize);
    wildMotion.configureWildMotion();
    shimmerChorus.prepare (sampleRate);
    sweepPhaser.prepare (sampleRate);
    prepareEffectChanges (sampleRate, preparedBlockSize);

    // Stage.
    stageMegaphone.prepare (sampleRate);
    stageMegaphone.configureMegaphone();
    stageTelephone.prepare (sampleRate);
    stageTelephone.configureTelephone();

    for (auto* stageReverb : { &superReverb, &spookyReverb })
    {
        stageReverb->prepare (sampleRate);
        stageReverb->setRoomSize (1.0f);
        stageReverb->setDamping (0.5f);
        stageReverb->setWidth (1.0f);
    }

    stagePitchStereo.prepare (sampleRate);

    for (auto* shifter : { &chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter })
        shifter->prepare (sampleRate);

    // Scratch buffers.
    for (auto* stageScratch : { &spookyCopy, &spookyReverbSend, &superReverbSend })
        stageScratch->setSize (getTotalNumOutputChannels(), preparedBlockSize, false, true, false);
    delaySend.setSize (getTotalNumOutputChannels(), preparedBlockSize, false, true, false);
    reverbSend.setSize (getTotalNumOutputChannels(), preparedBlockSize, false, true, false);
    instrumentInput.setSize (2, preparedBlockSize, false, true, true);

    // Instrument channel.
    instrumentChannel.prepare (sampleRate, preparedBlockSize);

    // Soundboard.
    soundboardEngine.prepareToPlay (sampleRate, preparedBlockSize);

    // The layout is settled while the processor is not running.
    monoTrack = askedInputChannels.load() == 1;

    // The host's bypass, with room for the latency of either quality mode.
    hostBypass.prepare (sampleRate, (int) oversampler.getLatencyInSamples() + textureLatencySamples + LinearPhaseEqualizer::latencySamples,
                        preparedBlockSize, qualityFadeSeconds);
}

void ZorvikAudioProcessor::releaseResources()
{
    soundboardEngine.releaseResources();
    linearPhaseEq.reset();
}

void ZorvikAudioProcessor::resetVoiceChainUnits() noexcept
{
    oversampler.reset();
    gate.reset();
    compressor.reset();
    deEsser.reset();
    controlDry.reset();
    controlMonoDelay.reset();

    characterEq.reset();
    linearPhaseEq.reset();
    qualityFade.reset (shareOf (qualityMode.load (std::memory_order_relaxed) == 1));
    airExciter.reset();

    for (auto* reverb : { &atmosphereReverb, &superReverb, &spookyReverb })
        reverb->reset();

    reverbWetFilter.reset();
    delayWetFilter.reset();
    reverbDucker.reset();
    tempoDelay.reset();
    delayDucker.reset();

    for (auto& saturator : textureSaturators)
        saturator.reset();

    for (auto* bandFilter : { &textureTelephone, &stageMegaphone, &stageTelephone })
        bandFilter->reset();

    textureWidener.reset();
    stagePitchStereo.reset();

    for (auto& delay : textureDelays)
        delay.reset();

    for (auto& blocker : textureDcBlockers)
        blocker.reset();

    for (auto* blockers : { &stageReverbDcBlockers, &stageReverbOutputDcBlockers })
        for (auto& blocker : *blockers)
            blocker.reset();

    twinVoice.reset();
    wildMotion.reset();
    shimmerChorus.reset();
    sweepPhaser.reset();

    for (auto* shifter : { &chipmunkShifter, &spookyShifter, &maleToFemaleShifter, &femaleToMaleShifter })
        shifter->reset();

    instrumentChannel.reset();
    limiter.reset();
}

// Live, the reverb's sways and the LFOs run on while the host idles, and the tails of
// what was played stay in the lines. A render must not depend on either: two exports
// of one session, or two tracks with the same settings, come out the same. So a render
// starts every unit clean, with every modulation where the host's timeline puts it (at
// the timeline's start when the host tells none). A render starts when the host goes
// offline, when its transport starts rolling in an offline run, or when its timeline
// jumps; a timeline that holds still (as Ardour's does while it rolls in the latency
// before an export) starts nothing.
void ZorvikAudioProcessor::followRenderStart (int numSamples) noexcept
{
    const auto rendering = isNonRealtime();

    // Live, nothing here is used: the first block of a render starts one anyway.
    if (! rendering)
    {
        renderingBefore = false;
        return;
    }

    auto playing = false;
    juce::Optional<juce::int64> timeline;

    if (auto* host = getPlayHead())
    {
        if (const auto position = host->getPosition())
        {
            playing = position->getIsPlaying();
            timeline = position->getTimeInSamples();
        }
    }

    const auto jumped = timeline.hasValue() && timelineBefore.hasValue()
                     && *timeline != *timelineBefore && *timeline != *timelineBefore + samplesBefore;

    if (! renderingBefore || (playing && ! playingBefore) || jumped)
        startRenderAt (timeline.orFallback (0));

    renderingBefore = true;
    playingBefore = playing;
    timelineBefore = timeline;
    samplesBefore = numSamples;
}

void ZorvikAudioProcessor::settleToParameters() noexcept
{
    using namespace ParameterRead;
    controlFade.reset (shareOf (isOn (params.controlActive)));
    inputGain.reset (gain (params.globalInputGainDb));
    controlGain.reset (gain (params.controlGainDb));
    characterGain.reset (gain (params.characterGainDb));
    outputGain.reset (gain (params.globalOutputGainDb));
    voiceFade.reset (shareOf (! isOn (params.globalVoiceMute)));
    characterFade.reset (shareOf (isOn (params.characterActive)));

    effectChangesStartSettled = true;
}

void ZorvikAudioProcessor::startRenderAt (juce::int64 timelineSample) noexcept
{
    resetVoiceChainUnits();
    hostBypass.reset();
    settleToParameters();
    modulationPosition = timelineSample;
    reverbGlideStepHeld = false;

    // The reverbs follow the timeline from here on; the other modulated units are
    // moved to modulationPosition whenever they run.
    for (auto* reverb : { &atmosphereReverb, &superReverb, &spookyReverb })
        reverb->startModulationAt (timelineSample);
}

//==============================================================================
void ZorvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processWithHostBypass (buffer, midiMessages, false);
}

void ZorvikAudioProcessor::processBlockBypassed (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    processWithHostBypass (buffer, midiMessages, true);
}

void ZorvikAudioProcessor::processWithHostBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages,
                                                  bool bypassed)
{
    juce::ScopedNoDenormals noDenormals;

    // MIDI bindings run first, so the whole block already hears what they set.
    // No MIDI leaves the plug-in.
    midiLearnEngine.processMidi (midiMessages, apvts);
    midiMessages.clear();

    if (preparedBlockSize == 0 || buffer.getNumChannels() == 0)
    {
        buffer.clear();
        return;
    }

    // A host may hand over more samples than it announced; the chain works in
    // slices no longer than the prepared block so every buffer stays in bounds. A
    // slice also ends where a change held back by a crossfade falls due.
    // The meters show the whole block's peak, over every slice.
    sliceInputLevelDb = -100.0f;
    sliceOutputLevelDb = -100.0f;

    // A mono track's voice feeds both sides of the chain; a stereo track's two sides
    // are never mixed.
    if (monoTrack && buffer.getNumChannels() >= 2)
        buffer.copyFrom (1, 0, buffer, 0, 0, buffer.getNumSamples());

    // Bypassed, the chain still runs, pads and all, and only its output is replaced,
    // so switching back meets units that kept in step with the voice. The pads are
    // part of what the bypass takes away: bypassed, the track plays its own input.
    hostBypass.setBypassed (bypassed);
    hostBypass.setDelay (getReportedLatencySamples());
    followRenderStart (buffer.getNumSamples());

    for (int start = 0, length = 0; start < buffer.getNumSamples(); start += length)
    {
        const auto heldChange = samplesUntilHeldChange();
        length = juce::jmin (preparedBlockSize, buffer.getNumSamples() - start);
        length = heldChange > 0 ? juce::jmin (length, heldChange) : length;
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        hostBypass.pushInput (slice);
        processVoiceChain (slice);
        hostBypass.process (slice);
    }

    raisePublishedLevel (inputLevelDb, sliceInputLevelDb);
    raisePublishedLevel (outputLevelDb, sliceOutputLevelDb);
}

void ZorvikAudioProcessor::processVoiceChain (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;
    const auto numChannels = block.getNumChannels();
    const auto numSamples  = block.getNumSamples();

    // The road of one block, top to bottom. Each module reads its parameters once,
    // here, at the moment it runs.

    // Standalone input routing: the instrument keeps its own copy of the device's
    // first two channels before the voice's routing rewrites them.
    if (isStandalone() && numChannels >= 2)
    {
        for (int ch = 0; ch < 2; ++ch)
            instrumentInput.copyFrom (ch, 0, block, ch, 0, numSamples);

        routeInputChannels (block, inputSource.load (std::memory_order_relaxed), numSamples);
        routeInputChannels (instrumentInput, instrumentSource.load (std::memory_order_relaxed), numSamples);
        replaceNonFiniteSamples (instrumentInput);
    }

    replaceNonFiniteSamples (block);

    // Input gain and input meter.
    inputGain.setTarget (gain (params.globalInputGainDb));
    inputGain.applyGain (block);
    sliceInputLevelDb = juce::jmax (sliceInputLevelDb, peakToDb (peakMagnitude (block)));

    // Control: gate, compressor and de-esser at twice the host rate.
    processControl (block);

    // Character: equaliser (minimum- or linear-phase), then Air+.
    processCharacter (block);

    // Texture, unless it is set after Atmosphere. The placement is read once, so a
    // change mid-block can never run Texture twice or not at all. A new placement
    // takes over once Texture has faded out where it was; it then fades in at the new
    // place, so moving it never steps.
    const auto textureAfterAtmosphere = followTexturePlacement (isOnAbove (params.texturePostAtmosphere));
    const auto textureIsOff = ! isOn (params.textureActive) || textureAfterAtmosphere != isOnAbove (params.texturePostAtmosphere);

    if (! textureAfterAtmosphere)
        processTexture (textureIsOff, index (params.texturePresetType), value (params.textureAmount), block);
    else
        textureDelays[0].process (block);

    // Motion.
    processMotion (block);

    // Atmosphere reverb.
    processAtmosphereReverb (block);

    // Atmosphere tempo delay.
    processAtmosphereDelay (block);

    // Texture, when it is set after Atmosphere.
    if (textureAfterAtmosphere)
        processTexture (textureIsOff, index (params.texturePresetType), value (params.textureAmount), block);
    else
        textureDelays[1].process (block);

    // Stage effects.
    processStageEffects (block);

    // Every Texture, Motion, Atmosphere and Stage setting of the first block is taken.
    effectChangesStartSettled = false;
    modulationPosition += numSamples;

    // Instrument channel (standalone only).
    if (isStandalone() && instrumentInput.getNumChannels() >= 2)
        processInstrumentChannel (block);

    // The input is clean, but a unit pushed beyond the float range could still turn
    // its state to NaN or infinity, which would silence the voice for good. Should
    // that ever happen, every unit starts afresh and this one block is silent.
    if (! allSamplesFinite (block))
    {
        resetVoiceChainUnits();
        block.clear();
    }

    // Output gain, with the voice mute: the mute silences the voice and the instrument,
    // never the pads mixed in after it.
    outputGain.setTarget (gain (params.globalOutputGainDb));
    outputGain.applyGain (block);
    voiceFade.setTarget (shareOf (! isOn (params.globalVoiceMute)));
    voiceFade.applyGain (block);

    // Soundboard pads.
    soundboardEngine.mixInto (block);

    // Output limiter, so neither the voice nor the pads can clip, then the output meter
    // (the limiter measures the channels it gives out as it goes).
    limiter.process (block);

    const auto outputPeak = juce::jmax (limiter.getLastPeak(), peakMagnitude (block, 2));
    sliceOutputLevelDb = juce::jmax (sliceOutputLevelDb, peakToDb (outputPeak));
}

void ZorvikAudioProcessor::processControl (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    // The settings follow the parameters whether the module is on or off.
    gate.setAmount (value (params.controlGateAmount));
    compressor.setCurve (juce::jlimit (0, MacroCompressor::numCurves - 1, index (params.controlCompressorCurve)));
    compressor.setMacro (value (params.controlCompressorMacro));
    compressor.setColor (value (params.controlColorAmount));
    deEsser.setAmount (value (params.controlDeesserAmount));
    deEsser.setFrequency (value (params.controlDeesserFreq));
    deEsser.setListen (isOnAbove (params.controlDeesserListen));

    const auto active = isOn (params.controlActive);
    controlFade.setTarget (shareOf (active));

    if (block.getNumChannels() < 2)
    {
        // A mono block runs at the host rate, its second input a copy of itself, and
        // takes the same whole-sample delay as a stereo one.
        if (active)
        {
            auto* mono = block.getWritePointer (0);

            for (int i = 0; i < block.getNumSamples(); ++i)
            {
                auto copy = mono[i];
                gate.processSample (mono[i], copy);
                compressor.processSample (mono[i], copy);
            }

            deEsser.process (block);
        }

        controlMonoDelay.process (block);
        controlGain.setTarget (gain (params.controlGainDb));

        if (active)
            controlGain.applyGain (block);
        else
            controlGain.reset (controlGain.getTarget());

        controlFade.reset (shareOf (active));
        return;
    }

    // The voice around the module, as late as the oversampler makes it: heard while
    // the module is off, and crossfaded with the processed voice while it switches, so
    // switching never moves the audio in time or steps.
    controlDry.pushDrySamples (block);

    if (controlFade.isSettledAt (0.0f))
    {
        // Off: the units stay as they were. When the module comes back the oversampler
        // first runs over the input the dry line holds, so its filters hold the recent
        // past without running all the while.
        controlGain.reset (gain (params.controlGainDb));
    }
    else
    {
        // Back on after a rest: the units start clean, so nothing they held from
        // before the rest comes out.
        if (active && controlFade.getCurrent() <= 0.0f)
        {
            gate.reset();
            compressor.reset();
            deEsser.reset();
            primeControlOversampler();
        }

        processControlUnits (block);
    }

    juce::AudioBuffer<float> stereo (block.getArrayOfWritePointers(), 2, block.getNumSamples());
    controlDry.mixWetSamples (stereo, controlFade);
}

void ZorvikAudioProcessor::primeControlOversampler() noexcept
{
    controlDry.copyPushedBefore (controlHistory);

    // The filters' memory of what came before dies away well within the kept input,
    // so running over it leaves them as if they had run all along.
    oversampler.reset();

    for (int start = 0; start < controlHistoryLength; start += preparedBlockSize)
    {
        const auto length = (size_t) juce::jmin (preparedBlockSize, controlHistoryLength - start);
        auto history = juce::dsp::AudioBlock<float> (controlHistory).getSubBlock ((size_t) start, length);
        auto scratch = juce::dsp::AudioBlock<float> (controlIdleOutput).getSubsetChannelBlock (0, 2).getSubBlock (0, length);
        oversampler.processSamplesUp (history);
        oversampler.processSamplesDown (scratch);
    }
}

void ZorvikAudioProcessor::processControlUnits (juce::AudioBuffer<float>& block)
{
    auto stereo = juce::dsp::AudioBlock<float> (block).getSubsetChannelBlock (0, 2);
    auto upsampled = oversampler.processSamplesUp (stereo);
    auto* left  = upsampled.getChannelPointer (0);
    auto* right = upsampled.getChannelPointer (1);
    const auto numUpsampled = (int) upsampled.getNumSamples();

    // Each unit is causal, so the gate over the block and then the compressor over it
    // is the same as the two sample by sample.
    gate.process (left, right, numUpsampled);
    compressor.process (left, right, numUpsampled);

    float* const channels[] = { left, right };
    juce::AudioBuffer<float> upsampledBuffer (channels, 2, numUpsampled);
    deEsser.process (upsampledBuffer);

    oversampler.processSamplesDown (stereo);
    controlGain.setTarget (ParameterRead::gain (params.controlGainDb));
    controlGain.applyGain (block);
}

//==============================================================================
namespace
{
    /** The first samples and channels of a scratch buffer that match the block: a view
        that borrows the buffer's channel pointers, so nothing is allocated. */
    juce::AudioBuffer<float> sendViewFor (juce::AudioBuffer<float>& scratch, const juce::AudioBuffer<float>& block)
    {
        return { scratch.getArrayOfWritePointers(),
                 juce::jmin (scratch.getNumChannels(), block.getNumChannels()),
                 juce::jmin (scratch.getNumSamples(), block.getNumSamples()) };
    }

    /** A send is a copy of the block while its effect is switched on, silence otherwise,
        so the effect keeps ringing out after the switch goes off. */
    void fillSend (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& block, bool on)
    {
        for (int ch = 0; ch < send.getNumChannels(); ++ch)
        {
            if (on)
                send.copyFrom (ch, 0, block, ch, 0, send.getNumSamples());
            else
                send.clear (ch, 0, send.getNumSamples());
        }
    }

    /** One Atmosphere send: the effect on a copy of the voice, its wet filter and its
        ducker, mixed back in by the gliding amount. Switched off with its tail gone,
        the effect would only turn silence into silence, so it only keeps in step; the
        ducker keeps following the voice so it ducks from the right level when the
        effect comes back. */
    template <typename Effect, typename RunEffect>
    void processSend (Effect& effect, RunEffect&& runEffect, bool effectRests, WetCutFilter& wetFilter, Ducker& ducker,
                      juce::AudioBuffer<float>& scratch, juce::AudioBuffer<float>& block, Ramp& feed,
                      Ramp& amount)
    {
        if (feed.isSettledAt (0.0f) && effectRests && wetFilter.isAtRest())
        {
            effect.passSilence (block.getNumSamples());
            wetFilter.reset();
            amount.skip (block.getNumSamples());

            juce::AudioBuffer<float> noTarget (scratch.getArrayOfWritePointers(), 0, block.getNumSamples());
            ducker.process (block, noTarget);
            return;
        }

        // The send's feed fades with its switch, so the effect never hears the voice
        // cut off or set in with a step.
        auto send = sendViewFor (scratch, block);
        fillSend (send, block, ! feed.isSettledAt (0.0f));
        feed.applyGain (send);
        runEffect (send);
        wetFilter.process (send);
        ducker.process (block, send);
        ZorvikAudioProcessor::addScaled (block, send, amount);
    }
} // namespace

ZorvikAudioProcessor::ReverbCurveSettings ZorvikAudioProcessor::getReverbCurveSettings (int curve) noexcept
{
    static constexpr ReverbCurveSettings curves[]
    {
        { 0.5f,  0.7f,   0.0f,  0.0f },   // Close Quarters
        { 0.8f,  1.0f,   2.0f, -3.0f },   // Shadow Hall
        { 0.2f,  1.0f,  -1.0f,  2.0f },   // Steel Bloom
        { 0.3f,  1.0f,   0.0f,  1.0f },   // Clearwave
        { 0.4f,  0.85f,  0.0f,  0.0f },   // Stone Chamber
        { 0.25f, 0.9f,  -1.0f,  2.0f },   // Quick Bloom
        { 0.1f,  1.0f,  -2.0f,  4.0f },   // Glass Air
        { 0.3f,  1.0f,   0.0f,  2.0f },   // Sunlit Hall
        { 0.55f, 0.85f,  2.0f, -2.0f },   // Everglow
        { 0.35f, 1.0f,   1.0f,  1.0f },   // Full Bloom
        { 0.5f,  0.9f,   0.0f,  0.0f },   // Open Space
        { 0.7f,  0.6f,   2.0f, -4.0f },   // Old Tape
        { 0.5f,  0.8f,   0.0f,  0.0f },   // Whisper Space
        { 0.15f, 1.0f,   0.0f,  3.0f },   // Cathedral
    };

    constexpr auto numCurves = (int) (sizeof (curves) / sizeof (curves[0]));
    return curves[curve >= 0 && curve < numCurves ? curve : 0];
}

void ZorvikAudioProcessor::processAtmosphereReverb (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    // The reverb follows its settings whether the module is on or off. A new curve
    // glides there; a reverb with nothing left in it takes it at once.
    const auto curve = getReverbCurveSettings (index (params.atmosphereReverbCurve));
    glideTo (reverbDecayGlide, (value (params.atmosphereReverbDecay) - 0.1f) / 9.9f);
    glideTo (reverbDampingGlide, curve.damping);
    glideTo (reverbWidthGlide, curve.width);
    glideTo (reverbLowShelfGlide, curve.lowShelfDb);
    glideTo (reverbHighShelfGlide, curve.highShelfDb);

    if (atmosphereReverb.isIdle())
        for (auto* glide : { &reverbDecayGlide, &reverbDampingGlide, &reverbWidthGlide, &reverbLowShelfGlide, &reverbHighShelfGlide })
            glide->reset (glide->getTarget());

    reverbWetFilter.setLowCut (value (params.atmosphereLowCut));
    reverbWetFilter.setHighCut (value (params.atmosphereHighCut));
    reverbDucker.setAmount (value (params.atmosphereReverbDucking));

    glideTo (reverbAmountRamp, juce::jlimit (0.0f, 1.0f, value (params.atmosphereReverbAmount) / 100.0f));
    followSwitch (reverbFeed, isOnAbove (params.atmosphereReverbOn) && isOn (params.atmosphereActive));
    processSend (atmosphereReverb, [this] (juce::AudioBuffer<float>& send) { runAtmosphereReverb (send); },
                 atmosphereReverb.isIdle(), reverbWetFilter, reverbDucker, reverbSend, block, reverbFeed, reverbAmountRamp);
}

void ZorvikAudioProcessor::runAtmosphereReverb (juce::AudioBuffer<float>& send)
{
    // While the decay or the curve glides, the reverb takes it in steps of
    // curveStepSamples laid on the timeline's grid: each step holds the values it began
    // with, also across the end of a block, so the steps depend neither on the host's
    // blocks nor on where a render starts; a feedback that jumped would splash the
    // lines' ring.
    const auto numSamples = send.getNumSamples();

    for (int start = 0; start < numSamples;)
    {
        const auto intoStep = (int) ((modulationPosition + start) & (curveStepSamples - 1));   // also below 0

        if (intoStep == 0 || ! reverbGlideStepHeld)
        {
            atmosphereReverb.setRoomSize (reverbDecayGlide.getCurrent());
            atmosphereReverb.setDamping (reverbDampingGlide.getCurrent());
            atmosphereReverb.setWidth (reverbWidthGlide.getCurrent());
            atmosphereReverb.setTone (reverbLowShelfGlide.getCurrent(), reverbHighShelfGlide.getCurrent());

            reverbGlideStepHeld = ! reverbDecayGlide.isSettled() || ! reverbDampingGlide.isSettled() || ! reverbWidthGlide.isSettled()
                               || ! reverbLowShelfGlide.isSettled() || ! reverbHighShelfGlide.isSettled();
        }

        const auto length = reverbGlideStepHeld ? juce::jmin (numSamples - start, curveStepSamples - intoStep)
                                                : numSamples - start;

        juce::AudioBuffer<float> step (send.getArrayOfWritePointers(), send.getNumChannels(), start, length);
        atmosphereReverb.process (step);

        for (auto* glide : { &reverbDecayGlide, &reverbDampingGlide, &reverbWidthGlide, &reverbLowShelfGlide, &reverbHighShelfGlide })
            glide->skip (length);

        start += length;
    }
}

void ZorvikAudioProcessor::processAtmosphereDelay (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    // Beats of the note values "1/2", "1/4", "1/8" and "1/16".
    static constexpr float noteBeats[] { 2.0f, 1.0f, 0.5f, 0.25f };
    const auto rate = juce::jlimit (0, 3, index (params.atmosphereDelayRate));

    tempoDelay.setDelaySamples ((float) tempoDelay.delaySamplesFor (value (params.atmosphereBpm), noteBeats[rate]));
    tempoDelay.setStereo (isOnAbove (params.atmosphereDelayStereo));

    delayWetFilter.setLowCut (value (params.atmosphereLowCut));
    delayWetFilter.setHighCut (value (params.atmosphereHighCut));
    delayDucker.setAmount (value (params.atmosphereDelayDucking));

    const auto active = isOn (params.atmosphereActive);
    glideTo (delayAmountRamp, juce::jlimit (0.0f, 1.0f, value (params.atmosphereDelayAmount) / 100.0f));
    followSwitch (delayFeed, isOnAbove (params.atmosphereDelayOn) && active);
    processSend (tempoDelay, [this] (juce::AudioBuffer<float>& send) { tempoDelay.process (send); },
                 tempoDelay.isResting(), delayWetFilter, delayDucker, delaySend, block,
                 delayFeed, delayAmountRamp);

    // The module's gain glides, also to and from 0 dB as the module is switched.
    glideTo (atmosphereGainRamp, active ? gain (params.atmosphereGainDb) : 1.0f);
    atmosphereGainRamp.applyGain (block);
}

void ZorvikAudioProcessor::processInstrumentChannel (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;

    instrumentChannel.setEnabled (isOnAbove (params.instrumentOn));
    instrumentChannel.setCategory (index (params.instrumentEqCategory));

    for (int band = 0; band < (int) params.instrumentEqBandGain.size(); ++band)
        instrumentChannel.setBandGain (band, value (params.instrumentEqBandGain[(size_t) band]));

    instrumentChannel.setMix (value (params.instrumentReverbMix));
    instrumentChannel.setVolumeDb (value (params.instrumentVolume));
    instrumentChannel.setRoomSize (value (params.instrumentReverbRoomSize));
    instrumentChannel.setDamping (value (params.instrumentReverbDamping));
    instrumentChannel.setTonalShape (value (params.instrumentReverbTonalShape));

    // The voice, already through the whole chain, keys the instrument's ducker and
    // receives the instrument's mix.
    instrumentChannel.process (block, instrumentInput, block);
}

//==============================================================================
void ZorvikAudioProcessor::getStateInformation (juce::MemoryBlock& destData)
{
    const auto state = apvts.copyState();

    if (const auto xml = state.createXml())
        copyXmlToBinary (*xml, destData);
}

void ZorvikAudioProcessor::setStateInformation (const void* data, int sizeInBytes)
{
    if (data == nullptr || sizeInBytes <= 0)
        return;

    std::vector<PluginStateReader::Entry> entries;

    if (! PluginStateReader::read (data, (size_t) sizeInBytes, entries))
        return;

    // The tree is rebuilt from what this version knows: one entry per parameter, the
    // first one wins, unknown IDs are dropped. Each value is clamped and snapped the way
    // the parameter itself would hold it, so the next save writes exactly what the
    // parameter now holds. An entry without a usable value gives the default, as does
    // a parameter the block does not mention.
    juce::ValueTree state (apvts.state.getType());

    for (const auto& entry : entries)
    {
        auto* parameter = apvts.getParameter (entry.id);

        if (parameter == nullptr || state.getChildWithProperty ("id", entry.id).isValid())
            continue;

        juce::ValueTree child ("PARAM");
        child.setProperty ("id", entry.id, nullptr);

        if (entry.hasValue)
            child.setProperty ("value", toLegalValue (*parameter, entry.value), nullptr);

        state.appendChild (child, nullptr);
    }

    apvts.replaceState (state);
}

float ZorvikAudioProcessor::toLegalValue (const juce::RangedAudioParameter& parameter, double value)
{
    const auto& range = parameter.getNormalisableRange();
    const auto clamped = (float) juce::jlimit ((double) range.start, (double) range.end, value);
    return parameter.convertFrom0to1 (parameter.convertTo0to1 (clamped));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZorvikAudioProcessor();
}
