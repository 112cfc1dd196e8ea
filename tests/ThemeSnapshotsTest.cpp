#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/MainView.h"
#include "ui/Themes.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/welcome/WelcomeScreen.h"

#include <algorithm>

// Every view the editor shows, drawn in all ten themes by an editor that was open when
// the theme was chosen and by one opened in it. A theme change reaches every part of an
// open editor and its settings window: the two drawings match pixel for pixel. Each
// drawing is also written to the snapshot folder, to compare builds with one another.

using namespace testsupport;

namespace
{
    using Drawings = std::vector<std::pair<juce::String, juce::Image>>;

    /** The call-out box that a right click on the component opens (asked again if the
        first click came while the last box was still going), or null. */
    juce::CallOutBox* openBoxWithARightClick (juce::Component& component)
    {
        for (int attempt = 0; attempt < 3; ++attempt)
        {
            focusWindowOf (component);
            Input::rightClick (component);

            if (runMessageLoopUntil ([] { return findDesktopWindow<juce::CallOutBox>() != nullptr; }, 1000))
            {
                pumpMessages (50);
                return findDesktopWindow<juce::CallOutBox>();
            }
        }

        return nullptr;
    }

    void closeBox (juce::CallOutBox* box)
    {
        if (box != nullptr)
        {
            box->exitModalState (0);
            box->setVisible (false);
        }

        runMessageLoopUntil ([] { return findDesktopWindow<juce::CallOutBox>() == nullptr; }, 1000);
        pumpMessages (30);
    }

    /** The modules, the stage with a pad's options, the instrument EQ, a control's
        right-click popup, every step of the welcome tour and both settings pages. */
    Drawings drawEveryView (EditorHarness& harness, SettingsWindow& settings)
    {
        Drawings drawings;
        auto& editor = harness.editor();
        auto& view = *findComponent<MainView> (editor);
        // The pointer rests outside the editor whenever a view is drawn, so no control
        // shows a hover that another drawing does not.
        const auto draw = [&drawings, &editor] (const juce::String& name, juce::Component& c)
        {
            Input::moveTo (editor, juce::Point<float> (-40.0f, -40.0f));
            pumpMessages (30);
            drawings.push_back ({ name, snapshot (c) });
        };
        pumpMessages (60);

        draw ("modules", editor);

        auto& welcome = view.welcomeScreen;
        welcome.setVisible (true);

        for (int step = 0; step < WelcomeScreen::numSteps; ++step)
        {
            welcome.goToStep (step);
            pumpMessages (20);
            draw ("welcome-step-" + juce::String (step), welcome);
        }

        welcome.setVisible (false);

        if (auto* popup = openBoxWithARightClick (view.bottomBar.muteButton))
        {
            drawings.push_back ({ "right-click-popup", snapshot (*popup) });
            closeBox (popup);
        }
        else
        {
            ADD_FAILURE() << "the right-click popup did not open";
        }

        // A triggered click shows the button down for a moment.
        view.topBar.stageButton.triggerClick();
        pumpMessages (250);
        draw ("stage", editor);

        view.stageView.showPadOptions (3);
        runMessageLoopUntil ([&view] { return view.stageView.getOpenPadOptionsBox() != nullptr; }, 1000);
        pumpMessages (50);

        if (auto* options = view.stageView.getOpenPadOptionsBox())
        {
            drawings.push_back ({ "pad-options", snapshot (*options) });
            closeBox (options);
        }
        else
        {
            ADD_FAILURE() << "the pad options did not open";
        }

        view.openInstrumentEq();
        pumpMessages (250);
        draw ("instrument-eq", editor);
        view.topBar.stageButton.triggerClick();   // back to the stage
        pumpMessages (30);
        view.topBar.stageButton.triggerClick();   // back to the modules
        pumpMessages (30);

        auto& content = settings.getContent();

        for (int tab = 0; tab < content.pages.size(); ++tab)
        {
            content.selectTab (tab);
            draw ("settings-tab-" + juce::String (tab), settings);
        }

        content.selectTab (0);
        return drawings;
    }

    int differingPixels (const juce::Image& a, const juce::Image& b)
    {
        if (a.getBounds() != b.getBounds())
            return a.getWidth() * a.getHeight();

        int count = 0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
                count += a.getPixelAt (x, y) != b.getPixelAt (x, y) ? 1 : 0;

        return count;
    }
} // namespace

TEST (ThemeSnapshots, AThemeChosenWithTheEditorOpenDrawsAsAnEditorOpenedInIt)
{
    const ScopedTheme start (0);
    EditorHarness harness;
    auto& soundboard = harness.processor().soundboardEngine;
    ASSERT_TRUE (soundboard.loadPad (3, writeConstantToneWav ("snapshot tone.wav", 48000.0, 4800, 0.25f)));

    harness.showOnDesktop();
    auto settings = std::make_unique<SettingsWindow> (harness.processor());

    for (int theme = 0; theme < numThemes; ++theme)
    {
        // Chosen while the editor and the settings window are open.
        setCurrentTheme (theme);
        pumpMessages (60);
        const auto followed = drawEveryView (harness, *settings);

        // Opened in it.
        settings.reset();
        harness.openEditor();
        harness.showOnDesktop();
        settings = std::make_unique<SettingsWindow> (harness.processor());
        const auto opened = drawEveryView (harness, *settings);

        for (const auto& [name, image] : opened)
        {
            writeSnapshot (image, "theme-" + juce::String (theme) + "-" + name);
            const auto other = std::find_if (followed.begin(), followed.end(), [&name = name] (const auto& d) { return d.first == name; });

            if (other == followed.end())
                continue;   // a popup that did not open has been reported

            const auto differing = differingPixels (other->second, image);
            EXPECT_EQ (differing, 0) << name << " in theme " << theme << " (" << getThemeName (theme) << ")";

            if (differing != 0)
                writeSnapshot (other->second, "theme-" + juce::String (theme) + "-" + name + "-after-change");
        }
    }
}
