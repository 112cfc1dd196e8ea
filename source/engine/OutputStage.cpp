/*
 * Runs the voice's exit each block: the output gain and the voice-mute share ramp in turn as their
 * parameters move, the pads are added only afterwards so neither ramp reaches them, and the
 * limiter and then the meter see the summed signal.
 */
#include "OutputStage.h"
#include "ParameterMoves.h"

void OutputStage::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    juce::ignoreUnused (maximumBlockSize, numChannels);
    ParameterMoves::prepare (gain, ParameterMoves::Setting::outputGain, sampleRate);
    ParameterMoves::prepare (voiceShare, ParameterMoves::Setting::voiceMute, sampleRate);
    limiter.prepare (sampleRate);
}

void OutputStage::reset() noexcept
{
    limiter.reset();
}

void OutputStage::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    context.follow (gain, ParameterRead::gain (params.globalOutputGainDb));
    gain.applyGain (block);
    context.follow (voiceShare, ! isOn (params.globalVoiceMute));
    voiceShare.applyGain (block);

    pads.mixInto (block);

    // The limiter measures the channels it gives out as it goes.
    limiter.process (block);
    // The meter shows the larger of the limiter's reported peak and the peak measured on the block
    // after limiting.
    meter.measure (juce::jmax (limiter.getLastPeak(), PeakMeter::peakMagnitude (block, 2)));
}
