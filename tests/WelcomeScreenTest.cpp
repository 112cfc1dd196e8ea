/*
 * Tests the welcome overlay both inside an editor harness and as standalone instances. They cover
 * when it appears (a cleared settings folder, then the saved startup mode), how goToStep switches
 * between tour pages and the theme step, how theme buttons set the current theme, and how mock
 * controls on tour pages report clicks through infoLabel. Several tests send real mouse events on
 * the desktop and pump the message loop after each one, so queued messages are handled before the
 * checks. Tests that write settings clear the settings folder at start and end, so neither the
 * first-run state nor a saved startup mode leaks into another test.
 */
#include "support/EditorHarness.h"
#include "support/TestSupport.h"

#include "engine/PluginProcessor.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"
#include "ui/MainView.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/welcome/WelcomeScreen.h"
#include "ui/widgets/RotaryKnob.h"

#include <gtest/gtest.h>

// The welcome overlay a new user meets: shown on the first run and when the startup
// mode asks for it, gone for good once finished, and its tour pages name what the
// performer clicks.

using testsupport::EditorHarness;
using testsupport::pumpMessages;

namespace
{
    // Searches the harness's current editor on each call rather than keeping a pointer, so each
    // reopened editor is checked against the overlay it holds; callers assert on null because the
    // search may find none.
    WelcomeScreen* welcomeOf (EditorHarness& harness)
    {
        return testsupport::findComponent<WelcomeScreen> (harness.editor());
    }

    // Returns the shown text of a label or button, and an empty string for any other component; a
    // null pointer also gives an empty string, since dynamic_cast of null yields null. Used both
    // to compare mock control texts and to name controls in failure traces.
    juce::String textOf (juce::Component* component)
    {
        if (auto* label = dynamic_cast<juce::Label*> (component))
            return label->getText();

        if (auto* button = dynamic_cast<juce::Button*> (component))
            return button->getButtonText();

        return {};
    }
} // namespace

TEST (WelcomeScreen, ShowsOnFirstRunAndWhenTheStartupModeAsks)
{
    // With an empty settings folder the first editor counts as a first run.
    testsupport::clearSettingsFolder();
    EditorHarness harness;

    harness.openEditor (true);
    ASSERT_NE (welcomeOf (harness), nullptr);
    EXPECT_TRUE (welcomeOf (harness)->isVisible()) << "first run";

    // Skipping hides the overlay, and the next opening checks that this was remembered.
    welcomeOf (harness)->skipButton.triggerClick();
    pumpMessages();
    EXPECT_FALSE (welcomeOf (harness)->isVisible());

    harness.openEditor (true);
    EXPECT_FALSE (welcomeOf (harness)->isVisible()) << "seen once is enough";

    // The saved mode is read by the next editor, so the overlay returns even though it was already
    // finished once.
    ZorvikAudioProcessor::saveStartupMode (1);
    harness.openEditor (true);
    EXPECT_TRUE (welcomeOf (harness)->isVisible()) << "asked for at every start";

    // Starting at step 0, numSteps - 1 clicks reach the last step and the final click goes past
    // it; each click gets a few message rounds to be handled.
    for (int step = 0; step < WelcomeScreen::numSteps; ++step)
    {
        welcomeOf (harness)->nextButton.triggerClick();
        pumpMessages (5);
    }

    EXPECT_FALSE (welcomeOf (harness)->isVisible()) << "Next on the last step ends the tour";
    // Cleared again so the saved startup mode doesn't make the overlay appear in later tests.
    testsupport::clearSettingsFolder();
}

TEST (WelcomeScreen, StepsShowTheirPartsAndCount)
{
    ZorvikAudioProcessor processor;
    WelcomeScreen screen (processor);
    screen.setSize (1200, 540);

    // The header counts from 1 while goToStep counts from 0, so step index 9 reads "Step 10 of
    // 10".
    EXPECT_EQ (screen.header.getText(), "Step 1 of 10");
    EXPECT_FALSE (screen.backButton.isVisible());
    EXPECT_TRUE (screen.body.isVisible());

    // Steps 1 to 8 each show exactly one tour page, the one at index step - 1; for example step 3
    // shows only tourPages[2].
    for (int step = 1; step <= 8; ++step)
    {
        screen.goToStep (step);

        for (size_t page = 0; page < screen.tourPages.size(); ++page)
            EXPECT_EQ (screen.tourPages[page]->isVisible(), (int) page + 1 == step) << step;

        EXPECT_FALSE (screen.title.isVisible());
    }

    screen.goToStep (9);
    EXPECT_EQ (screen.header.getText(), "Step 10 of 10");
    EXPECT_EQ (screen.title.getText(), "Choose a Theme");
    EXPECT_TRUE (screen.backButton.isVisible());
    EXPECT_TRUE (screen.themeButtons[0]->isVisible());

    // Index 10 is one past the last of ten steps.
    screen.goToStep (10);
    EXPECT_EQ (screen.getCurrentStep(), 9) << "without an owner's callback the tour stays";

    // A content area 100 px high on the theme step: 44 px of body, buttons 22 px high.
    screen.setSize (800, 236);
    // Button 5 sits 30 px below button 0: a 22 px button plus 8 px between rows.
    EXPECT_EQ (screen.themeButtons[0]->getHeight(), 22);
    EXPECT_EQ (screen.themeButtons[5]->getY() - screen.themeButtons[0]->getY(), 30);
}

TEST (WelcomeScreen, ThemeButtonsChooseTheTheme)
{
    // Starting from theme 0 makes choosing theme 7 an observable change.
    testsupport::ScopedTheme theme (0);
    ZorvikAudioProcessor processor;
    WelcomeScreen screen (processor);
    screen.goToStep (9);

    // One click must both set the global theme and switch the buttons like a radio group: 7 on, 0
    // off.
    screen.themeButtons[7]->triggerClick();
    pumpMessages();
    EXPECT_EQ (getCurrentThemeIndex(), 7);
    EXPECT_TRUE (screen.themeButtons[7]->getToggleState());
    EXPECT_FALSE (screen.themeButtons[0]->getToggleState());
}

TEST (ModuleTourPage, MockControlsShowTheirTextsAndNameWhatIsClicked)
{
    // Eight pages, matching steps 1 to 8 of the welcome screen; below, index 0 is the control
    // page, 2 atmosphere, 3 texture and 5 stage.
    auto pages = ModuleTourPage::makeTourPages();
    ASSERT_EQ (pages.size(), 8u);

    auto& control = *pages[0];
    auto& atmosphere = *pages[2];
    auto& texture = *pages[3];
    auto& stage = *pages[5];

    const struct { ModuleTourPage* page; const char* control; const char* text; } texts[] = {
        { &atmosphere, "Decay", "1.2s" }, { &atmosphere, "Rate", "1/16" },
        { &control, "Color", "100%" },    { &control, "Frequency", "100%" },
        { &stage, "Pad", "Pad" },          { &stage, "Effect", "Effect" },
    };

    // findControl looks a control up by its caption; a control that is found but is neither a
    // label nor a button yields an empty text and fails here, named by its caption.
    for (const auto& t : texts)
        EXPECT_EQ (textOf (t.page->findControl (t.control)), t.text) << t.control;

    EXPECT_TRUE (stage.isStatic());
    bool clicksSelf = true, clicksChildren = true;
    stage.mockFrame.getInterceptsMouseClicks (clicksSelf, clicksChildren);
    EXPECT_FALSE (clicksSelf || clicksChildren) << "a static page takes no clicks";

    // A click on the knob's caption counts as a click on the knob.
    testsupport::claimDesktop();
    texture.setBounds (0, 0, 800, 420);
    // The page has to be on the desktop and visible for a simulated mouse click to be delivered;
    // the message rounds let the window appear first.
    texture.addToDesktop (juce::ComponentPeer::windowIsTemporary);
    texture.setVisible (true);
    pumpMessages (100);

    auto* knob = dynamic_cast<RotaryKnob*> (texture.findControl ("Amount"));
    ASSERT_NE (knob, nullptr);
    // The click goes to the knob's caption label, not its slider, and infoLabel must still show
    // the knob's name and description.
    testsupport::Input::click (knob->label);
    pumpMessages (50);
    EXPECT_EQ (texture.infoLabel.getText(),
               "Amount - Effect intensity -- what it controls depends on the selected preset.");

    texture.removeFromDesktop();
}

// Each theme gets a fresh look-and-feel and screen, so colours read at construction come from that
// theme. Steps 0, 1, 6 and 9 cover the opening, two tour pages and the theme step, and pixel (5,
// 5) must be the fixed background in every theme.
TEST (WelcomeScreen, SnapshotsInEveryTheme)
{
    ZorvikAudioProcessor processor;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        testsupport::ScopedTheme scopedTheme (theme);
        ZorvikLookAndFeel lookAndFeel;
        WelcomeScreen screen (processor);
        screen.setLookAndFeel (&lookAndFeel);
        screen.setSize (1200, 540);

        for (int step : { 0, 1, 6, 9 })
        {
            screen.goToStep (step);
            const auto image = testsupport::snapshot (screen);
            testsupport::writeSnapshot (image, "welcome-theme" + juce::String (theme) + "-step" + juce::String (step));
            EXPECT_EQ (testsupport::pixelAt (image, 5, 5), juce::Colour (WelcomeScreen::backgroundColour));
        }

        // The texts stay readable on the screen's fixed dark background, light themes included.
        for (auto* label : { &screen.title, &screen.body, &screen.header })
            EXPECT_GT (label->findColour (juce::Label::textColourId).getPerceivedBrightness()
                           - juce::Colour (WelcomeScreen::backgroundColour).getPerceivedBrightness(), 0.3f)
                << "theme " << theme;

        // Detaches the look-and-feel before the screen and it go out of scope at the end of the
        // iteration.
        screen.setLookAndFeel (nullptr);
    }
}

TEST (WelcomeScreen, RealClicksReachTheTourTheTopBarAndTheSettings)
{
    testsupport::clearSettingsFolder();
    // Declared outside the harness's scope so it can be checked after the editor and processor are
    // gone; a SafePointer turns null when its component is deleted.
    juce::Component::SafePointer<SettingsWindow> settings;
    {
        EditorHarness harness;
        harness.openEditor (true);
        harness.showOnDesktop();

        using testsupport::Input;
        auto* screen = welcomeOf (harness);
        ASSERT_TRUE (screen != nullptr && screen->isShowing());

        // Next then Back must land on step 0 again.
        Input::click (screen->nextButton);
        pumpMessages();
        EXPECT_EQ (screen->getCurrentStep(), 1);
        Input::click (screen->backButton);
        pumpMessages();
        EXPECT_EQ (screen->getCurrentStep(), 0);
        Input::click (screen->skipButton);
        pumpMessages();
        EXPECT_EQ (welcomeOf (harness), screen) << "hidden, not deleted, by its own click";
        EXPECT_FALSE (screen->isVisible());

        // The editor keeps the keyboard focus through every click on its buttons.
        auto& bar = testsupport::findComponent<MainView> (harness.editor())->topBar;
        const auto before = bar.presetNameButton.getButtonText();
        Input::click (bar.previousPresetButton);
        pumpMessages();
        EXPECT_NE (bar.presetNameButton.getButtonText(), before) << "back from Default to the last preset";
        EXPECT_EQ (juce::Component::getCurrentlyFocusedComponent(), &harness.editor());

        Input::click (bar.settingsButton);
        pumpMessages (100);
        // The window pointer is copied into the SafePointer so its lifetime can be followed past
        // the editor's.
        settings = bar.settingsWindow;
        ASSERT_NE (settings, nullptr);
        auto& content = settings->getContent();

        // Tab 1 shows the about page; tab 0 goes back to the general page so its studio mode
        // switch can be clicked, which must set the processor's quality mode to 1.
        Input::click (*content.tabButtons[1]);
        pumpMessages();
        EXPECT_TRUE (content.aboutPage.isVisible());
        Input::click (*content.tabButtons[0]);
        pumpMessages();
        Input::click (content.generalPage.studioModeSwitch);
        pumpMessages();
        EXPECT_EQ (harness.processor().qualityMode.load(), 1);

        // The preset menu is open when the editor goes; nothing of it stays behind.
        const auto windowsBefore = juce::Desktop::getInstance().getNumComponents();
        Input::click (bar.presetNameButton);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&] { return juce::Desktop::getInstance().getNumComponents() > windowsBefore; }))
            << "the menu is open";

        harness.closeEditor();
        pumpMessages (100);
        // dismissAllActiveMenus returns true only if it found a menu to close, so false means
        // closing the editor already took the menu with it.
        EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no menu outlives the editor";
        EXPECT_NE (settings, nullptr) << "the settings window may outlive the editor";
    }

    // Leaving the scope destroys the harness, and the settings window has gone with it by now.
    EXPECT_EQ (settings, nullptr) << "but not its processor";
    testsupport::clearSettingsFolder();
}

TEST (WelcomeScreen, RightPressesOnEveryStepActOnNothing)
{
    testsupport::clearSettingsFolder();
    EditorHarness harness;
    harness.openEditor (true);
    harness.showOnDesktop();
    auto* screen = welcomeOf (harness);
    ASSERT_TRUE (screen != nullptr && screen->isShowing());

    // Everything a press could change: the step, the theme, and each control's value.
    const auto state = [screen]
    {
        juce::String s;
        s << "step " << screen->getCurrentStep() << ", theme " << getCurrentThemeIndex();

        // Only showing sliders and buttons add to the state; combo boxes are left out, and any
        // list they open is caught by the menu check below.
        for (auto* c : testsupport::findComponents (*screen, [] (juce::Component& c) { return c.isShowing(); }))
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (c))
                s << ", " << slider->getValue();
            else if (auto* button = dynamic_cast<juce::Button*> (c))
                s << ", " << (int) button->getToggleState();
        }

        return s;
    };

    int pressed = 0;

    for (int step = 0; step < WelcomeScreen::numSteps; ++step)
    {
        screen->goToStep (step);
        pumpMessages();
        // Collected anew for each step, since each step shows different controls.
        const auto controls = testsupport::findComponents (*screen, [] (juce::Component& c)
        {
            return c.isShowing() && (dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr
                                     || dynamic_cast<juce::ComboBox*> (&c) != nullptr);
        });

        for (auto* control : controls)
        {
            // Names the step, control, text and position in any failure from this iteration.
            SCOPED_TRACE ("step " + juce::String (step) + ", " + control->getName() + " "
                          + textOf (control) + " at " + control->getBoundsInParent().toString());
            const auto before = state();
            // Off the centre, where a slider's value (50 of 100) would move.
            const auto bounds = control->getLocalBounds().toFloat();
            // Local bounds start at (0, 0), so the point is a quarter of the width and height in:
            // an 80 by 40 control is pressed at (20, 10).
            testsupport::Input::rightClick (*control, bounds.getPosition() + bounds.getBottomRight() * 0.25f);
            pumpMessages();
            EXPECT_EQ (state(), before);
            EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no list opens";
            ++pressed;
        }
    }

    // More than 40 presses over all steps shows that the tour pages' controls were found and
    // pressed, not only the overlay's own buttons.
    EXPECT_GT (pressed, 40) << "the tour's mock controls were reached";
    harness.closeEditor();
    testsupport::clearSettingsFolder();
}
