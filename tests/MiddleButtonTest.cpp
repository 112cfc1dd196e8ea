/*
 * Checks that middle-button gestures on the reachable controls leave the whole plug-in unchanged.
 * Each Place opens one part of the interface and hands a root component to sweep. sweep collects
 * the showing controls under that root and takes one snapshot through everything(). It then
 * applies each of the three gestures to each control, closes any popup menu and compares a fresh
 * snapshot with the first one. The parameterised test gives every place its own EditorHarness in a
 * cleared settings folder and requires the place to reach more than eight controls.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/MainView.h"
#include "ui/SoundboardPad.h"
#include "ui/SoundboardPadOptionsPanel.h"
#include "ui/Themes.h"
#include "ui/settings/SettingsWindow.h"
#include "ui/welcome/WelcomeScreen.h"
#include "ui/widgets/DragValueBox.h"

// The middle button (a wheel click) on every control a performer can reach: the module
// view, the stage view, the instrument EQ, the pad options, the settings window and the
// welcome tour. Only the left button changes anything, so a click, a drag or a double
// click with the middle one changes no parameter, no setting, no view and opens nothing.

using namespace testsupport;

namespace
{
    // The modifier passed to every press and drag, so each gesture is made with the middle button
    // alone.
    const juce::ModifierKeys middle { juce::ModifierKeys::middleButtonModifier };

    // A named action on one control; apply performs the whole gesture, from the first press to the
    // last release.
    struct Gesture
    {
        const char* name;
        std::function<void (juce::Component&)> apply;
    };

    // Off the centre, where a slider's value would move and a drag goes both ways.
    juce::Point<float> offCentre (juce::Component& c)
    {
        const auto b = c.getLocalBounds().toFloat();
        // Local bounds start at the origin, so this is a quarter of the width and height; bounds
        // of 100 by 20 give the point (25, 5).
        return b.getPosition() + b.getBottomRight() * 0.25f;
    }

    const Gesture gestures[] {
        { "middle click", [] (juce::Component& c)
          {
              // A press can delete the control, for example a button that closes its own window,
              // so the release is sent only while the SafePointer still points at it.
              juce::Component::SafePointer<juce::Component> safe (&c);
              Input::press (c, middle, offCentre (c));
              if (safe != nullptr)
                  Input::release (c, offCentre (c));
          } },
        { "middle drag", [] (juce::Component& c)
          {
              const auto centre = c.getLocalBounds().toFloat().getCentre();
              // Moves 40 pixels right and 40 up from the centre, so a drag that reads either axis
              // would change something.
              Input::drag (c, centre, centre + juce::Point<float> (40.0f, -40.0f), middle);
          } },
        { "middle double click", [] (juce::Component& c)
          {
              juce::Component::SafePointer<juce::Component> safe (&c);
              // Two press and release pairs make the double click, and the loop stops as soon as
              // the control is gone.
              for (int i = 0; i < 2 && safe != nullptr; ++i)
              {
                  Input::press (c, middle, offCentre (c));
                  if (safe != nullptr)
                      Input::release (c, offCentre (c));
              }
          } },
    };

    // Only showing components of these five kinds count as controls, so hidden ones are never
    // swept.
    bool isControl (juce::Component& c)
    {
        return c.isShowing()
            && (dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr
                || dynamic_cast<juce::ComboBox*> (&c) != nullptr || dynamic_cast<DragValueBox*> (&c) != nullptr
                || dynamic_cast<SoundboardPad*> (&c) != nullptr);
    }

    juce::String describe (juce::Component& c)
    {
        // The type name from typeid depends on the compiler and is only used in the failure trace.
        juce::String text = typeid (c).name();

        if (auto* button = dynamic_cast<juce::Button*> (&c))
            text << " \"" << button->getButtonText() << "\"";

        // The name and screen bounds tell apart controls of the same type in a SCOPED_TRACE.
        return text + " " + c.getName() + " at " + c.getScreenBounds().toString();
    }

    juce::String storedFiles()
    {
        juce::String all;

        // Lists every file under the settings folder, recursively, together with its contents, so
        // a write to any stored file changes the snapshot.
        for (const auto& file : settingsFolder().findChildFiles (juce::File::findFiles, true))
            all << file.getFullPathName() << "\n" << file.loadFileAsString() << "\n";

        return all;
    }

    /** Everything a press could change, anywhere: the parameters, the stored files, the
        theme, the editor's view, the windows and modal boxes that are open, the learning
        engines, and what the place itself shows. */
    juce::String everything (EditorHarness& harness, const std::function<juce::String()>& placeState)
    {
        auto& processor = harness.processor();
        auto* view = findComponent<MainView> (harness.editor());
        juce::String s;
        // The snapshot is a single string, so a difference in any part makes the comparison in
        // sweep fail; the editor must contain a MainView.
        s << processor.apvts.copyState().toXmlString() << storedFiles()
          << "theme " << getCurrentThemeIndex()
          << ", windows " << juce::Desktop::getInstance().getNumComponents()
          << ", modal " << juce::ModalComponentManager::getInstance()->getNumModalComponents()
          << ", learning " << (int) processor.midiLearnEngine.isLearning() << (int) processor.hotkeyLearnEngine.isLearning()
          << ", stage " << (int) view->isInStageMode() << ", eq " << (int) view->instrumentEqView.isVisible()
          << ", preset \"" << view->topBar.presetNameButton.getButtonText() << "\"";

        // An empty placeState adds nothing, so places whose state is fully covered above pass
        // none.
        if (placeState)
            s << ", " << placeState();

        return s;
    }

    /** The value or state each control inside root shows. */
    juce::String controlValues (juce::Component& root)
    {
        juce::String s;

        // Sliders give value, minimum and maximum so that two-value sliders are covered; buttons
        // give their toggle state as 0 or 1, combo boxes their selected id and labels their text,
        // and other components add nothing.
        for (auto* c : findComponents (root, [] (juce::Component& c) { return c.isShowing(); }))
        {
            if (auto* slider = dynamic_cast<juce::Slider*> (c))
                s << slider->getValue() << "/" << slider->getMinValue() << "/" << slider->getMaxValue() << " ";
            else if (auto* button = dynamic_cast<juce::Button*> (c))
                s << (int) button->getToggleState();
            else if (auto* box = dynamic_cast<juce::ComboBox*> (c))
                s << "[" << box->getSelectedId() << "]";
            else if (auto* label = dynamic_cast<juce::Label*> (c))
                s << "'" << label->getText() << "'";
        }

        return s;
    }

    /** Every gesture on every control inside root; returns how many controls it reached. */
    int sweep (EditorHarness& harness, juce::Component& root, const juce::String& where,
               const std::function<juce::String()>& placeState = {})
    {
        // Controls are found once, before any gesture, so a control that only appears after a
        // gesture is not swept; the single snapshot means a change left behind by one gesture also
        // fails every comparison after it.
        const auto controls = findComponents (root, isControl);
        const auto before = everything (harness, placeState);

        for (auto* control : controls)
        {
            for (const auto& gesture : gestures)
            {
                SCOPED_TRACE (where + ": " + gesture.name + " on " + describe (*control));
                gesture.apply (*control);
                // Messages are pumped before each comparison, so reactions that the gesture only
                // queued still reach the snapshot.
                pumpMessages (30);
                // dismissAllActiveMenus returns true when it closed a menu, which also gives the
                // next gesture a start with no menu open.
                EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no list opens";
                EXPECT_EQ (everything (harness, placeState), before);
            }
        }

        // The count is of controls, not gestures; each control received all three gestures.
        return (int) controls.size();
    }

    MainView& mainViewOf (EditorHarness& harness)
    {
        return *findComponent<MainView> (harness.editor());
    }

    // keepsWelcomeScreen is passed to openEditor; the welcome tour is the only place that sets it.
    struct Place
    {
        const char* name;
        bool keepsWelcomeScreen;
        /** Opens the place and sweeps it; returns the number of controls reached. */
        std::function<int (EditorHarness&)> run;
    };

    const Place places[] {
        { "modules", false, [] (EditorHarness& h)
          {
              return sweep (h, h.editor(), "modules");
          } },
        { "stage", false, [] (EditorHarness& h)
          {
              // The stage button gets an ordinary click, and stage mode is checked before the
              // sweep, so a failed switch is not mistaken for a pass.
              Input::click (mainViewOf (h).topBar.stageButton);
              pumpMessages (60);
              EXPECT_TRUE (mainViewOf (h).isInStageMode());
              return sweep (h, h.editor(), "stage");
          } },
        { "instrument EQ", false, [] (EditorHarness& h)
          {
              // The instrument EQ opens from the stage view, so stage mode is entered first.
              Input::click (mainViewOf (h).topBar.stageButton);
              pumpMessages (60);
              Input::click (mainViewOf (h).stageView.instrumentContent.eqButton);
              pumpMessages (60);
              EXPECT_TRUE (mainViewOf (h).instrumentEqView.isVisible());
              return sweep (h, h.editor(), "instrument EQ");
          } },
        { "pad options", false, [] (EditorHarness& h)
          {
              // Held by the test in a window of its own rather than in a call-out box,
              // which JUCE closes whenever a virtual display moves the focus elsewhere.
              auto& processor = h.processor();
              // The panel is set up for pad index 2 with the processor's own engines, so any
              // change it makes shows in everything() as well as in its own state below.
              SoundboardPadOptionsPanel panel;
              panel.setPad (2, "Pad 3", &processor.soundboardEngine, &processor.midiLearnEngine, &processor.hotkeyLearnEngine);
              panel.setLookAndFeel (&h.editor().getLookAndFeel());
              panel.setBounds (0, 0, SoundboardPadOptionsPanel::panelWidth, SoundboardPadOptionsPanel::panelHeight);
              panel.addToDesktop (juce::ComponentPeer::windowIsTemporary);
              panel.setVisible (true);
              pumpMessages (60);

              // The pad's mode, retrigger and gain live in the soundboard engine and not in the
              // parameter tree, so this place adds them to the snapshot together with the panel's
              // control values.
              const auto reached = sweep (h, panel, "pad options", [&processor, &panel]
              {
                  auto& engine = processor.soundboardEngine;
                  return "mode " + juce::String (engine.getPadMode (2)) + ", retrigger " + juce::String (engine.getPadRetrigger (2))
                       + ", gain " + juce::String (engine.getPadGainDb (2)) + ", " + controlValues (panel);
              });
              panel.detach();
              // The look-and-feel pointer is cleared before the panel, a local, is destroyed at
              // the end of the lambda.
              panel.setLookAndFeel (nullptr);
              return reached;
          } },
        { "settings", false, [] (EditorHarness& h)
          {
              auto& bar = mainViewOf (h).topBar;
              Input::click (bar.settingsButton);
              // Waits until the top bar holds a settings window; returning 0 on failure makes the
              // count check in the test fail.
              EXPECT_TRUE (runMessageLoopUntil ([&bar] { return bar.settingsWindow != nullptr; }));
              if (bar.settingsWindow == nullptr)
                  return 0;

              auto& content = bar.settingsWindow->getContent();
              int reached = 0;

              // Both tabs are swept in turn and their counts added, and the selected tab is part
              // of that sweep's state.
              for (const int tab : { 0, 1 })
              {
                  content.selectTab (tab);
                  pumpMessages (60);
                  reached += sweep (h, content, "settings tab " + juce::String (tab), [&h, &content]
                  {
                      return "tab " + juce::String (content.getSelectedTab()) + ", quality "
                           + juce::String (h.processor().qualityMode.load()) + ", " + controlValues (content);
                  });
              }

              // The window is hidden so it is not open while the editor closes.
              bar.settingsWindow->setVisible (false);
              return reached;
          } },
        { "welcome tour", true, [] (EditorHarness& h)
          {
              // The welcome screen is only present because this place sets keepsWelcomeScreen.
              auto* screen = findComponent<WelcomeScreen> (h.editor());
              EXPECT_TRUE (screen != nullptr && screen->isShowing());
              if (screen == nullptr)
                  return 0;

              int reached = 0;

              // Each step of the tour is swept on its own; the step number and visibility are in
              // the state, so a gesture that moved the tour fails.
              for (int step = 0; step < WelcomeScreen::numSteps; ++step)
              {
                  screen->goToStep (step);
                  pumpMessages (40);
                  reached += sweep (h, *screen, "tour step " + juce::String (step), [screen]
                  {
                      return "step " + juce::String (screen->getCurrentStep()) + ", shown "
                           + juce::String ((int) screen->isVisible()) + ", " + controlValues (*screen);
                  });
              }

              return reached;
          } },
    };

    // Lets googletest print a Place by its name instead of its raw bytes.
    void PrintTo (const Place& place, std::ostream* out)     { *out << place.name; }

    class MiddleButton : public ::testing::TestWithParam<Place> {};
} // namespace

TEST_P (MiddleButton, ChangesNothingOnAnyControl)
{
    // Clearing before and after means files left by other tests never enter the snapshot, and this
    // test leaves none behind.
    clearSettingsFolder();
    {
        // The inner scope destroys the harness before the folder is cleared a second time.
        EditorHarness harness;
        harness.openEditor (GetParam().keepsWelcomeScreen);
        harness.showOnDesktop();
        focusWindowOf (harness.editor());
        pumpMessages (60);

        // Requires more than eight controls, so a place that opened wrongly and reached almost
        // nothing fails.
        EXPECT_GT (GetParam().run (harness), 8) << "the place's controls were reached";
        harness.closeEditor();
        pumpMessages (60);
    }
    clearSettingsFolder();
}

INSTANTIATE_TEST_SUITE_P (EveryPlace, MiddleButton, ::testing::ValuesIn (places),
                          [] (const ::testing::TestParamInfo<Place>& place)
                          {
                              // Test names may not contain spaces, so "instrument EQ" becomes
                              // "instrument_EQ".
                              return juce::String (place.param.name).replaceCharacter (' ', '_').toStdString();
                          });
