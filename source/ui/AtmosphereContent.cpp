/*
 * Builds the atmosphere page: a reverb column and a delay column, each with an on switch, an
 * amount knob, a value box and a ducking slider, plus a two-handled cut range across the bottom.
 * The constructor first configures and shows the controls, then ties each one to its parameter
 * through attachments and bindings, which also carry the hover texts. A 66 ms timer re-shows the
 * two value boxes from their parameters. lookAndFeelChanged recolours the knobs and switches from
 * the module accent, and resized places the cut strip at the bottom with the two columns above it.
 */
#include "AtmosphereContent.h"

#include "PageStyle.h"
#include "Themes.h"
#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "widgets/PercentagePopup.h"

namespace
{
    // The on switches' colour; theme 9 lights them in the module's accent instead.
    const juce::Colour switchOnColour { 0xFF1D9E75 };
}

AtmosphereContent::AtmosphereContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    // Clicking toggles the state so the button attachment sees it; all three switches start in the
    // default green until lookAndFeelChanged recolours them.
    for (auto* button : { &reverbOnButton, &delayOnButton, &stereoButton })
    {
        button->setClickingTogglesState (true);
        button->setColour (juce::TextButton::buttonOnColourId, switchOnColour);
        addAndMakeVisible (*button);
    }

    stereoButton.setTooltip ("Stereo -- spreads delay repeats across left/right instead of centered");

    for (auto* knob : { &reverbKnob, &delayKnob })
    {
        knob->slider.setRange (0.0, 100.0);
        addAndMakeVisible (*knob);
    }

    decayBox.setLabel ("Decay");
    // Decay runs from 0.1 s to 10 s in 0.1 s steps.
    decayBox.setRange (0.1, 10.0, 0.1);
    decayBox.setSuffix ("s");
    addAndMakeVisible (decayBox);

    rateBox.setLabel ("Rate");
    rateBox.setChoices (ZorvikAudioProcessor::getDelayRateNames());
    addAndMakeVisible (rateBox);

    for (auto* slider : { &reverbDuckingSlider, &delayDuckingSlider })
    {
        slider->setRange (0.0, 100.0);
        // No popup, because the caption under each ducking slider already shows its value.
        slider->setPopupDisplayEnabled (false, false, nullptr);
        addAndMakeVisible (*slider);
    }

    for (auto* caption : { &reverbDuckingCaption, &delayDuckingCaption })
    {
        PageStyle::styleCaption (*caption, juce::Justification::centred);
        addAndMakeVisible (*caption);
    }

    cutSlider.setRange (0.0, 1.0);
    addAndMakeVisible (cutSlider);
    enablePercentagePopup (cutSlider);

    PageStyle::styleCaption (lowCutCaption, juce::Justification::centredLeft);
    PageStyle::styleCaption (highCutCaption, juce::Justification::centredRight);
    addAndMakeVisible (lowCutCaption);
    addAndMakeVisible (highCutCaption);

    // Every reset value is the parameter's default.
    reverbOnAttachment = std::make_unique<ButtonAttachment> (state, ParamIDs::atmosphere_reverb_on, reverbOnButton);
    hoverAttachments.add (new HoverInfoAttachment (reverbOnButton, hoverTarget, "Turn reverb on or off"));
    reverbBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::atmosphere_reverb_amount, reverbKnob.slider, reverbKnob, hoverTarget,
        "Reverb -- adds room ambience", 0.0);
    // getParameter is dereferenced without a check, so these IDs must exist in the tree.
    decayBinding = std::make_unique<ValueBoxBinding> (*state.getParameter (ParamIDs::atmosphere_reverb_decay), decayBox,
        ValueBoxBinding::Shows::number, 1.0, 1.8, hoverTarget,
        "Decay -- how long the reverb tail lasts. Drag, scroll, or double-click to type");
    reverbDuckingBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::atmosphere_reverb_ducking, reverbDuckingSlider, reverbDuckingSlider, hoverTarget,
        "Reverb ducking -- fades reverb down while you sing, swells back in the gaps", 0.0);

    delayOnAttachment = std::make_unique<ButtonAttachment> (state, ParamIDs::atmosphere_delay_on, delayOnButton);
    hoverAttachments.add (new HoverInfoAttachment (delayOnButton, hoverTarget, "Turn delay on or off"));
    delayBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::atmosphere_delay_amount, delayKnob.slider, delayKnob, hoverTarget,
        "Delay -- adds a repeating echo", 0.0);
    rateBinding = std::make_unique<ValueBoxBinding> (*state.getParameter (ParamIDs::atmosphere_delay_rate), rateBox,
        ValueBoxBinding::Shows::choiceIndex, 1.0, 2.0, hoverTarget,
        "Rate -- musical timing of each repeat, based on BPM. Drag or scroll to change");
    stereoAttachment = std::make_unique<ButtonAttachment> (state, ParamIDs::atmosphere_delay_stereo, stereoButton);
    hoverAttachments.add (new HoverInfoAttachment (stereoButton, hoverTarget, "Stereo -- repeats bounce left/right instead of centered"));
    delayDuckingBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::atmosphere_delay_ducking, delayDuckingSlider, delayDuckingSlider, hoverTarget,
        "Delay ducking -- fades delay down while you sing, swells back in the gaps", 0.0);

    // The captions follow their sliders, also when the attachment moves them.
    for (auto [slider, caption] : { std::pair { &reverbDuckingSlider, &reverbDuckingCaption },
                                    std::pair { &delayDuckingSlider, &delayDuckingCaption } })
    {
        // The caption is rewritten on every value change, including changes pushed by the
        // attachment; for example, 37.6 shows as "Ducking  37%".
        slider->onValueChange = [slider = slider, caption = caption] { caption->setText (duckingText (slider->getValue()), juce::dontSendNotification); };
        // Called once now, after the binding has set the slider, so the caption starts with the
        // current value.
        slider->onValueChange();
    }

    cutAttachment = std::make_unique<CutRangeAttachment> (*state.getParameter (ParamIDs::atmosphere_low_cut),
                                                          *state.getParameter (ParamIDs::atmosphere_high_cut),
                                                          cutSlider);
    hoverAttachments.add (new HoverInfoAttachment (cutSlider, hoverTarget,
        "High/Low cut -- filters the combined reverb+delay wet signal outside this range"));
    // A right-click puts the cut range back to the full 0 to 1.
    cutReset = std::make_unique<RangeSliderRightClickReset> (cutSlider, 0.0, 1.0);

    // 66 ms gives about 15 refreshes a second.
    startTimer (66);
}

AtmosphereContent::~AtmosphereContent()
{
}

juce::String AtmosphereContent::duckingText (double percent)
{
    // The cast truncates, so 99.9 reads as 99%.
    return "Ducking  " + juce::String ((int) percent) + "%";
}

void AtmosphereContent::timerCallback()
{
    decayBinding->showParameter();
    rateBinding->showParameter();
}

void AtmosphereContent::lookAndFeelChanged()
{
    PageStyle::applyModuleAccent (PageStyle::atmosphere, { &reverbKnob.slider, &delayKnob.slider });
    reverbKnob.repaint();
    delayKnob.repaint();

    const auto accent = PageStyle::moduleAccent (PageStyle::atmosphere);
    // A fully transparent accent means the theme has none for this module, so the default green is
    // used instead.
    const auto onColour = accent.getAlpha() != 0 ? accent : switchOnColour;

    for (auto* button : { &reverbOnButton, &delayOnButton })
        PageStyle::setOnColour (*button, onColour);

    // The stereo switch always stays the default green.
    PageStyle::setOnColour (stereoButton, switchOnColour);
}

juce::Rectangle<int> AtmosphereContent::layOutColumn (juce::Rectangle<int> column, juce::Button& onButton, RotaryKnob& knob,
                                                      juce::Label& duckingCaption, juce::Slider& duckingSlider)
{
    const auto innerHeight = column.getHeight();
    const auto r = innerHeight - 22;
    // The 22 covers the switch row (18 plus a 4 gap). Below the knob come the box row, a gap, the
    // caption and the slider, which total 60. From r = 125 the knob gets r - 64, for example
    // innerHeight 200 gives r 178 and a knob of 114; below that it gets at most 60, for example
    // innerHeight 100 gives r 78 and a knob of 60.
    const auto knobHeight = juce::jmax (0, r >= 125 ? r - 64 : juce::jmin (r, 60));

    auto y = column.getY();
    onButton.setBounds (column.getX(), y, column.getWidth(), 18);
    y += 18 + 4;
    knob.setBounds (column.getX(), y, column.getWidth(), knobHeight);
    y += knobHeight;
    const auto boxRowY = y;
    y += 26 + 4;
    duckingCaption.setBounds (column.getX(), y, column.getWidth(), 12);
    y += 12;
    duckingSlider.setBounds (column.getX(), y, column.getWidth(), 18);

    // The box row is returned empty for the caller to fill with the column's value box.
    return { column.getX(), boxRowY, column.getWidth(), 26 };
}

void AtmosphereContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The strip holds a 14-high caption row and a 24-high slider, clamped to the page height.
    const auto stripHeight = juce::jmin (h, 38);
    const auto y0 = h - stripHeight;
    lowCutCaption.setBounds (0, y0, w / 2, 14);
    highCutCaption.setBounds (w / 2, y0, w - w / 2, 14);
    cutSlider.setBounds (0, y0 + 14, w, 24);

    // A 6 gap above the strip, then a 4 margin at the top and bottom of the columns.
    const auto columnsHeight = juce::jmax (0, y0 - 6);
    const auto innerHeight = juce::jmax (0, columnsHeight - 8);
    decayBox.setBounds (layOutColumn ({ 4, 4, juce::jmax (0, w / 2 - 8), innerHeight },
                                      reverbOnButton, reverbKnob, reverbDuckingCaption, reverbDuckingSlider));

    auto rateRow = layOutColumn ({ w / 2 + 4, 4, juce::jmax (0, w - w / 2 - 8), innerHeight },
                                 delayOnButton, delayKnob, delayDuckingCaption, delayDuckingSlider);
    // The stereo switch takes at most 30 on the right and a 4 gap follows; for example, a 150-wide
    // row leaves 116 for the rate box.
    stereoButton.setBounds (rateRow.removeFromRight (juce::jmin (30, rateRow.getWidth())));
    rateRow.removeFromRight (4);
    rateBox.setBounds (rateRow);
}
