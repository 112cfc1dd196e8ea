/*
 * Builds one panel holding each widget type in on, off, disabled and accented states, plus a strip
 * with the logo as the bottom bar draws it. For every theme, it checks that the palette's text
 * colours stand out from the fills they are drawn on, and writes a snapshot of the editor with
 * both added. Gallery sets all values at construction without notifications, so the snapshots
 * differ only by theme. Each theme iteration builds fresh components, adds them to the harness's
 * editor, snapshots it and removes them before they go out of scope.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "BinaryData.h"
#include "ui/Themes.h"
#include "ui/widgets/AirCharacterSwitch.h"
#include "ui/widgets/ControlSlider.h"
#include "ui/widgets/DragValueBox.h"
#include "ui/widgets/LevelMeter.h"
#include "ui/widgets/PowerButton.h"
#include "ui/widgets/RotaryKnob.h"

using namespace testsupport;

namespace
{
    /** A panel holding one of each widget, laid out as a module page would be, so the
        snapshots show every widget over every theme's background and picture. */
    struct Gallery : juce::Component
    {
        Gallery()
        {
            // Four knobs captioned "Gate", "Drive", "Mix" and one with no caption, valued 0.15,
            // 0.40, 0.65 and 0.90; even indices pass true as the second argument.
            for (int i = 0; i < 4; ++i)
            {
                auto* knob = knobs.add (new RotaryKnob (juce::StringArray { "Gate", "Drive", "Mix", "" }[i], i % 2 == 0));
                knob->slider.setValue (0.15 + 0.25 * i, juce::dontSendNotification);
                addAndMakeVisible (knob);
            }

            // The last knob carries its own accent and the third is disabled, so both states
            // appear in every snapshot.
            knobs[3]->setAccentColour (juce::Colour (0xFFEE1489));
            knobs[2]->setEnabled (false);

            horizontal.setSliderStyle (juce::Slider::LinearHorizontal);
            horizontal.setRange (-12.0, 12.0);
            horizontal.setValue (-6.0);
            vertical.setSliderStyle (juce::Slider::LinearVertical);
            vertical.setRange (0.0, 1.0);
            vertical.setValue (0.7);
            // A two-value slider selecting 3000 to 15000 within 20 to 20000.
            range.setSliderStyle (juce::Slider::TwoValueHorizontal);
            range.setRange (20.0, 20000.0);
            range.setMinAndMaxValues (3000.0, 15000.0);

            // Without text boxes the sliders fill their bounds.
            for (auto* s : { &horizontal, &vertical, &range })
            {
                s->setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
                addAndMakeVisible (s);
            }

            // The on button toggles when clicked and starts on; offButton keeps its default off
            // state.
            onButton.setClickingTogglesState (true);
            onButton.setToggleState (true, juce::dontSendNotification);
            offPower.setToggleState (false, juce::dontSendNotification);
            airOn.setToggleState (true, juce::dontSendNotification);
            // The items get IDs 1 and 2, so ID 1 selects "Smooth Leveler".
            combo.addItemList ({ "Smooth Leveler", "Punchy Vocal" }, 1);
            combo.setSelectedId (1, juce::dontSendNotification);
            meter.setLevel (0.6f);
            tempo.setLabel ("Tempo");
            tempo.setSuffix (" BPM");
            tempo.setRange (40.0, 240.0, 1.0);
            tempo.setValue (120.0, false);
            decay.setChoices ({ "Short", "Medium", "Long" });
            // Index 1 picks "Medium" from the three choices.
            decay.setSelectedIndex (1, false);

            for (juce::Component* c : std::initializer_list<juce::Component*> { &offButton, &onButton, &power, &offPower, &airOff, &airOn,
                                                                                   &combo, &meter, &tempo, &decay, &title })
                addAndMakeVisible (c);

            title.setText ("CONTROL", juce::dontSendNotification);
            title.setFont (juce::Font (15.0f, juce::Font::bold));
            // The colour is read once, from the theme current at construction; the test builds a
            // new Gallery for each theme, so each snapshot gets the title colour of its own theme.
            title.setColour (juce::Label::textColourId, getCurrentThemePalette().text);
        }

        void paint (juce::Graphics& g) override
        {
            const auto& p = getCurrentThemePalette();
            // The panel is a translucent black (alpha 140 of 255) only when the theme both asks
            // for dark panels and has a background picture; otherwise it is the theme's panel
            // colour at alpha 230.
            const bool dark = p.darkPanelsOverImage && themeHasBackgroundImage (getCurrentThemeIndex());
            // Insetting by half a pixel keeps the 1 px outline inside the bounds.
            const auto area = getLocalBounds().toFloat().reduced (0.5f);
            g.setColour (dark ? juce::Colours::black.withAlpha ((juce::uint8) 140) : p.panel.withAlpha ((juce::uint8) 230));
            g.fillRoundedRectangle (area, 8.0f);
            g.setColour (p.outline);
            g.drawRoundedRectangle (area, 8.0f, 1.0f);
        }

        void resized() override
        {
            title.setBounds (16, 10, 200, 22);
            // The two power buttons are placed from the right edge: at the test's width of 400,
            // power sits at x 360 and offPower at x 330.
            power.setBounds (getWidth() - 40, 10, 24, 24);
            offPower.setBounds (getWidth() - 70, 10, 24, 24);

            // Knobs 64 by 80 step across at x 16, 96, 176 and 256.
            for (int i = 0; i < knobs.size(); ++i)
                knobs[i]->setBounds (16 + i * 80, 48, 64, 80);

            horizontal.setBounds (16, 140, 300, 24);
            range.setBounds (16, 170, 300, 24);
            vertical.setBounds (340, 48, 24, 140);
            offButton.setBounds (16, 206, 90, 26);
            onButton.setBounds (116, 206, 90, 26);
            combo.setBounds (216, 206, 150, 26);
            airOff.setBounds (16, 244, 44, 20);
            airOn.setBounds (70, 244, 44, 20);
            meter.setBounds (130, 250, 80, 10);
            tempo.setBounds (220, 242, 90, 24);
            decay.setBounds (316, 242, 60, 24);
        }

        juce::OwnedArray<RotaryKnob> knobs;
        ControlSlider horizontal, vertical, range;
        juce::TextButton offButton { "Listen" }, onButton { "Studio" };
        PowerButton power, offPower;
        AirCharacterSwitch airOff, airOn;
        juce::ComboBox combo;
        LevelMeter meter;
        DragValueBox tempo { false }, decay { true };
        juce::Label title;
    };

    /** The logo as the bottom bar shows it: the accent-coloured rim under the silver letters. */
    struct LogoStrip : juce::Component
    {
        void paint (juce::Graphics& g) override
        {
            const auto silver = juce::ImageCache::getFromMemory (BinaryData::logo_zorvik_silver_png, BinaryData::logo_zorvik_silver_pngSize);
            const auto mask = juce::ImageCache::getFromMemory (BinaryData::logo_zorvik_accent_mask_png, BinaryData::logo_zorvik_accent_mask_pngSize);
            const auto area = getLocalBounds().toFloat();
            // Fits the mask inside the area while keeping its aspect ratio, and never enlarges it
            // beyond its own size.
            const float scale = juce::jmin (1.0f, area.getWidth() / (float) mask.getWidth(), area.getHeight() / (float) mask.getHeight());
            const auto drawn = juce::Rectangle<float> ((float) mask.getWidth() * scale, (float) mask.getHeight() * scale).withCentre (area.getCentre());

            g.setColour (getCurrentThemePalette().accent);
            // The last argument fills the mask's alpha with the current colour, so the rim takes
            // the theme's accent; the silver letters are then drawn over it in the same rectangle.
            g.drawImage (mask, drawn, juce::RectanglePlacement::stretchToFit, true);
            g.drawImage (silver, drawn, juce::RectanglePlacement::stretchToFit);
        }
    };
} // namespace

TEST (WidgetGallery, EveryWidgetInEveryThemeWithReadableText)
{
    EditorHarness harness;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        // Reads the palette by index directly rather than through the current theme.
        const auto& p = getThemePalette (theme);

        // Text over the fill it is drawn on must stand out (a quarter of the range
        // of brightness at least).
        const struct { juce::Colour text, fill; const char* what; } pairs[] {
            { p.textSecondary, p.panel, "label on panel" },
            { p.textOnAccent, p.toggleOn, "text of a button that is on" },
            { p.comboText, p.panel, "combo-box text" },
            { p.text, p.panel, "popup text" },
        };

        for (const auto& pair : pairs)
            EXPECT_GT (std::abs (pair.text.getPerceivedBrightness() - pair.fill.getPerceivedBrightness()), 0.25f)
                << pair.what << " in theme " << theme;

        Gallery gallery;
        LogoStrip logo;
        harness.editor().addAndMakeVisible (gallery);
        harness.editor().addAndMakeVisible (logo);
        // The logo strip's bounds give it 916 by 56 pixels.
        gallery.setBounds (24, 60, 400, 280);
        logo.setBounds (112, 484, 916, 56);
        // One snapshot per theme, named by the theme index.
        writeSnapshot (harness.snapshot(), "gallery-theme-" + juce::String (theme));
        harness.editor().removeChildComponent (&gallery);
        harness.editor().removeChildComponent (&logo);
    }
}
