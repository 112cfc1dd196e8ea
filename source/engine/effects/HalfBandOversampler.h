#pragma once

#include <juce_dsp/juce_dsp.h>

#include <array>

/** Two-times oversampling of a stereo pair with half-band low-pass filters built from
    two parallel chains of first-order all-pass sections (the polyphase form of an
    elliptic half-band filter): up to twice the rate with 90 dB of image rejection and
    a transition band 5 % of the doubled rate wide, and back down with 75 dB of alias
    rejection over 6 %. Its delay is the same at every block size: about 3.14 samples
    at the host rate for low frequencies.

    Both filters run the left and right channels and both polyphase branches side by
    side in one four-lane SIMD register, so a sample of both channels costs a handful
    of vector operations per section. */
class HalfBandOversampler
{
public:
    HalfBandOversampler();

    /** A filter pair of another steepness; the defaults are the designs above. A wider
        transition and a shallower stopband take fewer sections and delay less. */
    struct Design { float upTransition, upStopbandDb, downTransition, downStopbandDb; };
    explicit HalfBandOversampler (Design design);

    /** Allocates room for blocks of up to the given length at the host rate, and clears. */
    void initProcessing (size_t maximumBlockSize);
    void reset() noexcept;

    /** The delay of the way up and back down, in host-rate samples, for low frequencies. */
    float getLatencyInSamples() const noexcept { return latency; }

    /** Upsamples the block's first two channels; the result, twice as long, stays
        valid until the next call and is what processSamplesDown() reads. The block
        may be no longer than the length initProcessing() was given. */
    juce::dsp::AudioBlock<float> processSamplesUp (const juce::dsp::AudioBlock<const float>& block) noexcept;

    /** Filters the upsampled signal and keeps every second sample, into the block's
        first two channels. */
    void processSamplesDown (juce::dsp::AudioBlock<float>& block) noexcept;

private:
    using Lanes = juce::dsp::SIMDRegister<float>;

    // The longer branch of each design; the shorter is filled up with sections whose
    // coefficient is 1, which pass their input through exactly.
    static constexpr int upSections = 4;
    static constexpr int downSections = 3;

    juce::AudioBuffer<float> upsampled;

    // Lanes: left and right of the branch without the extra delay, then left and
    // right of the branch with it.
    std::array<Lanes, upSections> upCoefficients, upState;
    std::array<Lanes, downSections> downCoefficients, downState;
    float delayedLeft = 0.0f, delayedRight = 0.0f;   // the delayed branch's last output, down
    float latency = 0.0f;
};
