#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "AtmosphereModule.h"
#include "BlockContext.h"
#include "CachedParameters.h"
#include "CharacterModule.h"
#include "ControlModule.h"
#include "InputStage.h"
#include "MotionModule.h"
#include "OutputStage.h"
#include "StageModule.h"
#include "TextureModule.h"
#include "VoiceChainStep.h"
#include "ProcessorLink.h"
#include "soundboard/PadFileLoader.h"
#include "soundboard/SoundboardEngine.h"
#include "bindings/HotkeyLearnEngine.h"
#include "bindings/MidiLearnEngine.h"
#include "update/UpdateChecker.h"
#include "effects/HostBypass.h"

#include <array>
#include <atomic>
#include <memory>

/** The one audio processor of ZORVIK, built by the VST3 host and by the standalone
    wrapper alike. It owns the parameter tree, the engines, the soundboard and the
    modules of the voice chain, which own their units and the two level meters; the
    editor only ever refers to them. Its processing call (processVoiceChain()) reads top
    to bottom as the road of one block through the modules. */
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
    /** The host's bypass: the input, exactly as late as the processed audio would be. */
    void processBlockBypassed (juce::AudioBuffer<float>&, juce::MidiBuffer&) override;
    using juce::AudioProcessor::processBlockBypassed;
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
    /** The highest peak after the input gain since the last call, in dBFS, never below
        -100. Taking it resets it, so a meter that reads every few blocks still sees
        the one short peak among them. Meant for one reader (the editor's meter). */
    float getInputLevelDb() noexcept   { return inputStage.getMeter().take(); }
    /** The highest peak after the limiter since the last call, taken and reset the same way. */
    float getOutputLevelDb() noexcept  { return outputStage.getMeter().take(); }

    /** The latency the processor reports: the sum of what its modules report (Studio
        Mode's delay among them while it is chosen). */
    int getTotalLatencySamples() const;

    /** The latency last reported to the host, for the audio thread: the host's own
        copy is written by whichever thread reports and read without synchronisation. */
    int getReportedLatencySamples() const noexcept  { return reportedLatency.load (std::memory_order_acquire); }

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

    /** The twelve sample pads; reads "soundboard.json" when built and loads the pad
        files it lists in the background, writes the file when destroyed. */
    SoundboardEngine soundboardEngine;

    /** Loads pad files in the background for every view that loads them; declared
        after the soundboard so it finishes its loads before the soundboard saves. */
    PadFileLoader padFileLoader { soundboardEngine };

    /** MIDI controllers and notes bound to parameters and pads; reads
        "midiBindings.json" when built and saves it after changes. */
    MidiLearnEngine midiLearnEngine;

    /** Keys bound to parameters and pads; reads "hotkeyBindings.json" when built. */
    HotkeyLearnEngine hotkeyLearnEngine;

    /** The background update check, started when the processor is built; its
        destructor cancels a request still in flight and joins the thread. */
    UpdateChecker updateChecker;

    /** QualityMode: 0 normal, 1 Studio Mode. Written by the message thread, read once per block. */
    std::atomic<int> qualityMode { 0 };

    /** Keeps a window opened for this processor beside its editor (the settings window)
        so that it is closed when the processor goes: on the message thread at once, from
        any other thread by the message thread as soon as it runs, for the processor never
        waits for it. Message thread only. */
    void keepWindowForLifetime (juce::Component* window);

    /** What such a window reaches the processor through once it is built: every use
        after the processor has gone is skipped. */
    std::shared_ptr<ProcessorLink> getLink() const noexcept   { return link; }

protected:
    /** A mono input asked for is taken as two channels, of which the first is read (see
        the notes on the input bus in the source). */
    bool applyBusLayouts (const BusesLayout& layouts) override;

private:
    /** A restored value as the parameter holds it: clamped to its range and snapped. */
    static float toLegalValue (const juce::RangedAudioParameter& parameter, double value);

    //==============================================================================
    void closeWindowsOpenedForThis();

    /** Reports a latency to the host and keeps it where the audio thread reads it. */
    void reportLatency (int samples);
    std::atomic<int> reportedLatency { 0 };

    juce::Array<juce::Component::SafePointer<juce::Component>> windowsOpenedForThis;
    std::shared_ptr<ProcessorLink> link = std::make_shared<ProcessorLink> (*this);
    std::atomic<int> numWindowsOpenedForThis { 0 };

    /** Both processing calls: the whole chain always runs, and the host bypass turns
        its result into the delayed input while the host's bypass is on. */
    void processWithHostBypass (juce::AudioBuffer<float>& buffer, juce::MidiBuffer& midiMessages, bool bypassed);
    /** The road of one slice of at most the prepared block size through every module. */
    void processVoiceChain (juce::AudioBuffer<float>& block);
    /** Calls visit (step) for every step of the road, in its order: the one list of the
        voice chain's modules (see the source). */
    template <typename Processor, typename Visit>
    static void forEachStep (Processor& processor, Visit&& visit);
    /** The latency the road can ever have, whatever its settings (Studio Mode's delay
        included), for the host bypass's line. */
    int getMaximumLatencySamples() const noexcept;
    /** Samples until a change that a module holds back while its crossfade runs may be
        taken (1 when a change read now starts a crossfade), or 0 when none is held.
        Slices of the road end there, so the change is taken on the same sample whatever
        the host's blocks. */
    int samplesUntilHeldChange() const noexcept;
    /** Clears the state of every module of the voice chain, for when one turned
        non-finite and at a render's start. */
    void resetVoiceChainUnits() noexcept;
    /** In a render, finds where one starts anew (see followRenderStart() in the source)
        and starts the chain there from the host's timeline. */
    void followRenderStart (int numSamples) noexcept;
    /** Clears every unit and puts every modulation where it stands at a sample of the
        host's timeline, so a render does not depend on what ran before it. */
    void startRenderAt (juce::int64 timelineSample) noexcept;
    /** Puts the road's clock, and every modulation that follows it, at a sample of the
        host's timeline. */
    void moveClockTo (juce::int64 timelineSample) noexcept;
    bool renderingBefore = false;
    bool playingBefore = false;
    juce::Optional<juce::int64> timelineBefore;
    int samplesBefore = 0;

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }

    //==============================================================================
    // The modules of the voice chain (forEachStep() gives the order the road runs them).
    CachedParameters params;
    InputStage inputStage { params, inputSource, instrumentSource, isStandalone() };
    ControlModule control { params };
    CharacterModule character { params, qualityMode };
    TextureModule texture { params };     // before Motion or after Atmosphere
    MotionModule motion { params };
    AtmosphereModule atmosphere { params };
    StageModule stage { params };
    OutputStage outputStage { params, soundboardEngine };

    /** A step of the road: a block that turned non-finite starts the chain afresh, silent. */
    struct KeepFinite
    {
        ZorvikAudioProcessor& processor;
        void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;
    };
    KeepFinite keepFinite { *this };

    //==============================================================================
    // The road itself: the longest slice it runs at once, where the next slice stands on
    // the timeline the modulation follows, whether it lands on every setting at once
    // (BlockContext), and the host's bypass around the whole road.
    int preparedBlockSize = 0;
    juce::int64 timelinePosition = 0;
    bool nextBlockSettles = true;
    HostBypass hostBypass;

    // The input channels of the layout the host asked for last (1: a mono track), and
    // whether that was one channel when the processor was prepared.
    mutable std::atomic<int> askedInputChannels { 2 };
    bool monoTrack = false;

public:
    /** InputChannelMode of the voice and of the instrument in the standalone application:
        0 "Channel 1", 1 "Channel 2", 2 "1+2", 3 "None". The plug-in ignores both. */
    std::atomic<int> inputSource      { 0 };
    std::atomic<int> instrumentSource { 0 };

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvikAudioProcessor)
};
