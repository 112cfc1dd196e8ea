/*
 * Unit tests for single widgets: layout in pixels, colours and what they draw, mostly by painting
 * a widget onto a black image and sampling pixels. near compares only the red, green and blue
 * channels within a tolerance, and runWidth counts the matching pixels along one row. Tests that
 * depend on the theme fix it with ScopedTheme and attach a ZorvikLookAndFeel, detaching it again
 * before the end where they switch theme.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"
#include "ui/widgets/AirCharacterSwitch.h"
#include "ui/widgets/LevelMeter.h"
#include "ui/widgets/PercentagePopup.h"
#include "ui/widgets/PowerButton.h"
#include "ui/widgets/RotaryKnob.h"

using namespace testsupport;

namespace
{
    // Alpha is ignored, and the tolerance is inclusive per channel: a difference of exactly 4
    // still matches by default.
    bool near (juce::Colour a, juce::Colour b, int tolerance = 4)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    juce::Image paintOnBlack (juce::Component& c)
    {
        // Filling with black first makes every pixel the widget leaves transparent read as black.
        juce::Image image (juce::Image::ARGB, c.getWidth(), c.getHeight(), true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        c.paintEntireComponent (g, false);
        return image;
    }

    /** The width of the run of pixels of the given colour along a row. */
    int runWidth (const juce::Image& image, int y, juce::Colour colour)
    {
        // Counts every pixel on the row within 2 of the colour, so for the meter it gives the
        // bar's width as long as nothing else on that row shares the bar's colour.
        int count = 0;

        for (int x = 0; x < image.getWidth(); ++x)
            if (near (image.getPixelAt (x, y), colour, 2))
                ++count;

        return count;
    }
} // namespace

TEST (RotaryKnob, CaptionTakesTheBottomSixteenPixelsOnlyWhenThereIsOne)
{
    RotaryKnob captioned ("Gain", false);
    captioned.setBounds (0, 0, 56, 72);
    // At 72 px high the captioned knob's slider takes the top 56 px and the caption the remaining
    // 16.
    EXPECT_EQ (captioned.slider.getBounds(), juce::Rectangle<int> (0, 0, 56, 56));
    EXPECT_EQ (captioned.label.getBounds(), juce::Rectangle<int> (0, 56, 56, 16));
    EXPECT_FLOAT_EQ (captioned.label.getFont().getHeight(), 10.0f);

    RotaryKnob bare ("", true);
    bare.setBounds (0, 0, 56, 72);
    // Without a caption the slider takes the whole 72 px.
    EXPECT_EQ (bare.slider.getBounds(), juce::Rectangle<int> (0, 0, 56, 72));

    EXPECT_EQ (captioned.slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
    EXPECT_DOUBLE_EQ (captioned.slider.getValue(), 0.5);
}

TEST (RotaryKnob, TransparentAccentReturnsToTheTheme)
{
    RotaryKnob knob ("Mix", true);
    knob.setAccentColour (juce::Colour (0xFFA7E00B));
    EXPECT_TRUE (knob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
    EXPECT_EQ (knob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (0xFFA7E00B));

    // A fully transparent colour clears the specified colour, so the slider falls back to its
    // look-and-feel.
    knob.setAccentColour (juce::Colour (0x00000000));
    EXPECT_FALSE (knob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
}

TEST (RotaryKnob, CaptionFollowsTheTheme)
{
    const ScopedTheme start (0);
    ZorvikLookAndFeel lookAndFeel;
    RotaryKnob knob ("Drive", false);
    knob.setLookAndFeel (&lookAndFeel);
    const ThemeFollower follower (lookAndFeel, knob);
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), getThemePalette (0).textSecondary);

    setCurrentTheme (7);
    // Message rounds let the theme change reach the caption through the follower.
    pumpMessages (40);
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), getThemePalette (7).textSecondary);

    // An owner that draws its own background gives the caption its own colour, kept
    // through theme changes.
    knob.setCaptionColourSource ([] { return getCurrentThemePalette().accent; });
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), getThemePalette (7).accent);
    // The colour source is asked again on each theme change, so the caption takes theme 2's
    // accent.
    setCurrentTheme (2);
    pumpMessages (40);
    EXPECT_EQ (knob.label.findColour (juce::Label::textColourId), getThemePalette (2).accent);
    knob.setLookAndFeel (nullptr);
}

TEST (RotaryKnob, ValuePopupShowsThePositionInTheRangeEvenWhenAttached)
{
    struct Case { double min, max, value; const char* text; };
    // For example, 0 in -12 to 12 lies 12 of 24 along the range, so 50 %; 1 in 0 to 200 is 0.5 %,
    // shown as 1 %. An empty range reads 0 % rather than dividing by zero.
    const Case cases[] {
        { 0.0, 1.0, 0.5, "50%" },
        { -12.0, 12.0, 0.0, "50%" },
        { -12.0, 12.0, 12.0, "100%" },
        { 0.0, 200.0, 1.0, "1%" },      // 0.5 % rounds half away from zero
        { 0.0, 1000.0, 5.0, "1%" },
        { 3.0, 3.0, 3.0, "0%" },        // an empty range
    };

    for (const auto& c : cases)
        EXPECT_EQ (percentageText (c.value, { c.min, c.max }), juce::String (c.text)) << c.min << ".." << c.max << " at " << c.value;

    // A parameter attachment installs its own text function; the knob keeps percentages.
    EditorHarness harness;
    RotaryKnob knob ("Out", false);
    // The attachment gives the slider the output gain parameter's range and its own text function.
    juce::AudioProcessorValueTreeState::SliderAttachment attachment (harness.processor().apvts, "global_output_gain_db", knob.slider);
    const auto range = knob.slider.getRange();
    // The middle of the range must read 50 % whatever decibel value it stands for.
    const auto middle = (range.getStart() + range.getEnd()) * 0.5;
    EXPECT_EQ (knob.slider.getTextFromValue (middle), "50%");
}

TEST (PowerButton, RingAndSymbolUseFixedColours)
{
    PowerButton button;
    button.setBounds (0, 0, 24, 24);
    EXPECT_TRUE (button.getToggleState()) << "starts on";
    EXPECT_EQ (button.getName(), "PowerButton");
    EXPECT_FALSE (button.getWantsKeyboardFocus());

    auto image = paintOnBlack (button);
    // In a 24 px button, (12, 2) lies on the top of the ring; the wide tolerance of 60 allows for
    // antialiasing.
    EXPECT_TRUE (near (image.getPixelAt (12, 2), juce::Colour (PowerButton::onColour), 60)) << "ring at the top";

    button.setToggleState (false, juce::dontSendNotification);
    image = paintOnBlack (button);
    EXPECT_FALSE (near (image.getPixelAt (12, 2), juce::Colour (PowerButton::onColour), 60));

    // Off and hovered: a faint grey disk under the ring, where off and idle is black.
    juce::Image hovered (juce::Image::ARGB, 24, 24, true);
    {
        juce::Graphics g (hovered);
        g.fillAll (juce::Colours::black);
        button.paintButton (g, true, false);
    }
    EXPECT_TRUE (near (image.getPixelAt (4, 12), juce::Colours::black, 1));
    EXPECT_FALSE (near (hovered.getPixelAt (4, 12), juce::Colours::black, 1));
    // The expected grey is black overlaid with the off-ring colour at alpha 38 of 255, about 15 %.
    EXPECT_TRUE (near (hovered.getPixelAt (4, 12), juce::Colours::black.overlaidWith (PowerButton::currentOffRingColour().withAlpha ((juce::uint8) 38)), 2));
}

TEST (AirCharacterSwitch, KnobSitsLeftWhenOffAndRightWhenOn)
{
    const ScopedTheme theme (0);
    const auto accent = getThemePalette (0).accent;
    ZorvikLookAndFeel lookAndFeel;   // the switch draws in its look-and-feel's theme colours, as in the editor
    AirCharacterSwitch toggle;
    toggle.setLookAndFeel (&lookAndFeel);
    toggle.setBounds (0, 0, 44, 20);
    EXPECT_FALSE (toggle.getToggleState());
    EXPECT_EQ (toggle.getName(), "AirCharacterSwitch");

    // Body 40 x 16 at (2, 2); knob 12 px: x = 4 when off, 40 - 12 = 28 when on.
    auto image = paintOnBlack (toggle);
    EXPECT_TRUE (near (image.getPixelAt (10, 10), accent, 10));
    EXPECT_FALSE (near (image.getPixelAt (34, 10), accent, 10));

    toggle.setToggleState (true, juce::dontSendNotification);
    image = paintOnBlack (toggle);
    EXPECT_FALSE (near (image.getPixelAt (10, 10), accent, 10));
    EXPECT_TRUE (near (image.getPixelAt (34, 10), accent, 10));
}

TEST (LevelMeter, BarWidthFollowsTheClampedLevel)
{
    LevelMeter meter;
    meter.setBounds (0, 0, 80, 10);
    // The bar is drawn in this fixed colour in every theme.
    const juce::Colour bar (0xFF4FC3A1);

    struct Case { float level; float stored; int width; };
    // Levels below 0 or above 1 are stored clamped, and NaN is stored as 0; on this 80 px meter, a
    // full level gives a 77 px bar and a half level 37 px.
    const Case cases[] {
        { 0.0f, 0.0f, 0 },
        { 0.5f, 0.5f, 37 },
        { 1.0f, 1.0f, 77 },
        { -3.0f, 0.0f, 0 },
        { 7.0f, 1.0f, 77 },
        { std::numeric_limits<float>::quiet_NaN(), 0.0f, 0 },
    };

    for (const auto& c : cases)
    {
        meter.setLevel (c.level);
        EXPECT_FLOAT_EQ (meter.getLevel(), c.stored) << c.level;
        // Row 5 is the middle of the 10 px meter, and the 1 px tolerance allows for rounding of
        // the bar's edge.
        EXPECT_NEAR (runWidth (paintOnBlack (meter), 5, bar), c.width, 1) << c.level;
    }
}
