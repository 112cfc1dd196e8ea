#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_dsp/juce_dsp.h>

#include "CachedParameters.h"
#include "ProcessorLink.h"
#include "soundboard/PadFileLoader.h"
#include "soundboard/SoundboardEngine.h"
#include "bindings/HotkeyLearnEngine.h"
#include "bindings/MidiLearnEngine.h"
#include "update/UpdateChecker.h"
#include "effects/DeEsser.h"
#include "effects/ExpanderGate.h"
#include "effects/HalfBandOversampler.h"
#include "effects/HostBypass.h"
#include "effects/LatencyDelay.h"
#include "effects/MacroCompressor.h"
#include "effects/OutputLimiter.h"
#include "effects/CombReverb.h"
#include "effects/Ducker.h"
#include "effects/InstrumentChannel.h"
#include "effects/TempoDelay.h"
#include "effects/WetCutFilter.h"
#include "effects/BandVoiceFilter.h"
#include "effects/DetuneVoices.h"
#include "effects/PitchShifter.h"
#include "effects/TextureSaturator.h"
#include "effects/DcBlocker.h"
#include "effects/DryWetCrossfade.h"
#include "effects/ShimmerChorus.h"
#include "effects/StereoWidener.h"
#include "effects/SweepPhaser.h"
#include "effects/Ramp.h"
#include "effects/TypeSwitcher.h"
#include "effects/AirExciter.h"
#include "effects/CharacterEq.h"
#include "effects/LinearPhaseEqualizer.h"

#include <array>
#include <atomic>
#include <memory>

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

    /** Damping, width and output shelves (dB) of an Atmosphere reverb curve. A number
        outside the table gives the first curve. */
    struct ReverbCurveSettings { float damping, width, lowShelfDb, highShelfDb; };
    static ReverbCurveSettings getReverbCurveSettings (int curve) noexcept;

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
    float getInputLevelDb() noexcept   { return inputLevelDb.exchange (-100.0f, std::memory_order_relaxed); }
    /** The highest peak after the limiter since the last call, taken and reset the same way. */
    float getOutputLevelDb() noexcept  { return outputLevelDb.exchange (-100.0f, std::memory_order_relaxed); }

    /** The latency the processor reports: the oversampler's whole samples, plus the
        linear-phase equaliser's delay in Studio Mode. */
    int getTotalLatencySamples() const;

    /** The latency last reported to the host, for the audio thread: the host's own
        copy is written by whichever thread reports and read without synchronisation. */
    int getReportedLatencySamples() const noexcept  { return reportedLatency.load (std::memory_order_acquire); }

    /** Adds a send's wet signal to the block, scaled by an amount that glides sample
        by sample (every channel alike). */
    static void addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet,
                           Ramp& amount) noexcept;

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
    void processVoiceChain (juce::AudioBuffer<float>& block);
    /** Clears the state of every unit of the voice chain, for when one turned non-finite. */
    void resetVoiceChainUnits() noexcept;
    /** In a render, finds where one starts anew (see followRenderStart() in the source)
        and starts the chain there from the host's timeline. */
    void followRenderStart (int numSamples) noexcept;
    /** Clears every unit and puts every modulation where it stands at a sample of the
        host's timeline, so a render does not depend on what ran before it. */
    void startRenderAt (juce::int64 timelineSample) noexcept;
    /** Puts the gains, the module and mute switches and the effect amounts where their
        parameters are, so the next block starts there without gliding. */
    void settleToParameters() noexcept;
    bool renderingBefore = false;
    bool playingBefore = false;
    juce::Optional<juce::int64> timelineBefore;
    int samplesBefore = 0;
    void processControl (juce::AudioBuffer<float>& block);
    /** Gate, compressor and de-esser at twice the rate, then the module's gain (stereo). */
    void processControlUnits (juce::AudioBuffer<float>& block);
    void primeControlOversampler() noexcept;
    void processCharacter (juce::AudioBuffer<float>& block);
    /** Hands the six equaliser parameters to the CharacterEq; true when any of them
        changed its design. */
    bool updateCharacterEq() noexcept;
    void processTexture (bool textureIsOff, int textureType, float amountPercent, juce::AudioBuffer<float>& block);
    /** Where Texture runs this block (true: after Atmosphere). A wanted placement is
        taken at once while Texture is silent (off and settled), otherwise the old one
        holds while Texture fades out. */
    bool followTexturePlacement (bool wantedAfterAtmosphere) noexcept;
    bool textureRunsAfterAtmosphere = false;
    /** Samples until a change held back by a crossfade under way may be taken (a Texture
        or Motion pick, a Texture placement), or 0 when no crossfade holds one back.
        Slices of the voice chain end there, so the change is taken on the same sample
        whatever the host's blocks. */
    int samplesUntilHeldChange() const noexcept;
    /** One Texture type over the block; the waveshapers blend by the given shares
        (one per sample) while the amount moves, or by the amount itself. */
    void runTextureType (int type, float amountPercent, const float* shares, juce::AudioBuffer<float>& block,
                         const juce::AudioBuffer<float>& input);
    void processMotion (juce::AudioBuffer<float>& block);
    void runMotionType (int type, float amountPercent, juce::AudioBuffer<float>& block);
    void processStageEffects (juce::AudioBuffer<float>& block);
    void processSpooky (juce::AudioBuffer<float>& block);

    /** Sizes the scratch of the Texture, Motion, Atmosphere and Stage changes; their
        first block then starts at its settings without gliding from old ones. */
    void prepareEffectChanges (double sampleRate, int maximumBlockSize);
    /** Sets where a gain or amount glides to; in the first block after prepareEffectChanges()
        it is there at once. */
    void glideTo (Ramp& ramp, float target) noexcept;
    /** Sets where a switch fades to; in the first block after prepareEffectChanges() it
        is there at once. */
    void followSwitch (Ramp& fade, bool on) noexcept;
    /** Takes a module's type pick; in the first block after prepareEffectChanges() it
        is heard at once. True when a crossfade to a new type starts. */
    bool followType (TypeSwitcher& types, int picked) noexcept;

    void processAtmosphereReverb (juce::AudioBuffer<float>& block);
    /** The Atmosphere reverb on its send, taking its curve as it glides. */
    void runAtmosphereReverb (juce::AudioBuffer<float>& send);
    void processAtmosphereDelay (juce::AudioBuffer<float>& block);
    void processInstrumentChannel (juce::AudioBuffer<float>& block);

    bool isStandalone() const noexcept { return wrapperType == wrapperType_Standalone; }
    /** A switch's share on its ramp: 1 on, 0 off. */
    static constexpr float shareOf (bool on) noexcept { return on ? 1.0f : 0.0f; }

    //==============================================================================
    HalfBandOversampler oversampler;

    //==============================================================================
    // How each parameter moves. Every change takes effect from the block it arrives in
    // and moves sample by sample on a Ramp (the one ramp type), in one of three ways;
    // the first block after prepare (or a render's start) lands on every setting at
    // once (effectChangesStartSettled, settleToParameters()).
    //
    //   glide: the value itself moves in a straight line
    //     input, output, Control, Character, Texture, Motion, Atmosphere gains   20 ms   here
    //     Texture amount, Atmosphere reverb and delay amounts, Super Reverb and
    //     Spooky amounts                                                         20 ms   here
    //     Atmosphere reverb curve and decay (damping, width, shelves, comb
    //     feedback, in 32-sample steps)                                        50 ms   here
    //     Motion amount, Stage Megaphone, Telephone, Pitch Stereo and the three
    //     pitch amounts, the Atmosphere duckings (WetShare in each unit)         20 ms
    //     Air+ amount, compressor macro and Color                               in their units
    //   crossfade: the old and the new sound both run and a share moves between them
    //     voice mute                                                              5 ms   here
    //     Control and Character switches (DryWetCrossfade, latency matched)      10 ms   here
    //     Studio Mode (both equaliser paths; the host bypass's delay likewise)   30 ms   here
    //     Texture and Motion type and switch (TypeSwitcher: a pick made while a
    //     crossfade runs waits for it to end)                                    10 ms   here
    //     Atmosphere reverb and delay switches, Super Reverb and Spooky
    //     switches (the sends' feed; the reverbs ring out)                     10 ms   here
    //     host bypass (HostBypass: the input as late as the reported latency)    10 ms   here
    //     Stage switches (WetShare to 0, the unit sits out once faded)           20 ms
    //     Air+ Vintage, compressor curve, de-esser Listen, equaliser curve,
    //     delay time and rate, BPM, delay Stereo                                in their units
    //   redesign while moving: a filter's frequency glides and the filter is
    //   designed again as it goes
    //     Atmosphere Low Cut and High Cut (WetCutFilter), Character band
    //     gains and cuts (CharacterEq; the high cut over 50 ms), de-esser
    //     frequency (DeEsser, 50 ms on a log scale)                             in their units
    //   taken at once by their units, which smooth them themselves: gate amount,
    //   de-esser amount, Texture placement (it waits until Texture is silent),
    //   the instrument channel's settings.
    //==============================================================================

    // Control: gate, compressor and de-esser, run at twice the host rate. While the
    // module is off its dry voice is heard, as late as the oversampler would make it.
    ExpanderGate gate;
    MacroCompressor compressor;
    DeEsser deEsser;
    DryWetCrossfade controlDry;                   // the voice around the module, as late as the oversampler makes it
    LatencyDelay controlMonoDelay;                // a one-channel block's delay, the oversampler's whole samples
    juce::AudioBuffer<float> controlIdleOutput;   // scratch: the priming oversampler's output
    juce::AudioBuffer<float> controlHistory;      // scratch: the input before the block, to prime the oversampler with
    static constexpr int controlHistoryLength = 256;
    static constexpr double controlFadeSeconds = 0.01;
    Ramp controlFade;                       // the processed voice's share; moves only while switching

    // The gains of the chain glide to a new value over gainRampSeconds, sample by
    // sample; the voice mute fades the voice out and in over muteFadeSeconds.
    static constexpr double gainRampSeconds = 0.02;
    static constexpr double muteFadeSeconds = 0.005;
    Ramp inputGain, controlGain, characterGain, outputGain;
    Ramp voiceFade;   // the voice's share: 0 muted

    // Character: the minimum-phase equaliser, its linear-phase twin for Studio Mode
    // (which follows the equaliser's design), and Air+.
    CharacterEq characterEq;
    LinearPhaseEqualizer linearPhaseEq;
    AirExciter airExciter;
    Ramp characterFade;                      // the processed voice's share
    DryWetCrossfade characterDry;                  // the voice around the module while it switches
    bool characterRested = false;                  // the module sat out a whole block
    Ramp qualityFade;                        // Studio Mode's share while the quality mode switches
    juce::AudioBuffer<float> qualityOther;         // scratch: the normal path beside Studio Mode's
    juce::AudioBuffer<float> qualityDry;           // scratch: the normal path's voice around the module
    static constexpr double qualityFadeSeconds = 0.03;
    static constexpr double characterFadeSeconds = 0.01;

    // Atmosphere: the reverb and the tempo delay, each with its wet filter and its
    // ducker, fed through their own send buffers.
    CombReverb atmosphereReverb;
    WetCutFilter reverbWetFilter;
    WetCutFilter delayWetFilter;
    Ducker reverbDucker;
    TempoDelay tempoDelay;
    Ducker delayDucker;

    // Texture: a waveshaper for each of its four curves, and the telephone voice and
    // widener it offers as types. Each curve keeps its own state (its follower and its
    // twice-rate filters), so a crossfade from one curve to another runs both at once.
    std::array<TextureSaturator, 4> textureSaturators;
    BandVoiceFilter textureTelephone;
    StereoWidener textureWidener;
    // Both of Texture's places (0 before Motion, 1 after Atmosphere) delay the voice by
    // the waveshapers' latency: where Texture runs, its types hear the voice that late
    // and the waveshapers give it that late; the other place is a plain delay. So no
    // type, switch or move ever changes when the audio arrives.
    std::array<LatencyDelay, 2> textureDelays;
    static constexpr int textureLatencySamples = 2 * TextureSaturator::latencySamples;
    juce::AudioBuffer<float> textureInput;   // the Texture step's input before its delay
    std::array<DcBlocker, 4> textureDcBlockers;   // per waveshaper: the offset its curve adds

    // Motion: only the unit of the chosen type runs in a block.
    DetuneVoices twinVoice;
    DetuneVoices wildMotion;
    ShimmerChorus shimmerChorus;
    SweepPhaser sweepPhaser;

    Ramp textureGainRamp, motionGainRamp, atmosphereGainRamp;
    Ramp textureAmountRamp;
    Ramp reverbAmountRamp, delayAmountRamp, superReverbAmountRamp, spookyShareRamp;
    TypeSwitcher textureTypes, motionTypes;
    Ramp spookyFade;
    Ramp reverbFeed, delayFeed;   // the share of the voice each Atmosphere send hears
    Ramp superReverbFeed;         // the share of the voice the Super Reverb hears
    Ramp reverbDecayGlide;        // the room size the decay sets
    Ramp reverbDampingGlide, reverbWidthGlide, reverbLowShelfGlide, reverbHighShelfGlide;
    static constexpr int curveStepSamples = 32;   // a power of two
    bool reverbGlideStepHeld = false;   // the reverb holds the values of a glide's step begun on the grid
    // Where the block's first sample stands on the timeline that the modulation follows:
    // samples since prepare while playing live, the host's position from a render's start.
    juce::int64 modulationPosition = 0;
    bool effectChangesStartSettled = true;
    int lineFillSamples = 0;   // how long a unit that starts from clear lines waits to be heard
    juce::AudioBuffer<float> textureDry;     // the waveshaper's input while its amount moves
    juce::AudioBuffer<float> shareScratch;   // per-sample shares while something moves

    // Stage effects.
    BandVoiceFilter stageMegaphone;
    BandVoiceFilter stageTelephone;
    CombReverb superReverb;
    // The Super Reverb's send (0) and Spooky's lower voice (1), which its reverb hears,
    // lose any slow offset before the reverbs' long feedback could pile it up; the
    // reverbs' outputs (0 Super Reverb, 1 Spooky) lose what the feedback still made of
    // the little left below a few hertz.
    std::array<DcBlocker, 2> stageReverbDcBlockers, stageReverbOutputDcBlockers;
    StereoWidener stagePitchStereo;
    PitchShifter chipmunkShifter;
    PitchShifter spookyShifter;
    CombReverb spookyReverb;
    PitchShifter maleToFemaleShifter;
    PitchShifter femaleToMaleShifter;

    // Instrument channel of the standalone application.
    InstrumentChannel instrumentChannel;

    // Stage scratch: the Spooky voice's shifted copy and its reverb send, and the
    // Super Reverb send, sized in prepareToPlay.
    juce::AudioBuffer<float> spookyCopy;
    juce::AudioBuffer<float> spookyReverbSend;
    juce::AudioBuffer<float> superReverbSend;

    // Sends of the Atmosphere reverb and delay, sized in prepareToPlay.
    juce::AudioBuffer<float> delaySend;
    juce::AudioBuffer<float> reverbSend;

    juce::AudioBuffer<float> instrumentInput;

    CachedParameters params;

    OutputLimiter limiter;

    // Highest peaks since the reader last took them: raised by the audio thread,
    // taken and reset by the reader.
    std::atomic<float> inputLevelDb  { -100.0f };
    std::atomic<float> outputLevelDb { -100.0f };
    float sliceInputLevelDb = -100.0f;    // the block's peaks so far, audio thread only
    float sliceOutputLevelDb = -100.0f;

    int preparedBlockSize = 0;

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
