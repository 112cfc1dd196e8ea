#include "PluginProcessor.h"
#include "ParamIDs.h"

namespace
{
    /** Block peak over every channel in dBFS, floored at -100 (exactly -100 for silence). */
    float peakLevelDb (const juce::AudioBuffer<float>& block) noexcept
    {
        float peak = 0.0f;

        for (int ch = 0; ch < block.getNumChannels(); ++ch)
            peak = juce::jmax (peak, block.getMagnitude (ch, 0, block.getNumSamples()));

        return peak > 0.0f ? juce::jmax (-100.0f, 20.0f * std::log10 (peak)) : -100.0f;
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
    params.bind (apvts);

    inputSource.store (loadInputSource());
    instrumentSource.store (loadInstrumentSource());
    qualityMode.store (loadQualityMode());
}

ZorvikAudioProcessor::~ZorvikAudioProcessor() = default;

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
    return new juce::GenericAudioProcessorEditor (*this);
}

bool ZorvikAudioProcessor::isBusesLayoutSupported (const BusesLayout& layouts) const
{
    const auto output = layouts.getMainOutputChannelSet();
    return output == juce::AudioChannelSet::stereo() && layouts.getMainInputChannelSet() == output;
}

//==============================================================================
int ZorvikAudioProcessor::getTotalLatencySamples() const
{
    constexpr int linearPhaseLatency = 511;
    const auto oversamplerLatency = (int) oversampler.getLatencyInSamples();
    return oversamplerLatency + (qualityMode.load (std::memory_order_relaxed) == 1 ? linearPhaseLatency : 0);
}

void ZorvikAudioProcessor::prepareToPlay (double sampleRate, int samplesPerBlock)
{
    juce::ignoreUnused (sampleRate);
    preparedBlockSize = juce::jmax (1, samplesPerBlock);

    // 1-3. Control units at twice the host rate, the Character equaliser, the limiter.

    // 4. The oversampler.
    oversampler.initProcessing ((size_t) preparedBlockSize);

    // 5. The linear-phase equaliser.

    // 6. The latency.
    setLatencySamples (getTotalLatencySamples());

    // 7-10. Air+, Atmosphere, Texture, Motion and Stage units.

    // 11. Scratch buffers.
    instrumentInput.setSize (2, preparedBlockSize, false, true, true);

    // 12-13. The Instrument channel and the soundboard.
}

void ZorvikAudioProcessor::releaseResources()
{
}

//==============================================================================
void ZorvikAudioProcessor::processBlock (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages)
{
    juce::ScopedNoDenormals noDenormals;

    // MIDI bindings run first, so the whole block already hears what they set.
    midiMessages.clear();

    if (preparedBlockSize == 0 || buffer.getNumChannels() == 0)
    {
        buffer.clear();
        return;
    }

    // A host may hand over more samples than it announced; the chain works in
    // slices no longer than the prepared block so every buffer stays in bounds.
    for (int start = 0; start < buffer.getNumSamples(); start += preparedBlockSize)
    {
        const auto length = juce::jmin (preparedBlockSize, buffer.getNumSamples() - start);
        juce::AudioBuffer<float> slice (buffer.getArrayOfWritePointers(), buffer.getNumChannels(), start, length);
        processVoiceChain (slice);
    }
}

void ZorvikAudioProcessor::processVoiceChain (juce::AudioBuffer<float>& block)
{
    using namespace ParameterRead;
    const auto numChannels = block.getNumChannels();
    const auto numSamples  = block.getNumSamples();

    // Standalone input routing: the instrument keeps its own copy of the device's
    // first two channels before the voice's routing rewrites them.
    if (isStandalone() && numChannels >= 2)
    {
        for (int ch = 0; ch < 2; ++ch)
            instrumentInput.copyFrom (ch, 0, block, ch, 0, numSamples);

        routeInputChannels (block, inputSource.load (std::memory_order_relaxed), numSamples);
        routeInputChannels (instrumentInput, instrumentSource.load (std::memory_order_relaxed), numSamples);
    }

    // Input gain and input meter.
    block.applyGain (gain (params.globalInputGainDb));
    inputLevelDb.exchange (peakLevelDb (block));

    // Control, Character, Texture, Motion, Atmosphere, Stage and the Instrument
    // channel run here, in that order.

    // Output gain, then voice mute: the mute silences the voice and the instrument,
    // never the pads mixed in after it.
    block.applyGain (gain (params.globalOutputGainDb));

    if (isOn (params.globalVoiceMute))
        block.clear();

    // Soundboard pads, then the output limiter.

    outputLevelDb.exchange (peakLevelDb (block));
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

    const auto xml = getXmlFromBinary (data, sizeInBytes);

    if (xml == nullptr || ! xml->hasTagName (apvts.state.getType()))
        return;

    // A value that is not a finite number would reach the audio thread as NaN:
    // such an entry falls back to the parameter's default instead.
    for (auto* param : xml->getChildIterator())
        if (param->hasAttribute ("value") && ! std::isfinite (param->getStringAttribute ("value").getFloatValue()))
            param->removeAttribute ("value");

    apvts.replaceState (juce::ValueTree::fromXml (*xml));
}

//==============================================================================
juce::AudioProcessor* JUCE_CALLTYPE createPluginFilter()
{
    return new ZorvikAudioProcessor();
}
