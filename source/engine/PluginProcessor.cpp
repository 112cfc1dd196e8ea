#include "PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "ParamIDs.h"
#include "ParameterMoves.h"
#include "PluginStateReader.h"
#include "effects/SignalChecks.h"
#include "effects/WideLoops.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <limits>

namespace
{
    ZORVIK_WIDE_LOOPS
    bool allSamplesFinite (const juce::AudioBuffer<float>& block) noexcept
    {
        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            if (! signalChecks::allFinite (block.getReadPointer (ch), block.getNumSamples()))
                return false;

        return true;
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
// The road of one block, top to bottom: every step of the voice chain in the order the
// audio runs through them. Preparing, resetting, the latency and the changes held back
// by a crossfade all walk this one list. Each module reads its parameters once, at the
// moment it runs.
template <typename Processor, typename Visit>
void ZorvikAudioProcessor::forEachStep (Processor& processor, Visit&& visit)
{
    // Input: the standalone's routing, every sample a finite number, the input gain
    // and the input meter.
    visit (processor.inputStage);

    // Control: gate, compressor and de-esser at twice the host rate.
    visit (processor.control);

    // Character: equaliser (minimum- or linear-phase), then Air+.
    visit (processor.character);

    // Texture, when it is placed before Motion; it reads there where it runs, once for
    // both places, and the place where it does not run delays the voice alike.
    visit (processor.texture);

    // Motion.
    visit (processor.motion);

    // Atmosphere: the reverb and the tempo delay on their sends.
    visit (processor.atmosphere);

    // Texture, when it is placed after Atmosphere.
    visit (processor.texture.afterAtmosphere);

    // Stage effects.
    visit (processor.stage);

    // The standalone's instrument joins the voice.
    visit (processor.inputStage.instrumentJoin);

    // A unit pushed beyond the float range cannot silence the voice for good.
    visit (processor.keepFinite);

    // Output: the output gain and the voice mute, the pads, the limiter and the
    // output meter.
    visit (processor.outputStage);
}

int ZorvikAudioProcessor::getTotalLatencySamples() const
{
    // The sum of what each step reports: Control's oversampler, Studio Mode's delay
    // while it is chosen, and Texture's two places.
    auto sum = 0;
    forEachStep (*this, [&] (const auto& step) { sum += VoiceChainStep::latencySamples (step); });
    return sum;
}

int ZorvikAudioProcessor::getMaximumLatencySamples() const noexcept
{
    auto sum = 0;
    forEachStep (*this, [&] (const auto& step) { sum += VoiceChainStep::maximumLatencySamples (step); });
    return sum;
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
    timelinePosition = 0;
    nextBlockSettles = true;

    // Every step of the road; the first block after this lands on every setting at once.
    const auto numChannels = getTotalNumOutputChannels();
    forEachStep (*this, [&] (auto& step) { VoiceChainStep::prepare (step, sampleRate, preparedBlockSize, numChannels); });

    // The latency, once the modules that add to it are prepared.
    reportLatency (getTotalLatencySamples());

    // Soundboard.
    soundboardEngine.prepareToPlay (sampleRate, preparedBlockSize);

    // The layout is settled while the processor is not running.
    monoTrack = askedInputChannels.load() == 1;

    // The host's bypass, with room for the latency of either quality mode.
    hostBypass.prepare (sampleRate, getMaximumLatencySamples(), preparedBlockSize, ParameterMoves::secondsOf (ParameterMoves::Setting::studioMode));
}

void ZorvikAudioProcessor::releaseResources()
{
    soundboardEngine.releaseResources();
    forEachStep (*this, [] (auto& step) { VoiceChainStep::release (step); });
}

void ZorvikAudioProcessor::resetVoiceChainUnits() noexcept
{
    forEachStep (*this, [] (auto& step) { VoiceChainStep::reset (step); });
}

// Live, the reverb's sways and the LFOs run on while the host idles, and the tails of
// what was played stay in the lines. A render must not depend on either: two exports
// of one session, or two tracks with the same settings, come out the same. So a render
// starts every unit clean, with every modulation where the host's timeline puts it (at
// the timeline's start when the host tells none). A render starts when the host goes
// offline, when its transport starts rolling in an offline run, or when its timeline
// jumps.
//
// Whenever the host rolls, live or offline, the sample it reports is the clock of the
// block, whatever the chain counted before; while it stands still or tells nothing, the
// chain counts on by itself, so a stopped transport never holds the modulation still.
// A host may roll in a pre-roll before its first sample and report the same sample for
// every block of it (Ardour reports the session's start for as many samples as its
// buffer size asks): the voice that arrives then is real input and stays in the lines,
// but every modulation stands where the reported sample puts it, so what follows does
// not depend on how long the pre-roll was.
void ZorvikAudioProcessor::followRenderStart (int numSamples) noexcept
{
    const auto rendering = isNonRealtime();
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

    // Live, no render starts: the first block of one starts it anyway.
    if (rendering && (! renderingBefore || (playing && ! playingBefore) || jumped))
        startRenderAt (timeline.orFallback (0));
    else if (playing && timeline.hasValue() && *timeline != timelinePosition)
        moveClockTo (*timeline);

    renderingBefore = rendering;
    playingBefore = playing;
    timelineBefore = timeline;
    samplesBefore = numSamples;
}

void ZorvikAudioProcessor::startRenderAt (juce::int64 timelineSample) noexcept
{
    resetVoiceChainUnits();
    hostBypass.reset();
    nextBlockSettles = true;
    moveClockTo (timelineSample);
}

void ZorvikAudioProcessor::moveClockTo (juce::int64 timelineSample) noexcept
{
    // The reverbs follow the timeline from where they are put; the other modulated
    // units are moved to the block's place on it whenever they run. The audio in the
    // units stays.
    timelinePosition = timelineSample;
    forEachStep (*this, [timelineSample] (auto& step) { VoiceChainStep::startAt (step, timelineSample); });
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
    inputStage.getMeter().startBlock();
    outputStage.getMeter().startBlock();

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

    inputStage.getMeter().publish();
    outputStage.getMeter().publish();
}

int ZorvikAudioProcessor::samplesUntilHeldChange() const noexcept
{
    if (nextBlockSettles)
        return 0;

    auto due = 0;
    forEachStep (*this, [&] (const auto& step) { due = soonerDue (due, VoiceChainStep::samplesUntilHeldChange (step)); });
    return due;
}

void ZorvikAudioProcessor::processVoiceChain (juce::AudioBuffer<float>& block)
{
    const auto numSamples = block.getNumSamples();

    // The road of one block (forEachStep()).
    const BlockContext context { timelinePosition, nextBlockSettles, isNonRealtime() };
    forEachStep (*this, [&] (auto& step) { step.process (block, context); });

    // The next slice follows on the timeline, and every setting moves on from here.
    nextBlockSettles = false;
    timelinePosition += numSamples;
}

void ZorvikAudioProcessor::KeepFinite::process (juce::AudioBuffer<float>& block, const BlockContext&) noexcept
{
    // The input is clean, but a unit pushed beyond the float range could still turn
    // its state to NaN or infinity, which would silence the voice for good. Should
    // that ever happen, every unit starts afresh and this one block is silent.
    if (! allSamplesFinite (block))
    {
        processor.resetVoiceChainUnits();
        block.clear();
    }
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
