/*
 * Runs the Stage effects over each block in a fixed order, in place on the same buffer: the two
 * band filters, the comb reverb through its send, the widener, the three pitch shifters, then the
 * spooky voice. prepare() gives every unit and the send the rate, block size and channel count
 * before process() runs; reset() clears the same units, and startAt() lines up the reverb and
 * spooky modulation with a timeline sample. Switches and amounts are read from the cached
 * parameters on every process() call.
 */
#include "StageModule.h"
#include "ParameterMoves.h"

void StageModule::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    megaphone.prepare (sampleRate);
    // Both band filters share one type and differ only by the configure call made after their
    // prepare.
    megaphone.configureMegaphone();
    telephone.prepare (sampleRate);
    telephone.configureTelephone();

    superReverb.prepare (sampleRate);
    // Room size, damping and width are set once here; process() never changes them.
    superReverb.setRoomSize (1.0f);
    superReverb.setDamping (0.5f);
    superReverb.setWidth (1.0f);

    pitchStereo.prepare (sampleRate);

    for (auto* shifter : { &chipmunkShifter, &maleToFemaleShifter, &femaleToMaleShifter })
        shifter->prepare (sampleRate);

    spooky.prepare (sampleRate, maximumBlockSize, numChannels);

    using ParameterMoves::Setting;
    // The send takes its feed and amount glide settings from ParameterMoves and is sized for these
    // channels and this block size.
    superReverbSend.prepare (sampleRate, Setting::superReverbFeed, Setting::superReverbAmount, numChannels, maximumBlockSize);

    for (auto* blocker : { &superReverbInputDcBlocker, &superReverbOutputDcBlocker })
        blocker->prepare (sampleRate);
}

void StageModule::reset() noexcept
{
    for (auto* bandFilter : { &megaphone, &telephone })
        bandFilter->reset();

    superReverb.reset();
    pitchStereo.reset();

    for (auto* shifter : { &chipmunkShifter, &maleToFemaleShifter, &femaleToMaleShifter })
        shifter->reset();

    spooky.reset();

    for (auto* blocker : { &superReverbInputDcBlocker, &superReverbOutputDcBlocker })
        blocker->reset();
}

void StageModule::startAt (juce::int64 timelineSample) noexcept
{
    // The widener and the shifters are not started here, because process() restarts their
    // modulation from the block's timeline position every block.
    superReverb.startModulationAt (timelineSample);
    spooky.startAt (timelineSample);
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
        // A switched-off shifter is asked for mix 0 rather than skipped, so it fades out instead
        // of cutting.
        shifter.setMix (isOnAbove (switchValue) ? value (amount) : 0.0f);
        shifter.process (block);
    };

    // The shifters run one after another on the same block, so each one hears what the shifters
    // before it produced.
    runShifter (chipmunkShifter,     8.0f,  params.stageChipmunkOn,     params.stageChipmunkAmount);
    runShifter (maleToFemaleShifter, 5.0f,  params.stageMaleToFemaleOn, params.stageMaleToFemaleAmount);
    runShifter (femaleToMaleShifter, -5.0f, params.stageFemaleToMaleOn, params.stageFemaleToMaleAmount);

    // Spooky.
    spooky.process (block, isOnAbove (params.stageSpookyOn),
                    juce::jlimit (0.0f, 1.0f, value (params.stageSpookyAmount) / 100.0f), context);
}

void StageModule::processSuperReverb (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    // On its own send. Switched off with its tail gone, it has nothing to feed and
    // nothing to add.
    superReverbSend.follow (isOnAbove (params.stageSuperReverbOn),
                            juce::jlimit (0.0f, 1.0f, value (params.stageSuperReverbAmount) / 100.0f), context);

    // When the send has nothing to feed, the reverb is still advanced by the same number of silent
    // samples.
    superReverbSend.process (block, superReverb.isIdle(), [this] (int numSamples) { superReverb.passSilence (numSamples); },
                             [this] (juce::AudioBuffer<float>& send)
                             {
                                 superReverbInputDcBlocker.process (send);
                                 // The idle state is taken before processing. A reverb that was
                                 // idle and is still idle reports nothing to add, while one that
                                 // starts ringing in this block reports output.
                                 const auto wasResting = superReverb.isIdle();
                                 superReverb.process (send);
                                 superReverbOutputDcBlocker.process (send);

                                 // A reverb that rested through the block gave silence: nothing to add.
                                 return ! (wasResting && superReverb.isIdle());
                             });
}
