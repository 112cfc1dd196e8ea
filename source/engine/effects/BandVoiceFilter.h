#pragma once

#include <juce_audio_basics/juce_audio_basics.h>
#include <juce_dsp/juce_dsp.h>

#include "DcBlocker.h"
#include "WetShare.h"
#include "StereoBiquad.h"

#include <array>
#include <cmath>

/** Squeezes the voice into a narrow band: a high-pass and a low-pass (each doubled to
    fourth order when steep), a resonant peak, then an optional tanh drive. The
    megaphone and telephone voices are two settings of it.

    The drive bends the two halves of a lopsided voice differently, which leaves an
    offset; what the drive adds is taken without it.

    The filters are designed in prepare() and by the configure calls, never while
    processing. */
class BandVoiceFilter
{
public:
    BandVoiceFilter() = default;

    /** Stores the rate, designs every filter and clears their states. */
    void prepare (double sampleRate);

    /** Band 500 Hz - 3 kHz, +4.5 dB at 1.8 kHz (Q 1.5), second-order slopes, drive 5. */
    void configureMegaphone();
    /** Band 500 Hz - 5.5 kHz with fourth-order slopes, +14 dB at 2445 Hz (Q 1.4), no drive. */
    void configureTelephone();

    /** Switching fades the voice in or out over 20 ms; once faded out the filter
        touches nothing, and when it comes back it starts from clear states. */
    void setEnabled (bool shouldBeEnabled) noexcept   { enabled = shouldBeEnabled; }
    /** Wet share in percent (clamped to 0..100), reached in 20 ms. */
    void setMix (float percent) noexcept;

    /** Clears every filter state. */
    void reset() noexcept;

    /** tanh(drive x) / tanh(drive) (the tanh to within about 1e-7), or x itself when
        the drive is 0. */
    float applyDrive (float x) const noexcept;

    /** Channels 0 and 1 in place; a filter that is disabled (or at mix 0) and has faded
        out touches nothing. */
    void process (juce::AudioBuffer<float>& buffer) noexcept;

    bool isEnabled() const noexcept   { return enabled; }
    float getMix() const noexcept     { return mix; }

    /** The corner of the blocker that takes the offset out of what the drive adds:
        below the band, that part holds only the offset and its swell with the
        syllables, so the blocker may sit well above a plain one's few hertz. */
    static constexpr double driveOffsetCornerHz = 10.0;

private:
    /** What makes a voice: the band, whether its slopes are doubled, the peak and the drive. */
    struct Voice
    {
        bool steep;
        float highPassHz, lowPassHz, peakHz, peakGainDb, peakQ, drive;
    };

    void configure (const Voice& newVoice);
    void updateFilters();

    double sampleRate = 44100.0;
    bool enabled = false;
    float mix = 1.0f;
    WetShare share;   // the mix while enabled, 0 while not
    Voice voice { false, 500.0f, 3000.0f, 2445.0f, 0.0f, 2.0f, 3.0f };
    float driveNormal = std::tanh (3.0f);   // tanh (drive), taken when the drive is set

    // Both channels in each section; the second sections run only when steep.
    std::array<StereoBiquad, 2> highPass, lowPass;
    StereoBiquad peak;
    DcBlocker driveOffset;   // takes the offset out of what the drive adds

    JUCE_LEAK_DETECTOR (BandVoiceFilter)
};
