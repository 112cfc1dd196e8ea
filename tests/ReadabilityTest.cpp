#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "ui/MainView.h"
#include "ui/Themes.h"

#include <cmath>
#include <iomanip>
#include <sstream>

using namespace testsupport;

namespace
{
    double contrast (juce::Colour a, juce::Colour b)     { return contrastRatio (a, b); }

    /** The area a label's text covers, in the label's coordinates. */
    juce::Rectangle<int> textArea (juce::Label& label)
    {
        const auto font = label.getLookAndFeel().getLabelFont (label);
        const auto inner = label.getBorderSize().subtractedFrom (label.getLocalBounds());
        const auto width = juce::jmin (inner.getWidth(), (int) std::ceil (font.getStringWidthFloat (label.getText())));
        const auto height = juce::jmin (inner.getHeight(), (int) std::ceil (font.getHeight()));
        return juce::Rectangle<int> (width, height).withCentre (inner.getCentre())
                   .withX (label.getJustificationType().testFlags (juce::Justification::left) ? inner.getX()
                                                                                              : inner.getCentreX() - width / 2);
    }

    /** The lowest contrast of a colour against what the editor shows behind a
        component (the component hidden) over an area of it: the worst pixel of the
        panel, picture or fill that the colour is drawn on. */
    double contrastBehind (juce::Component& editor, juce::Component& component, juce::Colour colour,
                           std::optional<juce::Rectangle<int>> area = {})
    {
        const auto region = editor.getLocalArea (&component, area.value_or (component.getLocalBounds()));
        component.setVisible (false);
        const auto image = editor.createComponentSnapshot (region, true, 1.0f);
        component.setVisible (true);

        double lowest = 21.0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                lowest = juce::jmin (lowest, contrast (colour, image.getPixelAt (x, y)));

        return lowest;
    }

    double labelContrast (juce::Component& editor, juce::Label& label)
    {
        return contrastBehind (editor, label, label.findColour (juce::Label::textColourId), textArea (label));
    }

    /** The colour a knob draws its value in: its own, else the theme's accent. */
    juce::Colour fillColourOf (juce::Slider& slider, const ThemePalette& p)
    {
        return slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                 ? slider.findColour (juce::Slider::rotarySliderFillColourId) : p.accent;
    }

    /** The square a knob draws its arcs in. */
    juce::Rectangle<int> arcArea (juce::Slider& knob)
    {
        const auto side = juce::jmax (0, juce::jmin (knob.getWidth(), knob.getHeight()) - 6);
        return juce::Rectangle<int> (side, side).withCentre (knob.getLocalBounds().getCentre());
    }

    struct Row
    {
        juce::String what;
        double ratio;
        double needed;
    };
} // namespace

/** Every text stands out from what is behind it by 4.5:1 and every control by 3:1, in
    all ten themes; texts and controls over a picture are measured against the
    picture's pixels. The table is printed for the record. */
TEST (Readability, TextsAndControlsStandOutInEveryTheme)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& view = *findComponent<MainView> (editor);
    std::ostringstream table;
    int failures = 0;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        const auto& p = getThemePalette (theme);
        std::vector<Row> rows;
        const auto text = [&rows] (const juce::String& what, double ratio) { rows.push_back ({ what, ratio, 4.5 }); };
        const auto control = [&rows] (const juce::String& what, double ratio) { rows.push_back ({ what, ratio, 3.0 }); };

        // Main view.
        editor.resized();
        auto& frame = view.controlFrame;
        auto& bottom = view.bottomBar;
        text ("bottom caption Input", labelContrast (editor, bottom.inputKnob.label));
        text ("bottom caption Output", labelContrast (editor, bottom.outputKnob.label));
        view.topBar.showHoverInfo ("Choose a visual skin");
        text ("hover help", labelContrast (editor, view.topBar.hoverLabel));
        view.topBar.hideHoverInfo();
        text ("frame title", labelContrast (editor, frame.titleLabel));
        text ("frame subtitle", labelContrast (editor, frame.subtitleLabel));
        text ("knob caption", labelContrast (editor, frame.gainKnob.label));
        text ("button text", contrast (p.textSecondary, p.panel));
        text ("button text, on", contrast (p.textOnAccent, p.toggleOn));
        text ("menu text", contrast (p.text, p.panel));
        control ("knob value arc", contrastBehind (editor, frame.gainKnob.slider, p.accent, arcArea (frame.gainKnob.slider)));
        control ("bottom knob value arc", contrastBehind (editor, bottom.inputKnob.slider, fillColourOf (bottom.inputKnob.slider, p),
                                                          arcArea (bottom.inputKnob.slider)));
        control ("power button, on", contrastBehind (editor, frame.bypassButton, PowerButton::currentOnColour()));

        // Stage view.
        view.topBar.stageButton.triggerClick();
        pumpMessages (60);
        // (A pad's tile is opaque: its text is measured against the tile's colour.)
        text ("empty pad text", contrast (firstReadableColour (p.panelInset, { p.textDim, p.textSecondary }, textContrast), p.panelInset));
        text ("loaded pad text", contrast (p.text, p.panel));
        text ("playing pad text", contrast (firstReadableColour (p.accent, { p.textOnAccent, p.panel }, textContrast), p.accent));

        // Instrument-EQ view: band sliders and captions on its fixed dark background.
        view.openInstrumentEq();
        pumpMessages (60);
        auto& eq = view.instrumentEqView;

        text ("EQ caption", labelContrast (editor, eq.outputVolumeLabel));
        control ("EQ slider thumb", contrastBehind (editor, eq.outputVolumeSlider, fillColourOf (eq.outputVolumeSlider, p)));

        view.topBar.stageButton.triggerClick();   // back to the stage
        pumpMessages (30);
        view.topBar.stageButton.triggerClick();   // back to the modules
        pumpMessages (30);

        table << "theme " << theme << " " << p.name << "\n";

        for (const auto& row : rows)
        {
            table << "  " << std::left << std::setw (24) << row.what << std::fixed << std::setprecision (1)
                  << row.ratio << ":1" << (row.ratio < row.needed ? "  (below " : "") ;

            if (row.ratio < row.needed)
                table << row.needed << ":1)";

            table << "\n";
            EXPECT_GE (row.ratio, row.needed) << row.what << " in theme " << theme << " (" << p.name << ")";
            failures += row.ratio < row.needed ? 1 : 0;
        }
    }

    std::cout << table.str();
    writeSnapshot (harness.snapshot(), "readability-last-theme");
    (void) failures;
}
