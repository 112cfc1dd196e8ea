#include "MotionModule.h"
#include "ParameterMoves.h"

namespace
{
    enum MotionType { twinVoiceType = 0, wildMotionType, shimmerType, sweepType, numMotionTypes };
}

void MotionModule::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    twinVoice.prepare (sampleRate, maximumBlockSize);
    twinVoice.configureTwinVoice();
    wildMotion.prepare (sampleRate, maximumBlockSize);
    wildMotion.configureWildMotion();
    shimmerChorus.prepare (sampleRate);
    sweepPhaser.prepare (sampleRate);

    using ParameterMoves::Setting;
    types.prepare (sampleRate, ParameterMoves::secondsOf (Setting::motionType), juce::jmax (2, numChannels), maximumBlockSize);
    ParameterMoves::prepare (moduleGain, Setting::motionGain, sampleRate);
    lineFillSamples = TypeSwitcher::lineFillSamplesAt (sampleRate);
}

void MotionModule::reset() noexcept
{
    twinVoice.reset();
    wildMotion.reset();
    shimmerChorus.reset();
    sweepPhaser.reset();
}

int MotionModule::shownType() const noexcept
{
    using namespace ParameterRead;

    const auto picked = index (params.motionPresetType);
    return isOn (params.motionActive) && juce::isPositiveAndBelow (picked, (int) numMotionTypes) ? picked : TypeSwitcher::none;
}

int MotionModule::samplesUntilHeldChange() const noexcept
{
    return types.samplesUntilDue (shownType());
}

void MotionModule::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    const auto active = isOn (params.motionActive);
    const auto shown = shownType();
    const auto amountPercent = value (params.motionAmount);

    // A unit that sat out (another type, or the module off) starts again from clear
    // lines instead of replaying what it heard before.
    if (context.follow (types, shown))
    {
        const auto incoming = types.getAfter();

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
        if (incoming != sweepType && incoming != TypeSwitcher::none)
            types.wait (lineFillSamples);
    }

    context.follow (moduleGain, active ? gain (params.motionGainDb) : 1.0f);

    types.process (block, [&] (int type, juce::AudioBuffer<float>& audio)
                   { runType (type, amountPercent, audio, context); });

    moduleGain.applyGain (block);
}

void MotionModule::runType (int type, float amountPercent, juce::AudioBuffer<float>& block,
                            const BlockContext& context) noexcept
{
    // A unit runs only while its type is heard; its modulation picks up the timeline
    // wherever it comes in.
    for (auto* detuner : { &twinVoice, &wildMotion })
        detuner->startModulationAt (context.timelinePosition);

    shimmerChorus.startModulationAt (context.timelinePosition);
    sweepPhaser.startModulationAt (context.timelinePosition);

    switch (type)
    {
        case twinVoiceType:  twinVoice.setAmount (amountPercent);     twinVoice.process (block);     break;
        case wildMotionType: wildMotion.setAmount (amountPercent);    wildMotion.process (block);    break;
        case shimmerType:    shimmerChorus.setAmount (amountPercent); shimmerChorus.process (block); break;
        case sweepType:      sweepPhaser.setMix (amountPercent);      sweepPhaser.process (block);   break;
        default:             break;
    }
}
