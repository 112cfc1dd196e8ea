#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "CachedParameters.h"

#include <atomic>

/** The one audio processor of ZORVIK, built by the VST3 host and by the standalone
    wrapper alike. It owns the parameter tree, the engines, every effect unit of the
    voice chain and the two level values; the editor only ever refers to them. */
class ZorvikAudioProcessor : public juce::AudioProcessor
{
public:
    ZorvikAudioProcessor();
    ~ZorvikAudioProcessor() override;

    //==============================================================================
    static juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

    /** The choice texts of the parameters that pick a curve or type; each list is also,
        name for name, its module's preset table. */
    static juce::StringArray getCompressorCurveNames();
    static juce::StringArray getEqCurveNames();
    static juce::StringArray getReverbCurveNames();
    static juce::StringArray getDelayRateNames();
    static juce::StringArray getTextureTypeNames();
    static juce::StringArray getMotionTypeNames();

    //==============================================================================
    const juce::String getName() const override;
    void prepareToPlay (double sampleRate, int samplesPerBlock) override;
    void releaseResources() override;
    void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlock;
    double getTailLengthSeconds() const override;
    bool acceptsMidi() const override;
    bool producesMidi() const override;
    bool isMidiEffect() const override;
    juce::AudioProcessorEditor* createEditor() override;
    bool hasEditor() const override;
    int getNumPrograms() override;
    int getCurrentProgram() override;
    void setCurrentProgram (int index) override;
    const juce::String getProgramName (int index) override;
    void changeProgramName (int index, const juce::String& newName) override;
    void getStateInformation (juce::MemoryBlock& destData) override;
    void setStateInformation (const void* data, int sizeInBytes) override;
    bool isBusesLayoutSupported (const BusesLayout& layouts) const override;

    //==============================================================================
    /** Block peak after the input gain, in dBFS, never below -100. Any thread. */
    float getInputLevelDb() const noexcept   { return inputLevelDb.load (std::memory_order_relaxed); }
    /** Block peak after the limiter, in dBFS, never below -100. Any thread. */
    float getOutputLevelDb() const noexcept  { return outputLevelDb.load (std::memory_order_relaxed); }

    /** The latency the processor reports: the oversampler's whole samples, plus the
        linear-phase equaliser's delay in Studio Mode. */
    int getTotalLatencySamples() const;

    //==============================================================================
    // Settings kept in their own one-line files. The load, save and welcome-flag
    // operations need no processor; all of them run on the message thread.
    static juce::File getStartupModeFile();
    static juce::File getWelcomeScreenFlagFile();
    static juce::File getQualityModeFile();
    static juce::File getInputSourceFile();
    static juce::File getInstrumentSourceFile();

    static int loadStartupMode();
    static void saveStartupMode (int mode);
    static bool shouldShowWelcomeScreen();
    static void markWelcomeScreenSeen();
    static int loadQualityMode();
    static int loadInputSource();
    static int loadInstrumentSource();

    /** Switches between normal (0) and Studio Mode (1); writes the file and reports
        the new latency only when the mode really changes. */
    void setQualityMode (int mode);
    /** Store and write the standalone's voice or instrument routing, every time. */
    void setInputSource (int mode);
    void setInstrumentSource (int mode);

    //==============================================================================
    juce::AudioProcessorValueTreeState apvts;

    /** QualityMode: 0 normal, 1 Studio Mode. Written by the message thread, read once per block. */
    std::atomic<int> qualityMode { 0 };

private:
    //==============================================================================
    void processVoiceChain (juce::AudioBuffer<float>& block);

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    //==============================================================================
    juce::dsp::Oversampling<float> oversampler { 2, 1, juce::dsp::Oversampling<float>::filterHalfBandPolyphaseIIR, true, false };

    juce::AudioBuffer<float> instrumentInput;

    CachedParameters params;

    std::atomic<float> inputLevelDb  { -100.0f };
    std::atomic<float> outputLevelDb { -100.0f };

    int preparedBlockSize = 0;

public:
    /** InputChannelMode of the voice and of the instrument in the standalone application:
        0 "Channel 1", 1 "Channel 2", 2 "1+2", 3 "None". The plug-in ignores both. */
    std::atomic<int> inputSource      { 0 };
    std::atomic<int> instrumentSource { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvikAudioProcessor)
};
