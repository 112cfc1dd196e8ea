#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "widgets/ControlComboBox.h"
#include "widgets/ControlSlider.h"

#include <array>

class RightClickReset;
class InstrumentEqPresetControls;

/** The Instrument channel's equaliser across the editor's width: a category selector,
    one vertical slider per band of the category and the "Output Volume" slider.

    Changing the category in the selector stores the band gains under the category
    being left, applies those last used with the new one and rebuilds the band
    sliders. A category change from elsewhere (automation, a binding) is followed by
    a 66 ms timer: the selector and the bands move along, but nothing is stored or
    applied, so the last-used gains always go under the category they belong to.

    The right end of the top row is kept free for the instrument-EQ preset controls. */
class InstrumentEqView : public juce::Component,
                         private juce::Timer
{
public:
    static constexpr int numBandParameters = 7;
    static constexpr int followPeriodMs = 66;

    explicit InstrumentEqView (juce::AudioProcessorValueTreeState& parameters);
    ~InstrumentEqView() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** Sets the seven band-gain parameters in order, in dB; a missing one is skipped. */
    void applyBandGains (const std::array<float, numBandParameters>& gainsDb);

    /** The seven band gains as the parameters hold them (0 for a missing one). */
    std::array<float, numBandParameters> readBandGains() const;

    /** The category row whose gains the parameters hold, -1 before one is known. */
    int getLastCategoryIndex() const noexcept  { return lastCategoryIndex; }

    /** Follows the category parameter once, as the timer does. */
    void followCategoryParameter();

    ControlComboBox categorySelector;
    juce::OwnedArray<ControlSlider> bandSliders;
    juce::OwnedArray<juce::Label> bandLabels;
    ControlSlider outputVolumeSlider { juce::Slider::LinearVertical, juce::Slider::NoTextBox };
    juce::Label outputVolumeLabel;

    /** Where the preset controls of the top row go: the right end, 360 px wide at
        most, beside the category selector. */
    juce::Rectangle<int> presetControlsArea;

    /** The preset selector, "+" and "DELETE" of the top row. */
    InstrumentEqPresetControls& getPresetControls() noexcept    { return *presetControls; }

    int getNumBandResets() const noexcept       { return bandResets.size(); }
    int getNumBandAttachments() const noexcept  { return bandAttachments.size(); }

private:
    void timerCallback() override;
    void lookAndFeelChanged() override;
    void onCategoryChanged();
    void rebuildForCategory (int row);
    void clearBandControls();
    int readCategoryParameter() const;

    juce::AudioProcessorValueTreeState& apvts;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> bandAttachments;
    juce::OwnedArray<RightClickReset> bandResets;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> outputVolumeAttachment;
    std::unique_ptr<RightClickReset> outputVolumeReset;
    int lastCategoryIndex = -1;
    std::unique_ptr<InstrumentEqPresetControls> presetControls;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (InstrumentEqView)
};
