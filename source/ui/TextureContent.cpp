/*
 * Builds the Texture page: an Amount knob tied to the power_amount parameter through a
 * PageSliderBinding, and two buttons that work as a two-way switch on power_post_atmosphere
 * through one ParameterAttachment. The attachment's callback is the only code that lights the
 * buttons. lookAndFeelChanged recolours the page for the Texture accent, and resized puts the knob
 * above the button row.
 */
#include "TextureContent.h"

#include "PageStyle.h"
#include "Themes.h"
#include "ZorvikLookAndFeel.h"
#include "engine/ParamIDs.h"

TextureContent::TextureContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
{
    amountKnob.slider.setRange (0.0, 100.0);
    addAndMakeVisible (amountKnob);
    amountBinding = std::make_unique<PageSliderBinding> (state, ParamIDs::power_amount, amountKnob.slider, amountKnob, hoverTarget,
        "Amount -- effect intensity; what it controls depends on the selected preset", 0.0);

    // Both buttons show the one position parameter, so exactly one of them is lit
    // whatever changed it; a click writes the parameter and the display follows it.
    auto& position = *state.getParameter (ParamIDs::power_post_atmosphere);
    positionAttachment = std::make_unique<juce::ParameterAttachment> (position,
                                                                      [this, &position] (float) { showPosition (position.getValue() >= 0.5f); });

    // A complete gesture wraps the write in begin and end, so the host records each click as one
    // change.
    preButton.onClick  = [this] { positionAttachment->setValueAsCompleteGesture (0.0f); };
    postButton.onClick = [this] { positionAttachment->setValueAsCompleteGesture (1.0f); };
    addAndMakeVisible (preButton);
    addAndMakeVisible (postButton);
    // Sets the buttons' first lit state from the stored value before the page is shown.
    positionAttachment->sendInitialUpdate();

    hoverAttachments.add (new HoverInfoAttachment (preButton, hoverTarget, "Pre atmosphere -- Power processes before reverb/delay"));
    hoverAttachments.add (new HoverInfoAttachment (postButton, hoverTarget, "Post atmosphere -- Power processes after reverb/delay"));
}

TextureContent::~TextureContent()
{
}

void TextureContent::showPosition (bool postAtmosphere)
{
    preButton.setToggleState (! postAtmosphere, juce::dontSendNotification);
    postButton.setToggleState (postAtmosphere, juce::dontSendNotification);
}

void TextureContent::lookAndFeelChanged()
{
    PageStyle::applyModuleAccent (PageStyle::texture, { &amountKnob.slider });

    const auto accent = PageStyle::moduleAccent (PageStyle::texture);
    // An accent with zero alpha means the theme gives this module no accent of its own, so the
    // theme's toggle colour is used instead.
    PageStyle::setOnColour (preButton, accent.getAlpha() != 0 ? accent : findColour (ZorvikLookAndFeel::themeToggleOnColourId));
    amountKnob.repaint();
}

void TextureContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // The bottom 26 pixels hold a 4-pixel gap and the 22-pixel buttons. For example, w 200 and h
    // 180 give a = 154, a 150-pixel knob at (25, 2) and buttons at y 158.
    const auto a = juce::jmax (0, h - 26);
    const auto side = juce::jmax (0, juce::jmin (a, w) - 4);

    amountKnob.setBounds ((w - side) / 2, (a - side) / 2, side, side);
    preButton.setBounds (0, a + 4, w / 2, 22);
    // Giving the right button w - w / 2 keeps an odd pixel: for w 201 the widths are 100 and 101.
    postButton.setBounds (w / 2, a + 4, w - w / 2, 22);
}
