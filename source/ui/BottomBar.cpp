/*
 * Builds the editor's bottom strip: the input and output gain knobs and the mute button, each tied
 * to its parameter, the two level meters, and the logo. A 33 ms timer pulls the two level
 * callbacks, turns each dB reading into a 0..1 fill and hands it to its meter. resized splits the
 * width from both ends and leaves the middle to the logo, storing that middle as logoArea. paint
 * first draws plates behind the controls when the theme has a picture, then tints the accent mask
 * into logoArea under the logo child; until resized has run, logoArea is empty and paint stops
 * after the plates.
 */
#include "BottomBar.h"

#include "Themes.h"
#include "ZorvikLookAndFeel.h"
#include "engine/ParamIDs.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"

#include <BinaryData.h>

BottomBar::BottomBar (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& tree,
                      LevelSource inputLevel, LevelSource outputLevel,
                      MidiLearnEngine& midiEngine, HotkeyLearnEngine& hotkeyEngine)
    : midiLearnEngine (&midiEngine),
      hotkeyLearnEngine (&hotkeyEngine),
      inputLevelDb (std::move (inputLevel)),
      outputLevelDb (std::move (outputLevel))
{
    // Both gain knobs get a -12..12 range, with 0 in the middle; their right-click resets below
    // return them to that middle.
    inputKnob.slider.setRange (-12.0, 12.0);
    addAndMakeVisible (inputKnob);
    addAndMakeVisible (inputMeter);
    outputKnob.slider.setRange (-12.0, 12.0);
    addAndMakeVisible (outputKnob);
    addAndMakeVisible (outputMeter);

    // Clicks flip the toggle, and the button attachment created next keeps the toggle and the mute
    // parameter in step.
    muteButton.setClickingTogglesState (true);
    // A red deep enough for its white text to read.
    muteButton.setColour (juce::TextButton::buttonOnColourId, juce::Colour (0xffe00000));
    muteButton.setColour (juce::TextButton::textColourOnId, juce::Colour (0xffffffff));
    muteButton.setTooltip ("Mute your voice only -- soundboard playback keeps going");
    addAndMakeVisible (muteButton);

    muteAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (tree, ParamIDs::global_voice_mute, muteButton);
    // The reset turns mute off with an asynchronous notification, so the attachment hears the
    // change after this call returns; the learn engines and the parameter ID are passed along with
    // it.
    muteReset = std::make_unique<RightClickReset> (muteButton,
                                                   [this] { muteButton.setToggleState (false, juce::sendNotificationAsync); },
                                                   midiLearnEngine, hotkeyLearnEngine, juce::String (ParamIDs::global_voice_mute));

    // Centred, and only ever shrunk: in an area larger than the picture the logo stays at its own
    // size.
    logo.setImage (juce::ImageCache::getFromMemory (BinaryData::logo_zorvik_silver_png, BinaryData::logo_zorvik_silver_pngSize),
                   juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize);
    // The logo takes no clicks, so they reach the bar beneath it.
    logo.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (logo);
    // The mask is never a child component: paint draws it by hand, in the accent colour, behind
    // the silver logo.
    logoMask = juce::ImageCache::getFromMemory (BinaryData::logo_zorvik_accent_mask_png, BinaryData::logo_zorvik_accent_mask_pngSize);

    inputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::global_input_gain_db, inputKnob.slider);
    outputAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (tree, ParamIDs::global_output_gain_db, outputKnob.slider);

    inputHover = std::make_unique<HoverInfoAttachment> (inputKnob, hoverTarget, "Input gain -- trims level before any processing");
    outputHover = std::make_unique<HoverInfoAttachment> (outputKnob, hoverTarget, "Output gain -- trims level after the full chain");

    inputReset = std::make_unique<RightClickReset> (inputKnob.slider, [this] { inputKnob.slider.setValue (0.0, juce::sendNotificationAsync); });
    outputReset = std::make_unique<RightClickReset> (outputKnob.slider, [this] { outputKnob.slider.setValue (0.0, juce::sendNotificationAsync); });

    // About 30 meter updates a second.
    startTimer (33);
}

BottomBar::~BottomBar()
{
    // Stopping here, before the members go, keeps a late tick from reading destroyed meters or
    // level callbacks.
    stopTimer();
}

float BottomBar::levelDbToMeter (float db) noexcept
{
    // Maps -48..0 dB linearly onto 0..1 and clamps the rest: -12 dB gives (36 / 48) = 0.75, -60 dB
    // gives 0, and +3 dB gives 1.
    return juce::jlimit (0.0f, 1.0f, (db + 48.0f) / 48.0f);
}

void BottomBar::timerCallback()
{
    // An empty callback is skipped, since calling an empty std::function throws.
    if (inputLevelDb)
        inputMeter.setLevel (levelDbToMeter (inputLevelDb()));

    if (outputLevelDb)
        outputMeter.setLevel (levelDbToMeter (outputLevelDb()));
}

void BottomBar::lookAndFeelChanged()
{
    // In the theme where modules have their own accents the input knob takes
    // Control's and the output knob Atmosphere's; elsewhere both are cleared.
    const auto themeIndex = getCurrentThemeIndex();
    inputKnob.setAccentColour (getModuleAccentColour (themeIndex, 0));
    outputKnob.setAccentColour (getModuleAccentColour (themeIndex, 2));
}

void BottomBar::paint (juce::Graphics& g)
{
    // Over a picture the knobs, captions and meters sit on plates like the module
    // frames', so they read whatever the picture shows behind them.
    const auto themeIndex = getCurrentThemeIndex();

    if (themeHasBackgroundImage (themeIndex))
    {
        g.setColour (getPanelFillColour (themeIndex));
        // One plate covers the input knob and its meter, and a second covers the output meter,
        // knob and mute; each is widened by 4 px at both sides and rounded by 8 px.
        g.fillRoundedRectangle (inputKnob.getBounds().getUnion (inputMeter.getBounds()).expanded (4, 0).toFloat(), 8.0f);
        g.fillRoundedRectangle (outputMeter.getBounds().getUnion (muteButton.getBounds()).getUnion (outputKnob.getBounds())
                                    .expanded (4, 0).toFloat(), 8.0f);
    }

    if (! logoMask.isValid() || logoArea.isEmpty())
        return;

    // The accent shows through wherever the silver logo is transparent.
    g.setColour (findColour (ZorvikLookAndFeel::themeAccentColourId));

    // The scale is capped at 1 so the mask, like the logo, only shrinks: a 400 x 100 mask in a 200
    // x 40 area gets min (1, 0.5, 0.4) = 0.4, so it is drawn 160 x 40 and 20 px in from the left.
    const auto scale = juce::jmin (1.0f,
                                   (float) logoArea.getWidth() / (float) logoMask.getWidth(),
                                   (float) logoArea.getHeight() / (float) logoMask.getHeight());
    const auto width = (float) logoMask.getWidth() * scale;
    const auto height = (float) logoMask.getHeight() * scale;
    const auto x = (float) logoArea.getX() + ((float) logoArea.getWidth() - width) * 0.5f;
    const auto y = (float) logoArea.getY() + ((float) logoArea.getHeight() - height) * 0.5f;

    // The final true fills the mask's alpha channel with the current colour, so the picture comes
    // out as a solid accent shape.
    g.drawImage (logoMask, (int) x, (int) y, (int) width, (int) height,
                 0, 0, logoMask.getWidth(), logoMask.getHeight(), true);
}

void BottomBar::resized()
{
    auto area = getLocalBounds();
    const auto centredBox = [] (juce::Rectangle<int> column, int width, int height)
    {
        return juce::Rectangle<int> (column.getX() + (column.getWidth() - width) / 2,
                                     column.getY() + (column.getHeight() - height) / 2, width, height);
    };

    // Left side, in order: knob 56, gap 6, and a 40 px column holding a 40 x 10 meter. The right
    // side takes mute 50, gap 6, knob 56, gap 6 and meter 40, so on a 600 px bar the logo keeps
    // 600 - 102 - 158 = 340 px.
    inputKnob.setBounds (area.removeFromLeft (56));
    area.removeFromLeft (6);
    inputMeter.setBounds (centredBox (area.removeFromLeft (40), 40, 10));

    muteButton.setBounds (centredBox (area.removeFromRight (50), 50, 22));
    area.removeFromRight (6);
    outputKnob.setBounds (area.removeFromRight (56));
    area.removeFromRight (6);
    outputMeter.setBounds (centredBox (area.removeFromRight (40), 40, 10));

    // Kept for paint's mask and for getLogoArea.
    logoArea = area;
    logo.setBounds (logoArea);
}
