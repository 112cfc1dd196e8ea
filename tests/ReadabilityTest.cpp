#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/MainView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/Themes.h"
#include "ui/SoundboardPad.h"
#include "ui/welcome/ModuleTourPage.h"
#include "ui/welcome/WelcomeScreen.h"
#include "ui/widgets/DragValueBox.h"
#include "ui/widgets/PowerButton.h"
#include "ui/widgets/RotaryKnob.h"

#include <map>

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

    //==============================================================================
    // Measured from the drawn pixels: a small text whose strokes never reach their
    // colour, or a thin shape, reads only as well as its strongest pixel.

    /** What the root shows over an area of one of its components. */
    juce::Image drawnArea (juce::Component& root, juce::Component& c, juce::Rectangle<int> area)
    {
        return root.createComponentSnapshot (root.getLocalArea (&c, area), true, 1.0f);
    }

    /** The strongest contrast a drawn pixel of the area has with the colour most of the
        area shows. */
    double drawnContrast (juce::Component& root, juce::Component& c, juce::Rectangle<int> area)
    {
        const auto image = drawnArea (root, c, area);
        const auto background = commonestColour (image);
        double strongest = 1.0;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                strongest = juce::jmax (strongest, contrast (image.getPixelAt (x, y), background));

        return strongest;
    }

    /** The strongest contrast between two drawings of the same area, over the pixels
        the mask admits. */
    double strongestDifference (const juce::Image& a, const juce::Image& b, const std::function<bool (int, int)>& mask)
    {
        double strongest = 1.0;

        for (int y = 0; y < juce::jmin (a.getHeight(), b.getHeight()); ++y)
            for (int x = 0; x < juce::jmin (a.getWidth(), b.getWidth()); ++x)
                if (mask (x, y))
                    strongest = juce::jmax (strongest, contrast (a.getPixelAt (x, y), b.getPixelAt (x, y)));

        return strongest;
    }

    /** The middle of a knob's arc, where both its track and its value arc lie fully. */
    std::function<bool (int, int)> arcMiddle (juce::Slider& knob)
    {
        const auto bounds = knob.getLocalBounds().toFloat().reduced (3.0f);
        const auto radius = juce::jmin (bounds.getWidth(), bounds.getHeight()) * 0.5f;
        const auto line = juce::jmax (0.12f * radius, 2.0f);
        const auto arcRadius = radius - line * 0.5f;
        const auto centre = bounds.getCentre();

        return [=] (int x, int y)
        {
            const auto distance = centre.getDistanceFrom ({ (float) x + 0.5f, (float) y + 0.5f });
            return std::abs (distance - arcRadius) <= line * 0.25f;
        };
    }

    /** How a knob's arcs stand apart: its value arc from its empty track and from what
        is behind the knob, and the track from what is behind it. */
    struct ArcContrasts
    {
        double arcOnTrack, arcOnBehind, trackOnBehind;
    };

    ArcContrasts arcContrasts (juce::Component& root, juce::Slider& knob)
    {
        const auto value = knob.getValue();
        const auto area = knob.getLocalBounds();
        knob.setValue (knob.getMinimum(), juce::dontSendNotification);
        const auto track = drawnArea (root, knob, area);
        knob.setValue (knob.getMaximum(), juce::dontSendNotification);
        const auto arc = drawnArea (root, knob, area);
        knob.setVisible (false);
        const auto behind = drawnArea (root, knob, area);
        knob.setVisible (true);
        knob.setValue (value, juce::dontSendNotification);

        const auto middle = arcMiddle (knob);
        return { strongestDifference (arc, track, middle), strongestDifference (arc, behind, middle),
                 strongestDifference (track, behind, middle) };
    }

    /** The rows every knob adds: its value arc against its track and against what is
        behind it (3:1), and its empty track against what is behind it. */
    void addKnobRows (std::vector<Row>& rows, const juce::String& what, const ArcContrasts& measured)
    {
        rows.push_back ({ what + " value arc on its track", measured.arcOnTrack, controlContrast });
        rows.push_back ({ what + " value arc on what is behind", measured.arcOnBehind, controlContrast });
        rows.push_back ({ what + " empty track on what is behind", measured.trackOnBehind, trackContrast });
    }

    /** The text a drop-down list shows, against its box, as drawn. */
    double dropDownTextContrast (juce::Component& root, juce::ComboBox& box)
    {
        auto* label = findComponent<juce::Label> (box);
        return label != nullptr ? drawnContrast (root, *label, textArea (*label)) : 1.0;
    }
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
        // (A pad's tile is opaque: its text is measured against the tile's colour, as drawn.)
        text ("empty pad text", drawnContrast (editor, view.stageView.getPad (0), view.stageView.getPad (0).getLocalBounds().reduced (6)));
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

/** What the other tests measure by colour, measured here from the drawn pixels in all
    ten themes: the value boxes' small captions, the switches' texts when on, the empty
    pads' text, every knob's value arc against its track and against what is behind
    it and its empty track against what is behind it, the instrument EQ's slider
    tracks on its dark view, and the welcome tour's texts, drop-down lists, knobs and
    arrow on its dark background. */
TEST (Readability, DrawnPixelsReachTheLimitsInEveryTheme)
{
    EditorHarness harness;
    harness.openEditor (true);
    auto& editor = harness.editor();
    auto& view = *findComponent<MainView> (editor);
    auto* welcome = findComponent<WelcomeScreen> (editor);
    ASSERT_NE (welcome, nullptr);

    const auto showing = [] (juce::Component& root)
    {
        return findComponents (root, [&root] (juce::Component& c)
        {
            for (auto* p = &c; p != &root; p = p->getParentComponent())
                if (p == nullptr || ! p->isVisible())
                    return false;

            return true;
        });
    };

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        pumpMessages (30);
        const auto& p = getThemePalette (theme);
        std::vector<Row> rows;
        const auto text = [&rows] (const juce::String& what, double ratio) { rows.push_back ({ what, ratio, textContrast }); };
        const auto control = [&rows] (const juce::String& what, double ratio) { rows.push_back ({ what, ratio, controlContrast }); };

        // The welcome tour, step by step.
        welcome->setVisible (true);

        for (int step = 0; step < WelcomeScreen::numSteps; ++step)
        {
            welcome->goToStep (step);
            const auto where = "tour step " + juce::String (step + 1) + " ";
            text (where + "\"" + welcome->header.getText() + "\"", drawnContrast (*welcome, welcome->header, textArea (welcome->header)));

            for (auto* c : showing (*welcome))
            {
                if (auto* page = dynamic_cast<ModuleTourPage*> (c))
                {
                    text (where + "subtitle", drawnContrast (*welcome, page->subtitleLabel, textArea (page->subtitleLabel)));

                    if (! page->getArrowArea().isEmpty())
                        control (where + "arrow", drawnContrast (*welcome, *page, page->getArrowArea()));
                }
                else if (auto* knob = dynamic_cast<RotaryKnob*> (c);
                         knob != nullptr && knob->findParentComponentOfClass<ModuleTourPage>() != nullptr
                         && ! knob->findParentComponentOfClass<ModuleTourPage>()->isStatic())   // a static page's mock is a faded picture
                {
                    text (where + "caption \"" + knob->label.getText() + "\"", drawnContrast (*welcome, knob->label, textArea (knob->label)));
                    addKnobRows (rows, where + "knob \"" + knob->label.getText() + "\"", arcContrasts (*welcome, knob->slider));
                }
                else if (auto* box = dynamic_cast<juce::ComboBox*> (c);
                         box != nullptr && box->findParentComponentOfClass<ModuleTourPage>() != nullptr
                         && ! box->findParentComponentOfClass<ModuleTourPage>()->isStatic())
                {
                    text (where + "drop-down \"" + box->getText() + "\"", dropDownTextContrast (*welcome, *box));
                }
            }
        }

        welcome->setVisible (false);

        // Every knob's value arc against its track, and the value boxes' captions.
        const auto knobsAndBoxes = [&] (const juce::String& where)
        {
            for (auto* c : showing (editor))
            {
                if (auto* knob = dynamic_cast<RotaryKnob*> (c))
                    addKnobRows (rows, where + "knob \"" + knob->label.getText() + "\"", arcContrasts (editor, knob->slider));
                else if (auto* box = dynamic_cast<DragValueBox*> (c); box != nullptr && ! box->getCaptionArea().isEmpty())
                    text (where + "value box caption", drawnContrast (editor, *box, box->getCaptionArea().getSmallestIntegerContainer()));
            }
        };

        editor.resized();
        knobsAndBoxes ("modules: ");

        for (auto* button : { &view.atmosphereContent.reverbOnButton, &view.atmosphereContent.delayOnButton,
                              &view.atmosphereContent.stereoButton })
        {
            const auto was = button->getToggleState();

            for (const bool on : { false, true })
            {
                button->setToggleState (on, juce::dontSendNotification);
                text ("Atmosphere \"" + button->getButtonText() + (on ? "\" on" : "\" off"),
                      drawnContrast (editor, *button, button->getLocalBounds().reduced (4, 3)));
            }

            button->setToggleState (was, juce::dontSendNotification);
        }

        view.topBar.stageButton.triggerClick();
        pumpMessages (60);
        knobsAndBoxes ("stage: ");

        for (int pad = 0; pad < 12; ++pad)
        {
            auto& tile = view.stageView.getPad (pad);
            text ("empty pad " + juce::String (pad + 1), drawnContrast (editor, tile, tile.getLocalBounds().reduced (6)));
        }

        // The instrument EQ's tracks at 0 dB, where no value fills them: the upper part,
        // away from the thumb, against the view behind them.
        view.openInstrumentEq();
        pumpMessages (60);
        auto& eq = view.instrumentEqView;

        for (auto* c : showing (eq))
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (c); slider != nullptr && slider->isVertical())
            {
                const auto value = slider->getValue();
                slider->setValue (0.0, juce::dontSendNotification);
                const auto column = juce::Rectangle<int> (slider->getWidth() / 2 - 2, 4, 4, slider->getHeight() / 3);
                const auto drawn = drawnArea (editor, *slider, column);
                slider->setVisible (false);
                const auto behind = drawnArea (editor, *slider, column);
                slider->setVisible (true);
                slider->setValue (value, juce::dontSendNotification);
                control ("EQ slider track at " + juce::String (slider->getX()),
                         strongestDifference (drawn, behind, [] (int, int) { return true; }));
            }
        }

        view.topBar.stageButton.triggerClick();
        pumpMessages (30);
        view.topBar.stageButton.triggerClick();
        pumpMessages (30);

        std::map<double, double> lowest { { textContrast, 21.0 }, { controlContrast, 21.0 }, { trackContrast, 21.0 } };

        for (const auto& row : rows)
        {
            EXPECT_GE (row.ratio, row.needed) << row.what << " in theme " << theme << " (" << p.name << ")";
            lowest[row.needed] = juce::jmin (lowest[row.needed], row.ratio);
        }

        std::cout << "theme " << theme << " " << p.name << ": " << rows.size() << " drawn measurements, lowest text "
                  << std::fixed << std::setprecision (2) << lowest[textContrast] << ":1, lowest control "
                  << lowest[controlContrast] << ":1, lowest empty track " << lowest[trackContrast] << ":1\n";
    }
}

/** A name dialog comes up with its name selected, so typing replaces it: the selected
    name reads on its highlight, as drawn, in every theme. */
TEST (Readability, TheSelectedNameInANameDialogReadsInEveryTheme)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& presets = findComponent<MainView> (harness.editor())->masterPresets;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        presets.startSave();
        auto* dialog = presets.getSaveDialog();
        ASSERT_NE (dialog, nullptr);
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        ASSERT_TRUE (runMessageLoopUntil ([field] { return field->hasKeyboardFocus (false); }));
        pumpMessages (50);

        const auto selected = field->getHighlightedRegion();
        ASSERT_FALSE (selected.isEmpty());
        const auto area = field->getTextBounds (selected).getBounds();
        const auto ratio = drawnContrast (*field, *field, area);
        writeSnapshot (snapshot (*dialog), "name-dialog-theme-" + juce::String (theme));
        EXPECT_GE (ratio, textContrast) << "theme " << theme << " (" << getThemePalette (theme).name << ")";
        std::cout << "theme " << theme << " " << getThemePalette (theme).name << ": selected name " << std::fixed
                  << std::setprecision (2) << ratio << ":1\n";

        dialog->exitModalState (0);
        ASSERT_TRUE (runMessageLoopUntil ([&presets] { return presets.getSaveDialog() == nullptr; }));
    }
}

/** Two shapes that once all but vanished, measured as drawn in all ten themes: the
    Air+ switch's outline against what is behind the switch (3:1), and the tour's text
    over the faded mock of the stage and of the instrument EQ against the mock behind
    it (4.5:1). */
TEST (Readability, TheAirSwitchOutlineAndTheTourTextOverItsMockStandOutInEveryTheme)
{
    EditorHarness harness;
    harness.openEditor (true);
    auto& editor = harness.editor();
    auto& view = *findComponent<MainView> (editor);
    auto& welcome = view.welcomeScreen;
    auto& airSwitch = view.characterContent.airSwitch;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        const auto& p = getThemePalette (theme);
        std::vector<Row> rows;

        // The outline's top edge, clear of the switch's knob.
        welcome.setVisible (false);

        for (const bool on : { false, true })
        {
            airSwitch.setToggleState (on, juce::dontSendNotification);
            const auto edge = juce::Rectangle<int> (airSwitch.getWidth() / 3, 0, airSwitch.getWidth() / 3, 3);
            const auto drawn = drawnArea (editor, airSwitch, edge);
            airSwitch.setVisible (false);
            const auto behind = drawnArea (editor, airSwitch, edge);
            airSwitch.setVisible (true);
            rows.push_back ({ juce::String ("Air+ switch outline, ") + (on ? "on" : "off"),
                              strongestDifference (drawn, behind, [] (int, int) { return true; }), controlContrast });
        }

        welcome.setVisible (true);

        for (int step = 0; step < WelcomeScreen::numSteps; ++step)
        {
            welcome.goToStep (step);

            for (auto& page : welcome.tourPages)
                if (page->isVisible() && page->isStatic())
                    rows.push_back ({ "tour text over the mock of \"" + page->titleLabel.getText() + "\"",
                                      contrastBehind (welcome, page->textLabel, page->textLabel.findColour (juce::Label::textColourId)),
                                      textContrast });
        }

        welcome.setVisible (false);
        ASSERT_EQ (rows.size(), 4u) << "both switch states and both faded mocks were measured";

        for (const auto& row : rows)
        {
            EXPECT_GE (row.ratio, row.needed) << row.what << " in theme " << theme << " (" << p.name << ")";
            std::cout << "theme " << theme << " " << p.name << ": " << row.what << " " << std::fixed << std::setprecision (2)
                      << row.ratio << ":1\n";
        }
    }
}
