#pragma once

#include "CombReverb.h"
#include "Ducker.h"
#include "InstrumentEqBands.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The standalone application's instrument input (a guitar or keyboard on its own
    device channel), mixed in under the voice: it is ducked while the voice is loud,
    equalised by the bands of its instrument category, sent through its own reverb,
    and added to the output at its reverb mix and volume. */
class InstrumentChannel
{
public:
    static constexpr float duckingPercent = 65.0f;

    InstrumentChannel() = default;

    /** Prepares the ducker, equaliser and reverb and sizes the reverb send for blocks
        of up to maxBlockSize samples. */
    void prepare (double sampleRate, int maxBlockSize);

    /** Clears the ducker envelope, the equaliser and the reverb. */
    void reset();

    void setEnabled (bool shouldBeEnabled) noexcept   { enabled = shouldBeEnabled; }
    /** Row of getInstrumentEqCategories(), clamped; the bands follow only on a change. */
    void setCategory (int newCategory);
    /** Gain of a band 0..6 in dB. */
    void setBandGain (int band, float gainDb)          { equaliser.setBandGain (band, gainDb); }
    /** Wet share of the reverb in percent, 0..100. */
    void setMix (float percent) noexcept;
    /** Output volume in dB; -100 or below is silence. */
    void setVolumeDb (float decibels) noexcept;
    /** Reverb room size and damping, 0..1. */
    void setRoomSize (float newRoomSize)               { reverb.setRoomSize (juce::jlimit (0.0f, 1.0f, newRoomSize)); }
    void setDamping (float newDamping)                 { reverb.setDamping (juce::jlimit (0.0f, 1.0f, newDamping)); }
    /** Brightness of the reverb: the gain of its 6 kHz shelf in dB. */
    void setTonalShape (float highShelfDb)             { reverb.setTone (0.0f, highShelfDb); }

    /** Ducks, equalises and reverberates the instrument block (in place) and adds the
        result to the output block. Works on the voice block's sample count. */
    void process (const juce::AudioBuffer<float>& voice,
                  juce::AudioBuffer<float>& instrument,
                  juce::AudioBuffer<float>& output);

    bool isEnabled() const noexcept                      { return enabled; }
    int getCategory() const noexcept                     { return category; }
    float getMix() const noexcept                        { return mix; }
    float getVolume() const noexcept                     { return volume; }
    const InstrumentEqBands& getEqualiser() const noexcept { return equaliser; }
    const CombReverb& getReverb() const noexcept         { return reverb; }

private:
    void applyCategory();

    Ducker ducker;
    InstrumentEqBands equaliser;
    CombReverb reverb;
    juce::AudioBuffer<float> reverbSend;
    bool enabled = false;
    int category = 0;
    float mix = 0.0f;
    float volume = 1.0f;

    JUCE_LEAK_DETECTOR (InstrumentChannel)
};
