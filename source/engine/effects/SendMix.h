#pragma once

#include "Ramp.h"

#include <juce_audio_basics/juce_audio_basics.h>

/** The steps the modules' sends and side voices share: a scratch buffer seen at the
    block's size, a send filled from the voice, and a wet signal added back by an
    amount that glides. */
struct SendMix
{
    /** The first channels and samples of a scratch buffer that match the block: a view
        that borrows the buffer's channel pointers, so nothing is allocated. */
    static juce::AudioBuffer<float> viewOf (juce::AudioBuffer<float>& scratch, const juce::AudioBuffer<float>& block) noexcept;

    /** A send is the voice while its switch is on and silence otherwise; the effect
        still runs on the silence so its tail can ring out. */
    static void fill (juce::AudioBuffer<float>& send, const juce::AudioBuffer<float>& voice, bool on) noexcept;

    /** Adds a send's wet signal to the block, scaled by an amount that glides sample
        by sample (every channel alike). */
    static void addScaled (juce::AudioBuffer<float>& block, const juce::AudioBuffer<float>& wet, Ramp& amount) noexcept;
};
