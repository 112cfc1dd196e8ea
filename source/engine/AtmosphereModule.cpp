#include "AtmosphereModule.h"
#include "ParameterMoves.h"

AtmosphereModule::ReverbCurveSettings AtmosphereModule::getReverbCurveSettings (int curve) noexcept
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

//==============================================================================
void AtmosphereModule::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    using ParameterMoves::Setting;

    reverb.prepare (sampleRate);
    tempoDelay.prepare (sampleRate);

    for (auto* send : { &reverbSend, &delaySend })
    {
        send->wetFilter.prepare (sampleRate);
        send->ducker.prepare (sampleRate);
    }

    reverbSend.send.prepare (sampleRate, Setting::reverbFeed, Setting::reverbAmount, numChannels, maximumBlockSize);
    delaySend.send.prepare (sampleRate, Setting::delayFeed, Setting::delayAmount, numChannels, maximumBlockSize);

    for (auto* glide : curveGlides())
        ParameterMoves::prepare (*glide, Setting::reverbCurve, sampleRate);

    ParameterMoves::prepare (moduleGain, Setting::atmosphereGain, sampleRate);
    glideStepHeld = false;
}

void AtmosphereModule::reset() noexcept
{
    reverb.reset();
    tempoDelay.reset();

    for (auto* send : { &reverbSend, &delaySend })
    {
        send->wetFilter.reset();
        send->ducker.reset();
    }
}

void AtmosphereModule::startAt (juce::int64 timelineSample) noexcept
{
    glideStepHeld = false;
    reverb.startModulationAt (timelineSample);
}

void AtmosphereModule::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    const auto active = ParameterRead::isOn (params.atmosphereActive);

    processReverb (block, active, context);
    processDelay (block, active, context);

    // The module's gain glides, also to and from 0 dB as the module is switched.
    context.follow (moduleGain, active ? ParameterRead::gain (params.atmosphereGainDb) : 1.0f);
    moduleGain.applyGain (block);
}

//==============================================================================
void AtmosphereModule::Send::follow (const CachedParameters& params, const std::atomic<float>* ducking,
                                     const std::atomic<float>* amountPercent, bool on,
                                     const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    wetFilter.setLowCut (value (params.atmosphereLowCut));
    wetFilter.setHighCut (value (params.atmosphereHighCut));
    ducker.setAmount (value (ducking));
    send.follow (on, juce::jlimit (0.0f, 1.0f, value (amountPercent) / 100.0f), context);
}

template <typename Effect, typename RunEffect>
void AtmosphereModule::Send::process (Effect& effect, RunEffect&& runEffect, bool effectRests,
                                      juce::AudioBuffer<float>& block) noexcept
{
    // Switched off with its tail gone, the effect would only turn silence into silence,
    // so it only keeps in step; the ducker keeps following the voice so it ducks from
    // the right level when the effect comes back.
    const auto rest = [&] (int numSamples)
    {
        effect.passSilence (numSamples);
        wetFilter.reset();

        juce::AudioBuffer<float> noTarget (block.getArrayOfWritePointers(), 0, numSamples);
        ducker.process (block, noTarget);
    };

    send.process (block, effectRests && wetFilter.isAtRest(), rest, [&] (juce::AudioBuffer<float>& wet)
    {
        runEffect (wet);
        wetFilter.process (wet);
        ducker.process (block, wet);
        return true;
    });
}

//==============================================================================
void AtmosphereModule::processReverb (juce::AudioBuffer<float>& block, bool active, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // The reverb follows its settings whether the module is on or off. A new curve
    // glides there; a reverb with nothing left in it takes it at once.
    const auto curve = getReverbCurveSettings (index (params.atmosphereReverbCurve));
    context.follow (decayGlide, (value (params.atmosphereReverbDecay) - 0.1f) / 9.9f);
    context.follow (dampingGlide, curve.damping);
    context.follow (widthGlide, curve.width);
    context.follow (lowShelfGlide, curve.lowShelfDb);
    context.follow (highShelfGlide, curve.highShelfDb);

    if (reverb.isIdle())
        for (auto* glide : curveGlides())
            glide->reset (glide->getTarget());

    reverbSend.follow (params, params.atmosphereReverbDucking, params.atmosphereReverbAmount,
                       isOnAbove (params.atmosphereReverbOn) && active, context);
    reverbSend.process (reverb, [this, &context] (juce::AudioBuffer<float>& send) { runReverb (send, context); },
                        reverb.isIdle(), block);
}

void AtmosphereModule::runReverb (juce::AudioBuffer<float>& send, const BlockContext& context) noexcept
{
    // While the decay or the curve glides, the reverb takes it in steps of
    // curveStepSamples laid on the timeline's grid: each step holds the values it began
    // with, also across the end of a block, so the steps depend neither on the host's
    // blocks nor on where a render starts; a feedback that jumped would splash the
    // lines' ring.
    const auto numSamples = send.getNumSamples();

    for (int start = 0; start < numSamples;)
    {
        const auto intoStep = (int) ((context.timelinePosition + start) & (curveStepSamples - 1));   // also below 0

        if (intoStep == 0 || ! glideStepHeld)
        {
            reverb.setRoomSize (decayGlide.getCurrent());
            reverb.setDamping (dampingGlide.getCurrent());
            reverb.setWidth (widthGlide.getCurrent());
            reverb.setTone (lowShelfGlide.getCurrent(), highShelfGlide.getCurrent());

            glideStepHeld = false;

            for (auto* glide : curveGlides())
                glideStepHeld = glideStepHeld || ! glide->isSettled();
        }

        const auto length = glideStepHeld ? juce::jmin (numSamples - start, curveStepSamples - intoStep)
                                          : numSamples - start;

        juce::AudioBuffer<float> step (send.getArrayOfWritePointers(), send.getNumChannels(), start, length);
        reverb.process (step);

        for (auto* glide : curveGlides())
            glide->skip (length);

        start += length;
    }
}

void AtmosphereModule::processDelay (juce::AudioBuffer<float>& block, bool active, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // Beats of the note values "1/2", "1/4", "1/8" and "1/16".
    static constexpr float noteBeats[] { 2.0f, 1.0f, 0.5f, 0.25f };
    const auto rate = juce::jlimit (0, 3, index (params.atmosphereDelayRate));

    tempoDelay.setDelaySamples ((float) tempoDelay.delaySamplesFor (value (params.atmosphereBpm), noteBeats[rate]));
    tempoDelay.setStereo (isOnAbove (params.atmosphereDelayStereo));

    delaySend.follow (params, params.atmosphereDelayDucking, params.atmosphereDelayAmount,
                      isOnAbove (params.atmosphereDelayOn) && active, context);
    delaySend.process (tempoDelay, [this] (juce::AudioBuffer<float>& send) { tempoDelay.process (send); },
                       tempoDelay.isResting(), block);
}
