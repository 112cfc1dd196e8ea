#pragma once

#include "effects/Ramp.h"

#include <juce_core/juce_core.h>

#include <optional>

/** How every setting of the voice chain moves when its parameters change: one row per
    setting, the one place that says it. A module prepares each of its ramps and type
    switches from its row (prepare(), secondsOf()) and moves them with
    BlockContext::follow(); the rows of settings that a unit moves itself name the unit
    and its time, read from the unit's own constant wherever the unit shows one. Every change takes
    effect from the block it arrives in and moves sample by sample; the first block
    after prepare or a render's start lands on every setting at once. */
namespace ParameterMoves
{
    enum class Kind
    {
        glide,        // the value itself moves in a straight line
        crossfade,    // the old and the new sound both run while a share moves between them
        typeSwitch,   // a module's type: the two types' units crossfade; a pick made while one runs waits for it
        redesign,     // a filter's frequency glides and the filter is designed again as it goes
        atOnce        // taken at once; the unit smooths it itself, or it waits for silence
    };

    /** The settings a module moves itself, on a ramp prepared from its row. */
    enum class Setting
    {
        inputGain, outputGain, voiceMute, hostBypass,
        controlSwitch, controlGain,
        characterSwitch, characterGain, studioMode,
        textureType, textureGain, textureAmount,
        motionType, motionGain,
        reverbFeed, reverbAmount, reverbCurve, delayFeed, delayAmount, atmosphereGain,
        superReverbFeed, superReverbAmount, spookySwitch, spookyAmount,
        numSettings   // not a setting: how many there are
    };

    struct Row
    {
        std::optional<Setting> key;   // the setting a module moves itself; none for what a unit moves
        const char* setting;      // what moves
        Kind kind;
        double seconds;           // 0 for what is taken at once
        static constexpr int maxParameters = 14;
        const char* parameters[maxParameters];   // the IDs of the parameters that move it (none for a setting file's value)
        const char* movedBy;      // the module or unit that moves it
    };

    /** Every setting's row: first those of the Setting enum, each keyed by its setting
        and in its order (the table does not compile otherwise), then those the units
        move themselves. */
    struct Rows
    {
        const Row* first;
        size_t size;
        const Row* begin() const noexcept  { return first; }
        const Row* end() const noexcept    { return first + size; }
    };

    Rows rows() noexcept;

    /** The row of a setting a module moves itself. */
    const Row& of (Setting setting) noexcept;
    inline double secondsOf (Setting setting) noexcept   { return of (setting).seconds; }

    /** Sets a ramp's time to its setting's. */
    inline void prepare (Ramp& ramp, Setting setting, double sampleRate) noexcept
    {
        ramp.prepare (sampleRate, secondsOf (setting));
    }
} // namespace ParameterMoves
