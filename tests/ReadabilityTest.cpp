#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/MainView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/Themes.h"
#include "ui/widgets/PowerButton.h"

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
        control ("Air+ switch knob", contrast (p.accent, p.panelInset));
        control ("power button, on", contrastBehind (editor, frame.bypassButton, PowerButton::currentOnColour()));

        // Stage view.
        view.topBar.stageButton.triggerClick();
        pumpMessages (60);
        // (A pad's tile is opaque: its text is measured against the tile's colour.)
        text ("empty pad text", contrast (getReadableDimTextColour (p.panelInset), p.panelInset));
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
        }
    }

    std::cout << table.str();
}

/** The same rule for everything the three views show: each label, enabled text
    button, enabled slider and power button, found by walking the editor. */
TEST (Readability, EverythingShownStandsOutInEveryTheme)
{
    EditorHarness harness;
    auto& editor = harness.editor();
    auto& view = *findComponent<MainView> (editor);

    const auto shown = [&editor] (juce::Component& c)
    {
        for (auto* p = &c; p != &editor; p = p->getParentComponent())
            if (p == nullptr || ! p->isVisible())
                return false;

        return true;
    };

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        const auto& p = getThemePalette (theme);
        Row worstText { "-", 21.0, 4.5 }, worstControl { "-", 21.0, 3.0 };

        const auto check = [&] (const juce::String& viewName)
        {
            for (auto* c : findComponents (editor, shown))
            {
                std::optional<Row> row;

                if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getText().isNotEmpty())
                {
                    row = Row { "label \"" + label->getText() + "\"", labelContrast (editor, *label), textContrast };
                }
                else if (auto* button = dynamic_cast<juce::TextButton*> (c); button != nullptr && button->isEnabled()
                                                                             && button->getButtonText().isNotEmpty())
                {
                    // Both states of a switch, whichever it shows now.
                    const auto off = contrast (button->findColour (juce::TextButton::textColourOffId),
                                               button->findColour (juce::TextButton::buttonColourId));
                    const auto on = contrast (button->findColour (juce::TextButton::textColourOnId),
                                              button->findColour (juce::TextButton::buttonOnColourId));
                    const bool toggles = button->getClickingTogglesState() || button->getToggleState();
                    row = Row { "button \"" + button->getButtonText() + "\"" + (toggles && on < off ? " on" : ""),
                                toggles ? juce::jmin (on, off) : off, textContrast };
                }
                else if (auto* slider = dynamic_cast<juce::Slider*> (c); slider != nullptr && slider->isEnabled())
                {
                    const auto area = slider->isRotary() ? arcArea (*slider) : slider->getLocalBounds();
                    row = Row { "slider " + juce::String (slider->getX()) + "," + juce::String (slider->getY()) + " in "
                                    + slider->getParentComponent()->getName(),
                                contrastBehind (editor, *slider, fillColourOf (*slider, p), area), controlContrast };
                }
                else if (auto* power = dynamic_cast<PowerButton*> (c))
                {
                    const auto ring = power->getToggleState() ? PowerButton::currentOnColour() : PowerButton::currentOffRingColour();
                    row = Row { "power button", contrastBehind (editor, *power, ring), controlContrast };
                }

                if (! row)
                    continue;

                row->what = viewName + " " + row->what;
                EXPECT_GE (row->ratio, row->needed) << row->what << " in theme " << theme << " (" << p.name << ")";
                auto& worst = row->needed == textContrast ? worstText : worstControl;

                if (row->ratio < worst.ratio)
                    worst = *row;
            }
        };

        editor.resized();
        check ("modules:");
        view.topBar.stageButton.triggerClick();
        pumpMessages (60);
        check ("stage:");
        view.openInstrumentEq();
        pumpMessages (60);
        check ("EQ:");
        view.topBar.stageButton.triggerClick();
        pumpMessages (30);
        view.topBar.stageButton.triggerClick();
        pumpMessages (30);

        std::cout << "theme " << theme << " " << p.name << ": lowest text " << std::fixed << std::setprecision (1)
                  << worstText.ratio << ":1 (" << worstText.what << "), lowest control " << worstControl.ratio
                  << ":1 (" << worstControl.what << ")\n";
    }
}

/** The popups that open over the editor (a control's right-click popup, a pad's
    options) read the same way on their panel-coloured body. */
TEST (Readability, PopupsStandOutInEveryTheme)
{
    EditorHarness harness;
    auto& soundboard = harness.processor().soundboardEngine;
    ASSERT_TRUE (soundboard.loadPad (3, writeConstantToneWav ("readability tone.wav", 48000.0, 4800, 0.25f)));

    harness.showOnDesktop();
    auto& view = *findComponent<MainView> (harness.editor());

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        const auto& p = getThemePalette (theme);

        const auto check = [&p, theme] (juce::Component& root, const juce::String& popup)
        {
            ASSERT_NE (findComponent<juce::Button> (root), nullptr) << popup << " is open";

            for (auto* c : findComponents (root, [] (juce::Component& c) { return c.isShowing(); }))
            {
                if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getText().isNotEmpty())
                    EXPECT_GE (contrast (label->findColour (juce::Label::textColourId), p.panel), textContrast)
                        << popup << " label \"" << label->getText() << "\" in theme " << theme;

                if (auto* button = dynamic_cast<juce::TextButton*> (c); button != nullptr && button->isEnabled())
                {
                    const bool on = button->getToggleState();
                    EXPECT_GE (contrast (button->findColour (on ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId),
                                         button->findColour (on ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId)),
                               textContrast)
                        << popup << " button \"" << button->getButtonText() << "\" in theme " << theme;
                }
            }
        };

        const auto close = [] (juce::CallOutBox* box)
        {
            if (box != nullptr)
            {
                box->exitModalState (0);
                box->setVisible (false);
            }

            pumpMessages (50);
        };

        Input::rightClick (view.bottomBar.muteButton);
        pumpMessages (50);
        auto* popup = findDesktopWindow<juce::CallOutBox>();
        ASSERT_NE (popup, nullptr);
        check (*popup, "right-click popup");
        close (popup);

        view.setStageMode (true);
        pumpMessages (50);
        Input::rightClick (view.stageView.getPad (3));
        pumpMessages (50);
        auto* options = view.stageView.getOpenPadOptionsBox();
        ASSERT_NE (options, nullptr);
        check (*options, "pad options");
        close (options);
        view.setStageMode (false);
        pumpMessages (30);
    }
}

/** The settings window's two pages, with an update shown, in every theme. */
TEST (Readability, SettingsPagesStandOutInEveryTheme)
{
    EditorHarness harness;
    harness.processor().updateChecker.checkComplete = true;
    harness.processor().updateChecker.updateAvailable = true;
    auto& bar = findComponent<MainView> (harness.editor())->topBar;
    bar.settingsButton.triggerClick();
    pumpMessages (50);
    juce::Component::SafePointer<SettingsWindow> window (bar.settingsWindow);
    ASSERT_NE (window, nullptr);
    auto& content = window->getContent();

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        content.aboutPage.refreshUpdateStatus();

        for (int tab = 0; tab < content.pages.size(); ++tab)
        {
            content.selectTab (tab);

            for (auto* c : findComponents (*content.pages[tab], [] (juce::Component& c) { return c.isVisible(); }))
            {
                if (auto* label = dynamic_cast<juce::Label*> (c); label != nullptr && label->getText().isNotEmpty() && label->isEnabled())
                    EXPECT_GE (labelContrast (content, *label), textContrast)
                        << "label \"" << label->getText() << "\" on tab " << tab << " in theme " << theme;

                if (auto* button = dynamic_cast<juce::TextButton*> (c); button != nullptr && button->isEnabled())
                    EXPECT_GE (contrast (button->findColour (button->getToggleState() ? juce::TextButton::textColourOnId : juce::TextButton::textColourOffId),
                                         button->findColour (button->getToggleState() ? juce::TextButton::buttonOnColourId : juce::TextButton::buttonColourId)),
                               textContrast)
                        << "button \"" << button->getButtonText() << "\" on tab " << tab << " in theme " << theme;
            }
        }
    }

    delete window.getComponent();
}
