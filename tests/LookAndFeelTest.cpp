#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"
#include "ui/widgets/ControlSlider.h"

using namespace testsupport;

namespace
{
    /** A component drawn with the look-and-feel on a known background, for pixel checks. */
    juce::Image render (juce::Component& c, ZorvikLookAndFeel& lf, int width, int height)
    {
        c.setLookAndFeel (&lf);
        c.setBounds (0, 0, width, height);
        juce::Image image (juce::Image::ARGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (juce::Colours::black);
        c.paintEntireComponent (g, false);
        c.setLookAndFeel (nullptr);
        return image;
    }

    bool near (juce::Colour a, juce::Colour b, int tolerance = 3)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }

    /** Whether any pixel of the row between x0 and x1 is near the colour. */
    bool rowContains (const juce::Image& image, int y, int x0, int x1, juce::Colour colour)
    {
        for (int x = x0; x <= x1; ++x)
            if (near (image.getPixelAt (x, y), colour, 6))
                return true;

        return false;
    }

    struct PaintedButton : juce::TextButton
    {
        PaintedButton() : juce::TextButton ("") {}
    };
} // namespace

TEST (LookAndFeel, ButtonBackgroundDarkensWhenDownAndBrightensWhenHovered)
{
    EXPECT_EQ (ZorvikLookAndFeel::pressedColour (juce::Colour (0xFF1A1C22)), juce::Colour (0xFF15171C));
    EXPECT_EQ (ZorvikLookAndFeel::highlightedColour (juce::Colour (0xFF1A1C22)), juce::Colour (0xFF2A2C32));

    const ScopedTheme theme (0);
    ZorvikLookAndFeel lf;
    PaintedButton button;
    button.setLookAndFeel (&lf);
    button.setBounds (0, 0, 60, 24);

    struct Case { bool highlighted, down; juce::uint32 expected; };
    const Case cases[] { { false, false, 0xFF1A1C22 }, { true, false, 0xFF2A2C32 }, { true, true, 0xFF15171C } };

    for (const auto& c : cases)
    {
        juce::Image image (juce::Image::ARGB, 60, 24, true);
        juce::Graphics g (image);
        lf.drawButtonBackground (g, button, juce::Colour (0xFF1A1C22), c.highlighted, c.down);
        EXPECT_EQ (image.getPixelAt (30, 12), juce::Colour (c.expected));
        EXPECT_TRUE (near (image.getPixelAt (30, 0), getThemePalette (0).outline, 40)) << "outlined in the theme's outline";
    }

    button.setLookAndFeel (nullptr);
}

TEST (LookAndFeel, ColourTableFollowsTheTheme)
{
    for (int index : { 0, 6, 7 })
    {
        const ScopedTheme theme (index);
        const auto& p = getThemePalette (index);
        ZorvikLookAndFeel lf;

        EXPECT_EQ (lf.findColour (juce::ResizableWindow::backgroundColourId), p.background);
        EXPECT_EQ (lf.findColour (juce::TextButton::buttonOnColourId), p.toggleOn);
        EXPECT_EQ (lf.findColour (juce::TextButton::textColourOnId), p.textOnAccent);
        EXPECT_EQ (lf.findColour (juce::ComboBox::textColourId), p.comboText);
        EXPECT_EQ (lf.findColour (juce::PopupMenu::highlightedBackgroundColourId), p.accent.withAlpha ((juce::uint8) 64));
    }

    // A look-and-feel built before a change takes the new colours when asked to.
    const ScopedTheme theme (0);
    ZorvikLookAndFeel lf;
    setCurrentTheme (7);
    lf.applyThemeColours();
    EXPECT_EQ (lf.findColour (juce::Label::textColourId), getThemePalette (7).textSecondary);
}

TEST (LookAndFeel, ComboBoxArrowIsTheAccent)
{
    const ScopedTheme theme (2);
    ZorvikLookAndFeel lf;
    juce::ComboBox box;
    box.addItem ("One", 1);
    const auto image = render (box, lf, 120, 24);

    EXPECT_TRUE (rowContains (image, 12, 90, 119, getThemePalette (2).accent));
    EXPECT_TRUE (near (image.getPixelAt (40, 12), getThemePalette (2).panel, 20));
}

TEST (LookAndFeel, KnobDrawsArcsDiskAndPointer)
{
    const ScopedTheme theme (0);
    const auto& p = getThemePalette (0);
    ZorvikLookAndFeel lf;

    ControlSlider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);

    // At its start the knob has no value arc: the top of the ring is track only, which
    // stands out from the panel, and the value stands out from it. The pointer and its
    // tip point to the lower left.
    knob.setValue (0.0);
    auto image = render (knob, lf, 60, 60);
    const auto track = image.getPixelAt (30, 4);
    EXPECT_GE (contrastRatio (track, p.panel), trackContrast) << "track, no value arc at the start";
    EXPECT_GE (contrastRatio (track, p.accent), controlContrast);
    EXPECT_TRUE (near (image.getPixelAt (21, 42), p.accent, 12)) << "the pointer's tip";

    // At its end the value arc runs round the whole ring, over the top.
    knob.setValue (1.0);
    image = render (knob, lf, 60, 60);
    EXPECT_TRUE (rowContains (image, 5, 20, 40, p.accent));

    // A disabled knob draws its arc dim but its pointer in the fill colour.
    knob.setEnabled (false);
    image = render (knob, lf, 60, 60);
    EXPECT_FALSE (rowContains (image, 5, 20, 40, p.accent));
    EXPECT_TRUE (rowContains (image, 5, 20, 40, p.textDim));
    EXPECT_TRUE (near (image.getPixelAt (39, 42), p.accent, 12)) << "the pointer's tip, lower right at the end";
    knob.setEnabled (true);

    // An accent of its own replaces the theme's; one too dark to stand out from the
    // track and the panel is lightened until it does, keeping its hue.
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colour (0xFF25B0E9));
    image = render (knob, lf, 60, 60);
    EXPECT_TRUE (rowContains (image, 5, 20, 40, juce::Colour (0xFF25B0E9)));

    const auto darkRed = juce::Colour (0xFF8C1C24);
    knob.setColour (juce::Slider::rotarySliderFillColourId, darkRed);
    image = render (knob, lf, 60, 60);
    const auto arc = image.getPixelAt (30, 4);
    EXPECT_GE (contrastRatio (arc, p.panel), controlContrast);
    EXPECT_GE (contrastRatio (arc, track), controlContrast);
    EXPECT_NEAR (arc.getHue(), darkRed.getHue(), 0.02f);
}

TEST (LookAndFeel, SmallKnobsHaveNoInnerDisk)
{
    const ScopedTheme theme (0);
    ZorvikLookAndFeel lf;
    ControlSlider knob (juce::Slider::RotaryHorizontalVerticalDrag, juce::Slider::NoTextBox);
    knob.setRange (0.0, 1.0);
    knob.setValue (0.0);
    knob.setColour (juce::Slider::rotarySliderFillColourId, juce::Colours::transparentBlack);   // hides pointer and tip

    struct Case { int size; bool disk; };

    // Bounds reduced by 3 a side; the disk's radius is half the smaller side less the
    // arc and a gap, and a disk of 2 px radius or less is left out.
    for (const auto& c : { Case { 20, false }, Case { 21, true }, Case { 60, true } })
    {
        const auto image = render (knob, lf, c.size, c.size);
        const int centre = c.size / 2;
        EXPECT_EQ (near (image.getPixelAt (centre, centre), juce::Colours::black, 2), ! c.disk) << c.size << " px";
    }
}

TEST (LookAndFeel, LinearSliderFillsFromZeroWhenTheRangeIsBipolar)
{
    const ScopedTheme theme (0);
    ZorvikLookAndFeel lf;
    ControlSlider slider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox);
    slider.setRange (-12.0, 12.0);
    slider.setValue (-6.0);

    const auto image = render (slider, lf, 200, 20);
    // The thumb sits at about a quarter; the fill runs from there to the centre.
    const int y = 10;
    const auto trackColour = image.getPixelAt (180, y);
    EXPECT_FALSE (near (image.getPixelAt (80, y), trackColour, 6)) << "filled between -6 and 0";
    EXPECT_TRUE (near (image.getPixelAt (140, y), trackColour, 6)) << "not filled beyond 0";
    EXPECT_TRUE (near (image.getPixelAt (20, y), trackColour, 6)) << "not filled below -6";
}

TEST (LookAndFeel, RangeSliderFillsBetweenItsThumbs)
{
    const ScopedTheme theme (0);
    ZorvikLookAndFeel lf;
    ControlSlider slider (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    slider.setRange (0.0, 1.0);
    slider.setMinAndMaxValues (0.0, 1.0);

    const auto image = render (slider, lf, 200, 20);
    const auto accent = getThemePalette (0).accent;

    // Thumbs at x + 6 and x + width - 6 (the slider's own margins shift x).
    EXPECT_TRUE (rowContains (image, 10, 0, 20, accent));
    EXPECT_TRUE (rowContains (image, 10, 180, 199, accent));
    EXPECT_FALSE (near (image.getPixelAt (100, 10), juce::Colours::black, 20)) << "filled between the thumbs";
}

TEST (LookAndFeel, MessageBoxIconsDrawWholeInsideTheBoxBesideTheTitleInEveryTheme)
{
    const juce::MessageBoxIconType types[] { juce::MessageBoxIconType::WarningIcon, juce::MessageBoxIconType::InfoIcon,
                                             juce::MessageBoxIconType::QuestionIcon };

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        ZorvikLookAndFeel lookAndFeel;

        for (const auto type : types)
        {
            SCOPED_TRACE ("theme " + juce::String (theme) + ", icon " + juce::String ((int) type));
            juce::AlertWindow box ("Preset Limit Reached",
                                   "You've reached the 30-preset limit. Delete a saved preset before adding a new one.", type);
            box.setLookAndFeel (&lookAndFeel);
            box.addButton ("OK", 0);

            const auto image = snapshot (box);

            if (theme == 0 || theme == 7)
                writeSnapshot (image, "message-box-theme-" + juce::String (theme) + "-icon-" + juce::String ((int) type));

            const auto background = box.findColour (juce::AlertWindow::backgroundColourId);
            const auto icon = ZorvikLookAndFeel::alertIconColour (type, background);
            EXPECT_GE (contrastRatio (icon, background), controlContrast);

            // The same box with its text in the background colour: what differs is the text.
            box.setColour (juce::AlertWindow::textColourId, background);
            box.sendLookAndFeelChange();
            const auto withoutText = snapshot (box);

            juce::Rectangle<int> iconBounds;
            int iconPixels = 0, titleLeft = image.getWidth();

            for (int y = 0; y < image.getHeight(); ++y)
                for (int x = 0; x < image.getWidth(); ++x)
                {
                    if (near (withoutText.getPixelAt (x, y), icon, 8))
                        iconBounds = iconPixels++ == 0 ? juce::Rectangle<int> (x, y, 1, 1)
                                                       : iconBounds.getUnion ({ x, y, 1, 1 });

                    if (y >= 30 && y < 52 && ! near (withoutText.getPixelAt (x, y), image.getPixelAt (x, y), 8))
                        titleLeft = juce::jmin (titleLeft, x);
                }

            EXPECT_GT (iconPixels, 400) << "a whole icon, not a sliver";
            EXPECT_GE (iconBounds.getX(), 4);
            EXPECT_GE (iconBounds.getY(), 4);
            EXPECT_LE (iconBounds.getRight(), image.getWidth() - 4);
            EXPECT_LE (iconBounds.getBottom(), image.getHeight() - 4);
            EXPECT_LT (titleLeft, image.getWidth()) << "the title is drawn";
            EXPECT_LT (iconBounds.getRight(), titleLeft) << "the icon lies beside the title, not under it";
            EXPECT_LE (iconBounds.getBottom(), box.getHeight() - lookAndFeel.getAlertWindowButtonHeight())
                << "and above the buttons";
        }
    }

    // A box that JUCE makes for a component in this look-and-feel (the file browser's
    // question before it replaces a file) is drawn in it too.
    ZorvikLookAndFeel lookAndFeel;
    std::unique_ptr<juce::AlertWindow> question (lookAndFeel.createAlertWindow ("File already exists", "Replace it?",
                                                                               "Overwrite", "Cancel", {},
                                                                               juce::MessageBoxIconType::WarningIcon, 2, nullptr));
    EXPECT_EQ (&question->getLookAndFeel(), &lookAndFeel);
    question->setLookAndFeel (nullptr);
}
