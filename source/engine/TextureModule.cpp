#include "TextureModule.h"
#include "ParameterMoves.h"
#include "effects/SendMix.h"

namespace
{
    constexpr int noType = TypeSwitcher::none;
    constexpr int telephoneType = 1;
    constexpr int stageWidthType = 2;

    /** The waveshaper variant of a type: 3 "Analog Tape", 4 "Grit Amp", 5 "Warm Body";
        every other type shapes as "Amber Drive". */
    size_t saturatorVariantFor (int textureType) noexcept
    {
        switch (textureType)
        {
            case 3:  return 1;
            case 4:  return 2;
            case 5:  return 3;
            default: return 0;
        }
    }

    /** True for the types that run a waveshaper. */
    bool isWaveshaperType (int textureType) noexcept
    {
        return textureType != noType && textureType != telephoneType && textureType != stageWidthType;
    }

    /** The type a number stands for: every number outside the table is the first type. */
    int textureTypeFor (int number) noexcept
    {
        return juce::isPositiveAndBelow (number, 6) ? number : 0;
    }
} // namespace

void TextureModule::prepare (double sampleRate, int maximumBlockSize, int numChannels)
{
    for (size_t variant = 0; variant < saturators.size(); ++variant)
    {
        saturators[variant].setType ((int) variant);
        saturators[variant].prepare (sampleRate, maximumBlockSize);
    }

    for (auto& blocker : dcBlockers)
        blocker.prepare (sampleRate, 4.0);

    telephone.prepare (sampleRate);
    telephone.configureTelephone();
    widener.prepare (sampleRate);

    for (auto& delay : delays)
        delay.prepare (2, TextureSaturator::latencySamples);

    using ParameterMoves::Setting;
    const auto channels = juce::jmax (2, numChannels);
    types.prepare (sampleRate, ParameterMoves::secondsOf (Setting::textureType), channels, maximumBlockSize);
    ParameterMoves::prepare (moduleGain, Setting::textureGain, sampleRate);
    ParameterMoves::prepare (amount, Setting::textureAmount, sampleRate);
    lineFillSamples = TypeSwitcher::lineFillSamplesAt (sampleRate);

    input.setSize (2, maximumBlockSize, false, true, false);
    dry.setSize (channels, maximumBlockSize, false, true, false);
    shares.setSize (1, maximumBlockSize, false, true, false);
}

void TextureModule::reset() noexcept
{
    for (auto& saturator : saturators)
        saturator.reset();

    for (auto& blocker : dcBlockers)
        blocker.reset();

    telephone.reset();
    widener.reset();

    for (auto& delay : delays)
        delay.reset();
}

TextureModule::Place TextureModule::wantedPlace() const noexcept
{
    return ParameterRead::isOnAbove (params.texturePostAtmosphere) ? Place::afterAtmosphere : Place::beforeMotion;
}

int TextureModule::pickedType (Place wanted) const noexcept
{
    // Off, or wanted elsewhere than where it runs (fading out there first).
    const auto off = ! ParameterRead::isOn (params.textureActive) || placed != wanted;
    return off ? noType : textureTypeFor (ParameterRead::index (params.texturePresetType));
}

void TextureModule::choosePlace (const BlockContext& context) noexcept
{
    const auto wanted = wantedPlace();
    const auto silent = types.isSettled() && types.getHeard() == noType && moduleGain.isSettled();

    if (context.settles || silent)
        placed = wanted;

    picked = pickedType (wanted);
}

int TextureModule::samplesUntilHeldChange() const noexcept
{
    // A new placement waits for the module's gain as well as for its crossfade.
    return soonerDue (types.samplesUntilDue (pickedType (wantedPlace())), moduleGain.samplesToArrive());
}

void TextureModule::process (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    choosePlace (context);
    processAt (Place::beforeMotion, block, context);
}

void TextureModule::processAt (Place place, juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    if (place == placed)
        run (block, context);
    else
        delays[(size_t) place].process (block);
}

void TextureModule::run (juce::AudioBuffer<float>& block, const BlockContext& context) noexcept
{
    using namespace ParameterRead;

    const auto amountPercent = value (params.textureAmount);
    const auto numSamples = block.getNumSamples();

    // A type that comes in after sitting out starts from a clear state.
    if (context.follow (types, picked))
    {
        const auto incoming = types.getAfter();

        if (incoming == telephoneType)
        {
            telephone.reset();
        }
        else if (incoming == stageWidthType)
        {
            // The widener's line fills before its copy is heard.
            widener.reset();
            types.wait (lineFillSamples);
        }
        else if (incoming != noType)
        {
            // The waveshaper is heard once its filters hold the voice.
            saturators[saturatorVariantFor (incoming)].reset();
            dcBlockers[saturatorVariantFor (incoming)].reset();
            types.wait (TextureSaturator::settlingSamples);
        }
    }

    context.follow (moduleGain, picked == noType ? 1.0f : gain (params.textureGainDb));
    context.follow (amount, juce::jlimit (0.0f, 100.0f, amountPercent) / 100.0f);

    // The waveshapers' amount, sample by sample while it glides.
    const float* moving = nullptr;

    if (! amount.isSettled())
    {
        auto* amounts = shares.getWritePointer (0);
        amount.fill (amounts, numSamples);
        moving = amounts;
    }

    // Every type hears the voice as late as the waveshapers give it; they themselves
    // shape it from the step's input, which is kept only while one of them runs.
    auto stepInput = SendMix::viewOf (input, block);

    if (isWaveshaperType (types.getBefore()) || isWaveshaperType (types.getAfter()))
        for (int ch = 0; ch < stepInput.getNumChannels(); ++ch)
            stepInput.copyFrom (ch, 0, block, ch, 0, numSamples);

    delays[(size_t) placed].process (block);

    types.process (block, [&] (int type, juce::AudioBuffer<float>& audio)
                   { runType (type, amountPercent, moving, audio, stepInput, context); });

    moduleGain.applyGain (block);
}

void TextureModule::runType (int type, float amountPercent, const float* moving, juce::AudioBuffer<float>& block,
                             const juce::AudioBuffer<float>& stepInput, const BlockContext& context) noexcept
{
    if (type == noType)
        return;

    if (type == telephoneType)
    {
        telephone.setEnabled (true);
        telephone.setMix (amountPercent);
        telephone.process (block);
        return;
    }

    if (type == stageWidthType)
    {
        widener.startModulationAt (context.timelinePosition);
        widener.setEnabled (true);
        widener.setAmount (amountPercent);
        widener.process (block);
        return;
    }

    const auto variant = saturatorVariantFor (type);
    auto& saturator = saturators[variant];

    // The dry voice, as late as the shaped one; then the shaper's whole effect.
    auto dryVoice = SendMix::viewOf (dry, block);

    for (int ch = 0; ch < dryVoice.getNumChannels(); ++ch)
    {
        dryVoice.copyFrom (ch, 0, block, ch, 0, block.getNumSamples());
        block.copyFrom (ch, 0, stepInput, ch, 0, block.getNumSamples());
    }

    const auto share = juce::jlimit (0.0f, 100.0f, amountPercent) / 100.0f;

    if (moving == nullptr && share <= 0.0f)
    {
        // Only the shaper's delay runs, so it keeps hearing the voice; the offset
        // blocker starts afresh when the amount comes back.
        saturator.setAmount (0.0f);
        saturator.process (block);
        dcBlockers[variant].reset();
        return;
    }

    saturator.setAmount (100.0f);
    saturator.process (block);

    // What the curve adds to the voice, without the offset its asymmetry puts in,
    // blended in by the amount (sample by sample while it glides).
    for (int ch = 0; ch < dryVoice.getNumChannels(); ++ch)
        juce::FloatVectorOperations::subtract (block.getWritePointer (ch), dryVoice.getReadPointer (ch), block.getNumSamples());

    dcBlockers[variant].process (block);

    for (int ch = 0; ch < dryVoice.getNumChannels(); ++ch)
    {
        auto* out = block.getWritePointer (ch);
        const auto* in = dryVoice.getReadPointer (ch);

        for (int i = 0; i < block.getNumSamples(); ++i)
            out[i] = in[i] + (moving != nullptr ? moving[i] : share) * out[i];
    }
}
