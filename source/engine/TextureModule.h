#pragma once

#include "BlockContext.h"
#include "CachedParameters.h"
#include "effects/BandVoiceFilter.h"
#include "effects/DcBlocker.h"
#include "effects/LatencyDelay.h"
#include "effects/Ramp.h"
#include "effects/StereoWidener.h"
#include "effects/TextureSaturator.h"
#include "effects/TypeSwitcher.h"

#include <array>

/** Texture, the module of the voice chain that colours the voice: a waveshaper for each
    of its four curves, and the telephone voice and the widener it offers as types. It
    runs in one of two places, before Motion or after Atmosphere; both places delay the
    voice by the waveshapers' latency (where Texture runs, its types hear the voice that
    late and the waveshapers give it that late; the other place is a plain delay), so no
    type, switch, move or placement ever changes when the audio arrives. A new type, or
    the module switched, crossfades between the two; a new placement is taken once
    Texture has faded out where it was, and it then fades in at the new place. */
class TextureModule
{
public:
    enum class Place { beforeMotion = 0, afterAtmosphere = 1 };

    explicit TextureModule (const CachedParameters& parameters) noexcept : params (parameters) {}

    void prepare (double sampleRate, int maximumBlockSize, int numChannels);
    void reset() noexcept;

    /** Texture's first place on the road, before Motion. Where Texture runs is read
        here, once for both places: a wanted placement is taken at once while Texture is
        silent (off and settled), otherwise the old one holds and Texture fades out
        there. So a change mid-block never runs Texture twice or not at all. */
    void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;

    /** Texture's second place on the road, after Atmosphere: a step of its own that
        the module prepares, resets and reports the latency of. */
    struct AfterAtmosphere
    {
        TextureModule& texture;
        void process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
        {
            texture.processAt (Place::afterAtmosphere, block, context);
        }
    };
    AfterAtmosphere afterAtmosphere { *this };

    /** Samples until a change this module holds back while its crossfade runs may be
        taken (a new type, a new placement), 1 when a change read now would start a crossfade, 0 when
        none is held. */
    int samplesUntilHeldChange() const noexcept;

    /** Each place delays the voice by the waveshapers' latency, in every setting. */
    static constexpr int latencySamples = 2 * TextureSaturator::latencySamples;
    int getLatencySamples() const noexcept   { return latencySamples; }

private:
    void choosePlace (const BlockContext& context) noexcept;
    /** Texture at one of its places: it runs where choosePlace() put it, and is a plain
        delay at the other. */
    void processAt (Place place, juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;
    /** Where the parameters want Texture to run. */
    Place wantedPlace() const noexcept;
    /** The type the parameters ask to hear where Texture runs now: none while it is
        off, or wanted elsewhere (it fades out there first). */
    int pickedType (Place wanted) const noexcept;
    void run (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept;
    /** One type over the block; the waveshapers blend by the given shares (one per
        sample) while the amount moves, or by the amount itself. */
    void runType (int type, float amountPercent, const float* shares, juce::AudioBuffer<float>& block,
                  const juce::AudioBuffer<float>& input, const BlockContext& context) noexcept;

    const CachedParameters& params;

    // Each curve keeps its own state (its follower and its twice-rate filters), so a
    // crossfade from one curve to another runs both at once.
    std::array<TextureSaturator, 4> saturators;
    // Per waveshaper: the offset its curve adds. They see only what a curve adds, never
    // the voice itself, so they can be steeper and their corners a little higher, and
    // take out more of the slow swell a hard drive leaves.
    std::array<DcBlockerOfOrder<4>, 4> dcBlockers;
    BandVoiceFilter telephone;
    StereoWidener widener;
    std::array<LatencyDelay, 2> delays;    // one per Place

    TypeSwitcher types;
    Ramp moduleGain;   // 0 dB while the module is off
    Ramp amount;
    Place placed = Place::beforeMotion;
    int picked = TypeSwitcher::none;   // pickedType() as the block's place was chosen

    int lineFillSamples = 0;   // how long a unit that starts from clear lines waits to be heard
    juce::AudioBuffer<float> input;    // scratch: the step's input before its delay
    juce::AudioBuffer<float> dry;      // scratch: the waveshaper's input while its amount moves
    juce::AudioBuffer<float> shares;   // scratch: the amount, sample by sample while it moves

    JUCE_DECLARE_NON_COPYABLE (TextureModule)
};
