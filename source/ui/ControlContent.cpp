/*
 * Builds the Control page: the gate slider down the left edge, and a centre column with the
 * compressor knob over its Color box in the upper half and the de-esser knob over its Freq box in
 * the lower half, with the listen toggle beside Freq. Sliders and knobs are bound through
 * PageSliderBinding, the two boxes through ValueBoxBinding, and listen through a button
 * attachment. A 66 ms timer asks both box bindings to show their parameters again; the bindings
 * are built before the timer starts, and the timer callback relies on them existing.
 */
#include "ControlContent.h"

#include "PageStyle.h"
#include "Themes.h"
#include "ZorvikLookAndFeel.h"
#include "engine/ParamIDs.h"
#include "widgets/PercentagePopup.h"

ControlContent::ControlContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
{
    // The gate runs 0..100, the same range as the compressor and de-esser knobs.
    gateSlider.setRange (0.0, 100.0);
    addAndMakeVisible (gateSlider);

    PageStyle::styleCaption (gateCaption, juce::Justification::centred);
    addAndMakeVisible (gateCaption);

    compressorKnob.slider.setRange (0.0, 100.0);
    addAndMakeVisible (compressorKnob);

    colorBox.setLabel ("Color");
    // Color moves in whole steps of 1 up to 100 %; Freq moves in steps of 0.1 between 2 and 12
    // kHz.
    colorBox.setRange (0.0, 100.0, 1.0);
    colorBox.setSuffix ("%");
    addAndMakeVisible (colorBox);

    deesserKnob.slider.setRange (0.0, 100.0);
    // A smaller label font than the compressor's.
    deesserKnob.setLabelFontSize (12.0f);
    addAndMakeVisible (deesserKnob);

    freqBox.setLabel ("Freq");
    freqBox.setRange (2.0, 12.0, 0.1);
    freqBox.setSuffix ("kHz");
    addAndMakeVisible (freqBox);

    listenButton.setClickingTogglesState (true);
    listenButton.setTooltip ("Listen -- solos the isolated de-esser frequency band");
    addAndMakeVisible (listenButton);

    // Each binding resets to 0 and shows its help text on hover; the compressor and de-esser pass
    // their whole knob, not just the slider, as the hover area.
    gateBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::control_gate_amount, gateSlider, gateSlider, hoverTarget,
        "Gate -- cuts background noise between phrases; drag to bottom to turn off", 0.0);
    compressorBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::control_compressor_macro, compressorKnob.slider, compressorKnob, hoverTarget,
        "Compressor -- evens out loud and quiet moments", 0.0);
    deesserBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::control_deesser_amount, deesserKnob.slider, deesserKnob, hoverTarget,
        "De-esser -- tames harsh S/T sibilance", 0.0);
    listenAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::control_deesser_listen, listenButton);

    // The gate slider shows its position as a percentage while it is dragged.
    enablePercentagePopup (gateSlider);

    // Color resets to clean (0 %), not to the parameter's default of 100 %.
    colorBinding = std::make_unique<ValueBoxBinding> (*state.getParameter (ParamIDs::control_color_amount), colorBox,
        ValueBoxBinding::Shows::number, 1.0, 0.0, hoverTarget,
        "Color -- blends in analog-style harmonic warmth; 0% is clean/transparent");
    // Freq resets to 5.2, passed where Color passes its clean 0.
    freqBinding = std::make_unique<ValueBoxBinding> (*state.getParameter (ParamIDs::control_deesser_freq), freqBox,
        ValueBoxBinding::Shows::number, 0.001, 5.2, hoverTarget,
        "Frequency -- which range the de-esser targets. Drag, scroll, or double-click to type");
    listenHover = std::make_unique<HoverInfoAttachment> (listenButton, hoverTarget,
        "Listen -- solos the isolated frequency band so you can hear exactly what's being targeted");

    // Refreshes both boxes about 15 times a second.
    startTimer (66);
}

ControlContent::~ControlContent()
{
}

void ControlContent::timerCallback()
{
    colorBinding->showParameter();
    freqBinding->showParameter();
}

void ControlContent::lookAndFeelChanged()
{
    // The listen button's on colour is taken from the theme each time the look changes.
    listenButton.setColour (juce::TextButton::buttonOnColourId, findColour (ZorvikLookAndFeel::themeToggleOnColourId));
    PageStyle::applyModuleAccent (PageStyle::control, { &compressorKnob.slider, &deesserKnob.slider, &gateSlider });
    compressorKnob.repaint();
    deesserKnob.repaint();
}

void ControlContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();

    // The gate strip is at most 34 px wide: the caption takes its bottom 14 px, and the slider is
    // inset 2 px at the sides, 4 px at the top and 8 px above the caption.
    const auto gateWidth = juce::jmin (w, 34);
    const auto captionHeight = juce::jmin (h, 14);
    gateCaption.setBounds (0, h - captionHeight, gateWidth, captionHeight);
    gateSlider.setBounds (2, 4, juce::jmax (0, gateWidth - 4), juce::jmax (0, h - 14 - 8));

    // Column placement: with w = 352, columnX = 46 + 100 = 146, so the column spans 146..246 and
    // listen sits at 252..282.
    const auto columnX = 46 + (w - 152) / 2;
    const auto columnWidth = 100;
    const auto boxHeight = 24;

    // The two halves mirror each other: with h = 300 the Color box is at 120..144 under the
    // compressor knob at 6..116, and the Freq box is at 270..294 under the de-esser knob at
    // 156..266.
    const auto upperBottom = h / 2 - 6;
    colorBox.setBounds (columnX, upperBottom - boxHeight, columnWidth, boxHeight);
    compressorKnob.setBounds (columnX, 6, columnWidth, juce::jmax (0, upperBottom - boxHeight - 4 - 6));

    const auto lowerTop = h / 2 + 6;
    const auto lowerBottom = h - 6;
    freqBox.setBounds (columnX, lowerBottom - boxHeight, columnWidth, boxHeight);
    deesserKnob.setBounds (columnX, lowerTop, columnWidth, juce::jmax (0, lowerBottom - boxHeight - 4 - lowerTop));

    // The listen switch sits beside the Freq box, kept inside a narrow page.
    const auto listenX = juce::jmin (columnX + columnWidth + 6, w - 30);
    listenButton.setBounds (listenX, freqBox.getY(), 30, 24);
}
