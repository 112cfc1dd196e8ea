#pragma once

/** The Control module's gate: a downward expander that pulls the level down once it
    falls below a threshold. One stereo pair per call, both channels with one gain.

    The detector follows the level fast upwards (1 ms) and slowly downwards (150 ms).
    The gain change opens with the fast time, so a phrase onset is never faded in,
    and closes with the slow one, so word endings decay naturally. */
class ExpanderGate
{
public:
    void prepare (double sampleRate);
    void reset() noexcept;

    /** 0-100: threshold -70 dB to -30 dB, ratio 1 to 10. At 0 the gate does nothing. */
    void setAmount (float amount) noexcept;

    /** Recomputes the two time coefficients from the prepared rate. */
    void setTimes() noexcept;

    void processSample (float& left, float& right) noexcept;
    /** A run of stereo pairs, exactly as processSample() on each pair in turn would. */
    void process (float* left, float* right, int numSamples) noexcept;

    float getThresholdDb() const noexcept   { return thresholdDb; }
    float getRatio() const noexcept         { return ratio; }
    float getEnvelopeDb() const noexcept    { return envelopeDb; }
    float getGainChangeDb() const noexcept  { return gainChangeDb; }

private:
    /** Moves the envelope and the gain change on by one sample of the given level in
        dB; returns the gain change in dB. */
    float nextGainChangeDb (float levelDb) noexcept;

    double sampleRate = 44100.0;
    float thresholdDb = -70.0f;
    float ratio = 1.0f;
    float attackCoefficient = 0.0f;
    float releaseCoefficient = 0.0f;
    float envelopeDb = -100.0f;
    float gainChangeDb = 0.0f;
};
