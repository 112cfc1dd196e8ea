/*
 * Checks that FallbackTypeface::fontFor swaps in another installed font when the plain font lacks
 * glyphs for a name, and that the look-and-feel, menu rows, pads and top bar use it. Coverage is
 * tested one character at a time with FallbackTypeface::hasGlyph, and drawing is tested by
 * comparing rendered images pixel by pixel. Tests that need the Droid Sans Fallback and Symbola
 * fonts stop at once if they are missing. The test of text the plain font already draws does not
 * need them.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/FallbackTypeface.h"
#include "ui/MainView.h"
#include "ui/ZorvikLookAndFeel.h"

using namespace testsupport;

namespace
{
    /** True when every character of the text draws with a real glyph in the font. */
    bool drawsEveryCharacter (const juce::Font& font, const juce::String& text)
    {
        // Checks the font's resolved typeface, not its name. Empty text returns true because the
        // loop never runs.
        auto typeface = font.getTypefacePtr();

        // getAndAdvance reads one whole character each step, and the loop stops at the first one
        // that has no glyph.
        for (auto p = text.getCharPointer(); ! p.isEmpty();)
            if (! FallbackTypeface::hasGlyph (*typeface, p.getAndAdvance()))
                return false;

        return true;
    }

    juce::Image drawText (const juce::String& text, const juce::Font& font)
    {
        // A cleared 160×30 ARGB image. White text at the left edge, without ellipsis, so every
        // character is drawn.
        juce::Image image (juce::Image::ARGB, 160, 30, true);
        juce::Graphics g (image);
        g.setColour (juce::Colours::white);
        g.setFont (font);
        g.drawText (text, image.getBounds(), juce::Justification::centredLeft, false);
        return image;
    }

    // Takes its size from a, so both images must be the same size. Every caller passes two images
    // from the same helper, which always has a fixed size.
    bool samePixels (const juce::Image& a, const juce::Image& b)
    {
        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                if (a.getPixelAt (x, y) != b.getPixelAt (x, y))
                    return false;

        return true;
    }

    // Names users give pads and presets: Chinese, Japanese, Korean, emoji, and mixes.
    const juce::String names[] {
        juce::String::fromUTF8 ("\xe5\xa3\xb0\xe9\x9f\xb3"),                           // Chinese
        juce::String::fromUTF8 ("\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf"),   // Japanese
        juce::String::fromUTF8 ("\xec\x95\x88\xeb\x85\x95"),                           // Korean
        juce::String::fromUTF8 ("\xf0\x9f\x8e\xa4 Mic"),                               // emoji and Latin
        juce::String::fromUTF8 ("Pad \xe6\xad\x8c\xf0\x9f\x94\xa5"),                   // Latin, Chinese and emoji
    };

    // Both font names must be in the system's list of typeface names.
    bool fallbackFontsInstalled()
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        return installed.contains ("Droid Sans Fallback") && installed.contains ("Symbola");
    }
} // namespace

TEST (FallbackTypeface, NamesInOtherScriptsDrawWithoutBoxes)
{
    // Stops this test when the fonts are missing, and the message names the packages to install.
    ASSERT_TRUE (fallbackFontsInstalled()) << "fonts-droid-fallback and fonts-symbola (scripts/dependencies.txt)";
    const juce::Font base (12.0f);

    for (const auto& name : names)
    {
        SCOPED_TRACE (name.toStdString());
        // Confirms each name really needs fallback, so the next check cannot pass trivially.
        EXPECT_FALSE (drawsEveryCharacter (base, name)) << "the plain font lacks these characters";
        EXPECT_TRUE (drawsEveryCharacter (FallbackTypeface::fontFor (name, base), name));
        // Falling back keeps the base font's height of 12.
        EXPECT_FLOAT_EQ (FallbackTypeface::fontFor (name, base).getHeight(), base.getHeight());
    }

    // What is drawn is the other font's glyphs, not the plain font's boxes.
    const auto chinese = names[0];
    const auto drawn = drawText (chinese, FallbackTypeface::fontFor (chinese, base));
    // Differs from the plain font's drawing, and matches pixel for pixel the same text drawn in
    // Droid Sans Fallback at 12. So the fallback resolved to that font.
    EXPECT_FALSE (samePixels (drawn, drawText (chinese, base)));
    EXPECT_TRUE (samePixels (drawn, drawText (chinese, juce::Font ("Droid Sans Fallback", "Regular", 12.0f))));
}

TEST (FallbackTypeface, TextThePlainFontDrawsKeepsIt)
{
    const juce::Font base (12.0f);

    // Each of these texts, the empty one included, must come back with the very same typeface
    // object as base.
    for (const auto& text : { juce::String ("Default"), juce::String::fromUTF8 ("Caf\xc3\xa9 \xe2\x98\x85"), juce::String() })
        EXPECT_EQ (FallbackTypeface::fontFor (text, base).getTypefacePtr(), base.getTypefacePtr()) << text;
}

TEST (FallbackTypeface, EditorWidgetsAndMenusUseIt)
{
    ASSERT_TRUE (fallbackFontsInstalled());
    ZorvikLookAndFeel lookAndFeel;
    // The mixed entry, so no single script's coverage is enough.
    const auto name = names[4];

    juce::Label label ({}, name);
    juce::TextButton button (name);
    juce::ComboBox box;
    box.addItem (name, 1);
    box.setSelectedId (1, juce::dontSendNotification);

    EXPECT_TRUE (drawsEveryCharacter (lookAndFeel.getLabelFont (label), name));
    // 24 is the button height passed to the font query.
    EXPECT_TRUE (drawsEveryCharacter (lookAndFeel.getTextButtonFont (button, 24), name));
    EXPECT_TRUE (drawsEveryCharacter (lookAndFeel.getComboBoxFont (box), name));

    // A menu row draws the name in the fallback font (and measures it so).
    const auto drawRow = [&name] (juce::LookAndFeel& lf)
    {
        juce::Image image (juce::Image::ARGB, 200, 24, true);
        juce::Graphics g (image);
        // Draws an active row that is not highlighted, not ticked and has no submenu, shortcut,
        // icon or text colour override, filling the whole image.
        lf.drawPopupMenuItem (g, image.getBounds(), false, true, false, false, false, name, {}, nullptr, nullptr);
        return image;
    };

    // The same row in the same colours with JUCE's font: boxes, so other pixels.
    juce::LookAndFeel_V4 plain;
    // Copies the text colour, so a pixel difference comes from the font and not from the colour.
    plain.setColour (juce::PopupMenu::textColourId, lookAndFeel.findColour (juce::PopupMenu::textColourId));
    EXPECT_FALSE (samePixels (drawRow (lookAndFeel), drawRow (plain)));
}

TEST (FallbackTypeface, PadsAndTheTopBarShowSuchNames)
{
    ASSERT_TRUE (fallbackFontsInstalled());
    EditorHarness harness;
    auto& view = *findComponent<MainView> (harness.editor());
    view.setStageMode (true);

    // A pad shows its file's name; the top bar the preset's.
    const auto padName = names[1] + " " + names[3];
    // The pad's text comes from the loaded file's name, which is built from padName.
    ASSERT_TRUE (harness.processor().soundboardEngine.loadPad (0, writeConstantToneWav (padName + ".wav", 48000.0, 4800, 0.25f)));
    view.topBar.presetNameButton.setButtonText (names[2] + " " + names[0]);
    // Lets queued messages run before the pad text is read and the snapshot taken.
    pumpMessages (200);

    auto& pad = view.stageView.getPad (0);
    ASSERT_EQ (pad.getTileText(), padName);
    EXPECT_TRUE (drawsEveryCharacter (FallbackTypeface::fontFor (pad.getTileText(), juce::Font (11.0f)), padName));
    // Saves the rendered editor under that name.
    writeSnapshot (harness.snapshot(), "names-in-other-scripts");
}
