/*
 * Shows the instrument equaliser and keeps lastCategoryIndex equal to the category whose gains the
 * parameters hold. A user change runs onCategoryChanged, which stores and loads last-used gains
 * around writing the category parameter; the timer runs followCategoryParameter, which only shows
 * a change made elsewhere. Both end in rebuildForCategory, which replaces the band sliders,
 * attachments and resets, then refresh the preset row and lay out again. The preset row reaches
 * the view only through three lambdas over the selector and the band-gain parameters.
 */
#include "InstrumentEqView.h"
#include "InstrumentEqPresetControls.h"
#include "Themes.h"
#include "engine/ParamIDs.h"
#include "engine/effects/InstrumentEqCategories.h"
#include "presets/InstrumentEqPreset.h"
#include "presets/PresetParameters.h"
#include "widgets/RightClickReset.h"

#include <cmath>

namespace
{
    constexpr juce::uint32 viewBackground = 0xFF0D0E12;

    // The background stays dark in every theme, so the captions keep a light grey
    // rather than the theme's label colour (dark in the light themes).
    constexpr juce::uint32 captionColour = 0xFFB8BCC4;

    // The top row's preset controls, right to left: "DELETE", a gap, "+", a gap and
    // the preset selector.
    constexpr int presetControlsWidth = 60 + 6 + 28 + 6 + 260;

    bool isCategoryRow (int row)
    {
        // Valid rows are 0 to size - 1; -1 (no selection or no category parameter) is never a row.
        return juce::isPositiveAndBelow (row, (int) getInstrumentEqCategories().size());
    }

    /** The view stays dark in every theme: a theme whose accent would not show on it
        gives its sliders another of its colours that does. */
    void applySliderColours (juce::Slider& slider)
    {
        const auto& p = getCurrentThemePalette();
        const auto fill = firstReadableColour (juce::Colour (viewBackground), { p.accent, p.toggleOn, p.text }, controlContrast);

        // Removing the colour lets the slider use the look-and-feel's accent again, so a later
        // theme change is followed without setting it here.
        if (fill == p.accent)
            slider.removeColour (juce::Slider::rotarySliderFillColourId);
        else
            slider.setColour (juce::Slider::rotarySliderFillColourId, fill);

        // The track too: the theme's outline is made for its panels, not for this view.
        slider.setColour (juce::Slider::backgroundColourId,
                          firstReadableColour (juce::Colour (viewBackground), { p.outlineStrong, p.textDim, p.textSecondary }, controlContrast));
    }

    void setUpGainSlider (juce::Slider& slider)
    {
        applySliderColours (slider);
        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        // Band and output sliders share the range of -12 to +12 dB, with 0 dB at the middle.
        slider.setRange (-12.0, 12.0);
        slider.setTextValueSuffix ("dB");
        slider.setNumDecimalPlacesToDisplay (1);
    }

    void setUpCaption (juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setJustificationType (juce::Justification::centred);
        label.setFont (juce::Font (11.0f, juce::Font::plain));
        label.setColour (juce::Label::textColourId, juce::Colour (captionColour));
    }

    // Resets to 0 dB; the SafePointer makes a reset after the slider is gone do nothing.
    std::unique_ptr<RightClickReset> makeZeroReset (juce::Slider& slider)
    {
        juce::Component::SafePointer<juce::Slider> safeSlider (&slider);

        return std::make_unique<RightClickReset> (slider, [safeSlider]
        {
            if (auto* s = safeSlider.getComponent())
                s->setValue (0.0, juce::sendNotificationAsync);
        });
    }
} // namespace

InstrumentEqView::InstrumentEqView (juce::AudioProcessorValueTreeState& parameters)
    : apvts (parameters)
{
    const auto& categories = getInstrumentEqCategories();

    for (size_t row = 0; row < categories.size(); ++row)
        categorySelector.addItem (categories[row].name, (int) row + 1);

    addAndMakeVisible (categorySelector);

    // The parameter is read and the selector set without a notification before onChange is
    // installed, so construction stores and applies no gains.
    lastCategoryIndex = readCategoryParameter();

    // A value outside the list leaves nothing selected, and the rebuild below then creates no band
    // sliders.
    if (isCategoryRow (lastCategoryIndex))
        categorySelector.setSelectedItemIndex (lastCategoryIndex, juce::dontSendNotification);

    categorySelector.onChange = [this] { onCategoryChanged(); };
    categorySelector.setColour (juce::ComboBox::textColourId, getCurrentThemePalette().comboText);

    setUpGainSlider (outputVolumeSlider);
    addAndMakeVisible (outputVolumeSlider);
    outputVolumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        apvts, ParamIDs::instrument_volume, outputVolumeSlider);
    outputVolumeReset = makeZeroReset (outputVolumeSlider);

    setUpCaption (outputVolumeLabel, "Output Volume");
    addAndMakeVisible (outputVolumeLabel);

    // Construction shows the gains the parameters hold and changes none of them.
    rebuildForCategory (categorySelector.getSelectedItemIndex());

    // Created after the rebuild; its category lambda reads the selector, not the parameter, so it
    // answers an empty name when nothing is selected.
    presetControls = std::make_unique<InstrumentEqPresetControls> (InstrumentEqPresetControls::ViewAccess {
        [this]
        {
            const auto row = categorySelector.getSelectedItemIndex();
            return isCategoryRow (row) ? getInstrumentEqCategories()[(size_t) row].name : juce::String();
        },
        [this] { return readBandGains(); },
        [this] (const InstrumentEqPresetControls::Gains& gains) { applyBandGains (gains); } });
    addAndMakeVisible (*presetControls);

    startTimer (followPeriodMs);
}

InstrumentEqView::~InstrumentEqView()
{
    // The timer stops first so no follow runs mid-teardown, and the preset row goes before the
    // members its lambdas read.
    stopTimer();
    presetControls.reset();
    outputVolumeReset.reset();
    outputVolumeAttachment.reset();
    clearBandControls();
}

//==============================================================================
int InstrumentEqView::readCategoryParameter() const
{
    auto* parameter = apvts.getParameter (ParamIDs::instrument_eq_category);

    if (parameter == nullptr)
        return -1;

    // The plain value is rounded to a row: 2.4 gives 2, while a missing parameter gives -1.
    return (int) std::round (getPlainParameterValue (*parameter));
}

std::array<float, InstrumentEqView::numBandParameters> InstrumentEqView::readBandGains() const
{
    std::array<float, numBandParameters> gains {};

    // A missing band parameter leaves its slot at 0.
    for (int band = 0; band < numBandParameters; ++band)
        if (auto* parameter = apvts.getParameter (ParamIDs::instrument_eq_band_gains[band]))
            gains[(size_t) band] = getPlainParameterValue (*parameter);

    return gains;
}

void InstrumentEqView::applyBandGains (const std::array<float, numBandParameters>& gainsDb)
{
    for (int band = 0; band < numBandParameters; ++band)
        setPlainParameterValue (apvts, ParamIDs::instrument_eq_band_gains[band], gainsDb[(size_t) band]);
}

//==============================================================================
void InstrumentEqView::onCategoryChanged()
{
    const auto& categories = getInstrumentEqCategories();
    const auto row = categorySelector.getSelectedItemIndex();

    // The leaving category's gains are stored before the new category's last-used gains overwrite
    // the parameters; reversing these steps would store the new gains under the old category.
    if (isCategoryRow (lastCategoryIndex))
        saveInstrumentEqLastUsed (categories[(size_t) lastCategoryIndex].name, readBandGains());

    setPlainParameterValue (apvts, ParamIDs::instrument_eq_category, (float) row);

    if (isCategoryRow (row))
        applyBandGains (loadInstrumentEqLastUsed (categories[(size_t) row].name));

    // Updated before the next timer tick, which then finds the parameter equal to
    // lastCategoryIndex and does nothing.
    lastCategoryIndex = row;
    rebuildForCategory (row);
    presetControls->refreshPresetList();
    // The number of band columns may have changed.
    resized();
}

void InstrumentEqView::lookAndFeelChanged()
{
    categorySelector.setColour (juce::ComboBox::textColourId, getCurrentThemePalette().comboText);

    for (auto* slider : bandSliders)
        applySliderColours (*slider);

    applySliderColours (outputVolumeSlider);
}

void InstrumentEqView::timerCallback()
{
    followCategoryParameter();
}

void InstrumentEqView::followCategoryParameter()
{
    const auto row = readCategoryParameter();

    // An unchanged or out-of-range value is ignored, so the view keeps showing the last valid
    // category.
    if (row == lastCategoryIndex || ! isCategoryRow (row))
        return;

    // The parameters now hold that category's gains: show it, store nothing.
    categorySelector.setSelectedItemIndex (row, juce::dontSendNotification);
    lastCategoryIndex = row;
    rebuildForCategory (row);
    presetControls->refreshPresetList();
    resized();
}

void InstrumentEqView::clearBandControls()
{
    // Resets and attachments go before the sliders and labels they refer to.
    bandResets.clear();
    bandAttachments.clear();
    bandLabels.clear();
    bandSliders.clear();
}

void InstrumentEqView::rebuildForCategory (int row)
{
    // An invalid row keeps the current band sliders rather than showing none.
    if (! isCategoryRow (row))
        return;

    clearBandControls();

    const auto& bands = getInstrumentEqCategories()[(size_t) row].bands;
    // At most seven bands are shown: a category with nine shows seven, one with five shows five
    // and leaves the last two band parameters without a slider.
    const auto numBands = juce::jmin ((int) bands.size(), numBandParameters);

    for (int band = 0; band < numBands; ++band)
    {
        auto* slider = bandSliders.add (new ControlSlider());
        setUpGainSlider (*slider);
        addAndMakeVisible (slider);

        auto* label = bandLabels.add (new juce::Label());
        setUpCaption (*label, bands[(size_t) band].name);
        addAndMakeVisible (label);

        bandAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (
            apvts, ParamIDs::instrument_eq_band_gains[band], *slider));
        // The OwnedArray takes ownership of the released reset.
        bandResets.add (makeZeroReset (*slider).release());
    }
}

//==============================================================================
void InstrumentEqView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (viewBackground));
}

void InstrumentEqView::resized()
{
    auto inner = getLocalBounds().reduced (16);

    auto topRow = inner.removeFromTop (28);
    categorySelector.setBounds (topRow.removeFromLeft (200));
    topRow.removeFromLeft (16);
    presetControlsArea = topRow.removeFromRight (presetControlsWidth);

    if (presetControls != nullptr)
        presetControls->setBounds (presetControlsArea);

    inner.removeFromTop (16);
    auto captionRow = inner.removeFromBottom (20);
    auto sliderRow = inner;

    const auto numBands = bandSliders.size();
    // One column per band plus one for Output Volume: 700 px with six bands gives 100 px columns.
    const auto columnWidth = sliderRow.getWidth() / (numBands + 1);

    const auto placeColumn = [] (juce::Component& slider, juce::Component& label,
                                 juce::Rectangle<int> sliderArea, juce::Rectangle<int> labelArea)
    {
        const auto inset = [] (juce::Rectangle<int> area)
        {
            // Each side loses 10 px; a column narrower than 20 px ends with zero width rather than
            // a negative one.
            return area.withTrimmedLeft (juce::jmin (10, area.getWidth())).withTrimmedRight (10);
        };

        slider.setBounds (inset (sliderArea));
        label.setBounds (inset (labelArea));
    };

    for (int band = 0; band < numBands; ++band)
        placeColumn (*bandSliders[band], *bandLabels[band],
                     sliderRow.removeFromLeft (columnWidth), captionRow.removeFromLeft (columnWidth));

    // Output Volume takes whatever remains, including the remainder of the integer division.
    placeColumn (outputVolumeSlider, outputVolumeLabel, sliderRow, captionRow);
}
