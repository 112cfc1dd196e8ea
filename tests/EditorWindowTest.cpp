#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "support/WindowSystemEvents.h"
#include "engine/ParamIDs.h"
#include "presets/MasterPreset.h"
#include "ui/MainView.h"
#include "ui/Themes.h"
#include "ui/UpdateDownload.h"
#include "ui/settings/SettingsWindow.h"

#include <set>

using namespace testsupport;

namespace
{
    const juce::String toggledParam = ParamIDs::control_active;

    void bindKeyAToTheControlSwitch()
    {
        clearSettingsFolder();
        writeFile (settingsFolder().getChildFile ("hotkeyBindings.json"),
                   R"([{"type":"parameter","keyCode":65,"modifiers":0,"paramID":"control_active","padIndex":-1}])");
    }

    /** An editor on the desktop, made after the Control switch was bound to A. */
    struct EditorWithBoundKey
    {
        EditorWithBoundKey()
        {
            harness.showOnDesktop();
            view = findComponent<MainView> (harness.editor());
        }

        struct Binding { Binding() { bindKeyAToTheControlSwitch(); } } binding;
        EditorHarness harness;
        MainView* view = nullptr;
    };

    /** The same editor, showing the stage. */
    struct StageWithBoundKey : EditorWithBoundKey
    {
        StageWithBoundKey()
        {
            Input::click (view->topBar.stageButton);
            runMessageLoopUntil ([this] { return view->isInStageMode(); });
        }
    };

    /** A pressed through the window toggles the Control switch. */
    void expectBoundKeyActs (EditorHarness& harness, juce::Component& window)
    {
        const float before = harness.normalisedValue (toggledParam);
        EXPECT_TRUE (Input::key (window, juce::KeyPress ('a', {}, 'a')));
        EXPECT_NE (harness.normalisedValue (toggledParam), before);
    }

    /** The editor has the keyboard focus, its window has it at the window system, and
        the bound key acts. */
    void expectEditorHasTheKeys (EditorHarness& harness, juce::Component& editor)
    {
        EXPECT_TRUE (editor.hasKeyboardFocus (false));
        // The window manager hands the focus on as the closed window leaves the screen,
        // which on a busy machine takes a moment.
        EXPECT_TRUE (runMessageLoopUntil ([&editor] { return editor.getPeer()->isFocused(); }, 2000))
            << "the window has the focus at the window system too";
        expectBoundKeyActs (harness, editor);
    }

    bool sameColour (juce::Colour a, juce::Colour b, int tolerance = 2)
    {
        return std::abs (a.getRed() - b.getRed()) <= tolerance
            && std::abs (a.getGreen() - b.getGreen()) <= tolerance
            && std::abs (a.getBlue() - b.getBlue()) <= tolerance;
    }
} // namespace

TEST (EditorWindow, IsTheProjectsOwnFixedSizeEditor)
{
    EditorHarness harness;
    auto& editor = harness.editor();

    EXPECT_EQ (editor.getWidth(), 1200);
    EXPECT_EQ (editor.getHeight(), 540);
    EXPECT_FALSE (editor.isResizable());
    EXPECT_EQ (harness.processor().getActiveEditor(), &editor);
    EXPECT_EQ (&editor.getLookAndFeel(), &editor.getZorvikLookAndFeel());

    // Its limits are its size: a host or a window that asks for another size through
    // them gets this one, and the layout never sees another.
    auto* limits = editor.getConstrainer();
    ASSERT_NE (limits, nullptr);
    EXPECT_EQ (juce::Rectangle<int> (limits->getMinimumWidth(), limits->getMinimumHeight()), juce::Rectangle<int> (1200, 540));
    EXPECT_EQ (juce::Rectangle<int> (limits->getMaximumWidth(), limits->getMaximumHeight()), juce::Rectangle<int> (1200, 540));

    for (const auto asked : { juce::Rectangle<int> (900, 450), juce::Rectangle<int> (1400, 700) })
    {
        editor.setBoundsConstrained (asked);
        EXPECT_EQ (editor.getLocalBounds(), juce::Rectangle<int> (1200, 540)) << asked.toString();
    }
}

TEST (EditorWindow, HotkeysReachParametersAfterAButtonWasClicked)
{
    bindKeyAToTheControlSwitch();
    EditorHarness harness;
    auto& editor = harness.editor();

    // Controls a page would add; buttons and combo boxes take the focus by default.
    juce::TextButton button ("Save");
    juce::ComboBox list;
    list.addItemList ({ "One", "Two", "Three" }, 1);
    list.setSelectedId (2, juce::dontSendNotification);
    int clicks = 0;
    button.onClick = [&clicks] { ++clicks; };
    editor.addAndMakeVisible (button);
    editor.addAndMakeVisible (list);
    button.setBounds (100, 100, 80, 24);
    list.setBounds (200, 100, 120, 24);

    harness.showOnDesktop();
    EXPECT_TRUE (editor.hasKeyboardFocus (false)) << "the editor takes the focus once it is on screen";
    EXPECT_FALSE (button.getWantsKeyboardFocus());
    EXPECT_FALSE (list.getWantsKeyboardFocus());

    Input::click (button);
    pumpMessages (20);
    EXPECT_EQ (clicks, 1);

    const float before = harness.normalisedValue (toggledParam);
    EXPECT_TRUE (Input::key (editor, juce::KeyPress ('a', {}, 'a')));
    EXPECT_NE (harness.normalisedValue (toggledParam), before) << "the hot-key toggled the parameter";

    // Return and the arrow keys reach neither the clicked button nor the list.
    Input::key (editor, juce::KeyPress (juce::KeyPress::returnKey));
    Input::key (editor, juce::KeyPress (juce::KeyPress::downKey));
    pumpMessages (20);
    EXPECT_EQ (clicks, 1);
    EXPECT_EQ (list.getSelectedId(), 2);

    // A key no binding uses is left to the host.
    EXPECT_FALSE (Input::key (editor, juce::KeyPress ('z', {}, 'z')));
}

TEST (EditorWindow, LiftingTheKeyOfAHeldPadStopsIt)
{
    clearSettingsFolder();
    EditorHarness harness;
    auto& processor = harness.processor();
    auto& editor = harness.editor();
    harness.showOnDesktop();
    harness.runAudioBlock();

    std::set<int> keysDown;
    processor.hotkeyLearnEngine.setKeyDownQuery ([&keysDown] (int code) { return keysDown.count (code) > 0; });
    ASSERT_TRUE (processor.soundboardEngine.loadPad (0, writeConstantToneWav ("held.wav", 48000.0, 48000, 0.5f)));
    processor.soundboardEngine.setPadMode (0, PlaybackMode::hold);

    processor.hotkeyLearnEngine.startLearningPad (0);
    EXPECT_TRUE (Input::key (editor, juce::KeyPress ('p', {}, 'p')));

    keysDown.insert ('P');
    EXPECT_TRUE (Input::key (editor, juce::KeyPress ('p', {}, 'p')));
    EXPECT_TRUE (processor.soundboardEngine.isPadPlaying (0));
    Input::keyUp (editor);   // some key-state change while P is still down
    EXPECT_TRUE (processor.soundboardEngine.isPadPlaying (0));

    keysDown.clear();
    Input::keyUp (editor);
    EXPECT_FALSE (processor.soundboardEngine.isPadPlaying (0));
}

TEST (EditorWindow, ButtonThatTakesTheFocusLaterHandsItBack)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& editor = harness.editor();

    // Added after the editor was shown, and asking for the focus itself.
    juce::TextButton late ("Late");
    editor.addAndMakeVisible (late);
    late.setBounds (10, 10, 60, 24);
    late.setWantsKeyboardFocus (true);
    late.grabKeyboardFocus();
    pumpMessages (30);

    EXPECT_TRUE (editor.hasKeyboardFocus (false));
    EXPECT_FALSE (late.getWantsKeyboardFocus());
}

TEST (EditorWindow, HotkeysWorkAtOnceInAWindowThatTakesTheFocusItself)
{
    bindKeyAToTheControlSwitch();
    EditorHarness harness;
    auto& editor = harness.editor();

    // As the standalone's window holds the editor: a top-level window that wants the
    // focus, and gets it from the window system when it comes to the front.
    juce::Component window;
    window.setWantsKeyboardFocus (true);
    window.setSize (editor.getWidth(), editor.getHeight());
    window.addAndMakeVisible (editor);
    window.addToDesktop (0);
    window.setVisible (true);
    window.toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([&window] { return window.isShowing(); }));
    focusWindowOf (window);

    // JUCE gives the focus to the window itself; the editor takes it over.
    const auto editorHasFocus = [&editor] { return editor.hasKeyboardFocus (false); };
    EXPECT_TRUE (runMessageLoopUntil (editorHasFocus));
    expectBoundKeyActs (harness, editor);

    // The window system hands the focus to the window again (back from another
    // application): the editor takes it over.
    window.grabKeyboardFocus();
    EXPECT_TRUE (runMessageLoopUntil (editorHasFocus));

    harness.closeEditor();
}

TEST (EditorWindow, HotkeysWorkAtOnceAfterARightClickPopupClosesAndLearnWritesTheBinding)
{
    EditorWithBoundKey shown;
    auto& harness = shown.harness;
    auto& editor = harness.editor();
    auto* view = shown.view;
    ASSERT_NE (view, nullptr);
    auto& learnTarget = view->characterFrame.bypassButton;   // learn and reset rows for character_active

    const auto clickRow = [] (const juce::String& text)
    {
        auto* box = findDesktopWindow<juce::CallOutBox>();
        auto* row = box != nullptr ? findButtonWithText (*box, text) : nullptr;
        ASSERT_NE (row, nullptr) << text;
        Input::click (*row);
    };

    struct Case { const char* how; std::function<void()> close; };
    const Case cases[] {
        { "Escape",            [&editor] { Input::key (editor, juce::KeyPress (juce::KeyPress::escapeKey)); } },
        { "a click outside",   [view] { Input::click (*view, juce::Point<float> (6.0f, 270.0f)); } },
        { "RESET",             [&clickRow] { clickRow ("RESET"); } },
        { "Hotkey Learn",      [&clickRow] { clickRow ("Hotkey Learn"); } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.how);
        Input::rightClick (learnTarget);
        ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::CallOutBox>() != nullptr; }));
        pumpMessages (250);   // long enough for the box to have taken the focus
        c.close();
        ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::CallOutBox>() == nullptr; }));
        pumpMessages (30);

        EXPECT_TRUE (editor.hasKeyboardFocus (false));
        EXPECT_TRUE (editor.getPeer()->isFocused()) << "the window has the focus at the window system too";

        // After "Hotkey Learn" the next key becomes the binding, written at once, and
        // then acts; after the others the bound key acts.
        const bool learning = harness.processor().hotkeyLearnEngine.isLearning();
        EXPECT_EQ (learning, juce::String (c.how) == "Hotkey Learn");

        if (learning)
        {
            const auto key = juce::KeyPress ('q', {}, 'q');
            EXPECT_TRUE (Input::key (editor, key));
            EXPECT_TRUE (settingsFolder().getChildFile ("hotkeyBindings.json").loadFileAsString().contains (ParamIDs::character_active));

            const float before = harness.normalisedValue (ParamIDs::character_active);
            EXPECT_TRUE (Input::key (editor, key));
            EXPECT_NE (harness.normalisedValue (ParamIDs::character_active), before);
        }

        expectBoundKeyActs (harness, editor);
    }
}

TEST (EditorWindow, TypedTempoCommitsOnAClickAnywhereElseAndHotkeysWorkAtOnce)
{
    EditorWithBoundKey shown;
    auto& harness = shown.harness;
    auto& editor = harness.editor();
    auto* view = shown.view;
    ASSERT_NE (view, nullptr);
    auto& bpmBox = view->topBar.bpmBox;

    struct Case { const char* where; juce::Component* component; std::optional<juce::Point<float>> at; };
    const Case cases[] {
        { "the background", view, juce::Point<float> (6.0f, 270.0f) },
        { "a frame", &view->controlFrame, juce::Point<float> (4.0f, (float) view->controlFrame.getHeight() / 2.0f) },
        { "the logo", &view->bottomBar, view->bottomBar.getLogoArea().getCentre().toFloat() },
        { "a knob", &view->controlFrame.gainKnob.slider, {} },
        { "Stage", &view->topBar.stageButton, {} },
        { "THEMES", &view->topBar.themesButton, {} },
    };

    int tempo = 150;

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.where);
        Input::doubleClick (bpmBox);
        pumpMessages (20);
        ASSERT_TRUE (bpmBox.isEditingText());

        for (auto digit : juce::String (tempo))
            Input::key (editor, juce::KeyPress (digit, {}, digit));

        Input::click (*c.component, c.at);
        EXPECT_TRUE (runMessageLoopUntil ([&bpmBox] { return ! bpmBox.isEditingText(); }));
        juce::PopupMenu::dismissAllActiveMenus();
        pumpMessages (40);

        EXPECT_FLOAT_EQ (harness.plainValue (ParamIDs::atmosphere_bpm), (float) tempo);

        if (c.component == view)
            writeSnapshot (snapshot (view->topBar), "top-bar-after-typed-tempo");
        EXPECT_TRUE (editor.hasKeyboardFocus (false));
        expectBoundKeyActs (harness, editor);

        if (view->isInStageMode())
            Input::click (view->topBar.stageButton);

        ++tempo;
    }
}

TEST (EditorWindow, PaintsTheThemeColourOrItsPictureAndFollowsChanges)
{
    EditorHarness harness;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        const ScopedTheme chosen (theme);
        const auto image = harness.snapshot();
        const auto picture = getScaledThemeBackground (theme, 1200, 540);

        // Corners, and the gap between the first two module frames, where the main view
        // lets the background show.
        for (const auto& at : { juce::Point<int> (0, 0), juce::Point<int> (1199, 539), juce::Point<int> (247, 270), juce::Point<int> (3, 530) })
        {
            const auto expected = picture.isValid() ? picture.getPixelAt (at.x, at.y) : getThemePalette (theme).background;
            EXPECT_TRUE (sameColour (image.getPixelAt (at.x, at.y), expected)) << "theme " << theme << " at " << at.toString();
        }

        writeSnapshot (image, "editor-theme-" + juce::String (theme));
    }
}

TEST (EditorWindow, PictureCoversTheWholeEditorWhateverItsShape)
{
    // The scaled picture starts out black; any bar the picture left uncovered would
    // stay exactly black, a colour none of the pictures uses at its edges. The jungle
    // picture is wider in proportion than the editor, the others narrower.
    for (int theme : { 4, 6, 7, 8, 9 })
    {
        const auto picture = getScaledThemeBackground (theme, 1200, 540);
        ASSERT_TRUE (picture.isValid());
        int blackEdgePixels = 0;

        for (int i = 0; i < 540; i += 9)
            for (int x : { 0, 1199 })
                blackEdgePixels += picture.getPixelAt (x, i) == juce::Colour (0xFF000000) ? 1 : 0;

        for (int i = 0; i < 1200; i += 20)
            for (int y : { 0, 539 })
                blackEdgePixels += picture.getPixelAt (i, y) == juce::Colour (0xFF000000) ? 1 : 0;

        EXPECT_EQ (blackEdgePixels, 0) << "theme " << theme;
    }
}

TEST (EditorWindow, OpensAndClosesRepeatedlyWhileAudioRunsAndParametersMove)
{
    bindKeyAToTheControlSwitch();
    EditorHarness harness;
    auto* gain = harness.processor().apvts.getParameter (ParamIDs::global_output_gain_db);
    ASSERT_NE (gain, nullptr);

    for (int round = 0; round < 20; ++round)
    {
        harness.openEditor();

        if (round % 4 == 0)
            harness.showOnDesktop();

        harness.runAudioBlock();
        gain->setValueNotifyingHost ((float) (round % 10) / 10.0f);
        setCurrentTheme (round % numThemes);
        pumpMessages (5);
        harness.runAudioBlock();
        harness.closeEditor();
    }

    // Every closed editor left the theme broadcaster; a change now reaches nobody dead.
    setCurrentTheme (3);
    setCurrentTheme (0);
    pumpMessages (40);
    EXPECT_EQ (harness.processor().getActiveEditor(), nullptr);
}

TEST (EditorWindow, PadOptionsWaitingForAHotkeyKeepTheKeysCloseOnEscapeAndTheNextKeyBecomesTheBinding)
{
    StageWithBoundKey shown;
    ASSERT_TRUE (shown.view != nullptr && shown.view->isInStageMode());
    auto& harness = shown.harness;
    auto& stage = shown.view->stageView;
    auto& hotkeys = harness.processor().hotkeyLearnEngine;

    // Return and the space bar are what a focused button would have taken for itself;
    // a hold pad arms only after its question was answered.
    struct Case { int pad; bool hold; juce::KeyPress key; };
    const Case cases[] {
        { 0, false, juce::KeyPress ('q', {}, 'q') },
        { 1, false, juce::KeyPress (juce::KeyPress::spaceKey) },
        { 2, true,  juce::KeyPress (juce::KeyPress::returnKey) },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.key.getTextDescription());
        harness.processor().soundboardEngine.setPadMode (c.pad, c.hold ? PlaybackMode::hold : PlaybackMode::oneShot);
        Input::rightClick (stage.getPad (c.pad));
        ASSERT_TRUE (runMessageLoopUntil ([&stage] { return stage.getOpenPadOptions() != nullptr; }));
        auto& panel = *stage.getOpenPadOptions();
        pumpMessages (250);   // long enough for the box to have taken the focus

        Input::click (panel.hotkeyRow.learnButton);

        if (c.hold)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel.getHoldWarning() != nullptr; }));
            auto* proceed = findButtonWithText (*panel.getHoldWarning(), "Continue");
            ASSERT_NE (proceed, nullptr);
            Input::click (*proceed);
            ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel.getHoldWarning() == nullptr; }));
        }

        // While the box is open it keeps the keyboard: a key pressed there is not
        // learned, nor taken by a button, and the box says it still waits.
        ASSERT_TRUE (hotkeys.isLearning());
        Input::key (panel, c.key);
        EXPECT_TRUE (hotkeys.isLearning());
        EXPECT_EQ (hotkeys.describePadBinding (c.pad), juce::String());
        EXPECT_EQ (panel.hotkeyRow.bindingLabel.getText(), juce::String ("Waiting for a key press..."));
        EXPECT_EQ (stage.getOpenPadOptions(), &panel) << "the key did nothing else";

        // Escape closes the box and is not learned.
        EXPECT_TRUE (Input::key (panel, juce::KeyPress (juce::KeyPress::escapeKey)));
        ASSERT_TRUE (runMessageLoopUntil ([&stage] { return stage.getOpenPadOptions() == nullptr; }));
        EXPECT_EQ (hotkeys.describePadBinding (c.pad), juce::String());
        ASSERT_TRUE (runMessageLoopUntil ([&harness] { return harness.editor().hasKeyboardFocus (false); }));

        // The next key the editor gets is the pad's.
        ASSERT_TRUE (hotkeys.isLearning());
        EXPECT_TRUE (Input::key (harness.editor(), c.key));
        EXPECT_FALSE (hotkeys.isLearning());
        EXPECT_FALSE (hotkeys.describePadBinding (c.pad).isEmpty());
        expectBoundKeyActs (harness, harness.editor());
    }
}

TEST (EditorWindow, HotkeysWorkAtOnceAfterAPadsHotkeyIsLearnedAndItsOptionsCloseWithEscapeAtAHumanPace)
{
    StageWithBoundKey shown;
    ASSERT_TRUE (shown.view != nullptr && shown.view->isInStageMode());
    auto& harness = shown.harness;
    auto& editor = harness.editor();
    auto& stage = shown.view->stageView;
    const auto editorWindow = (unsigned long) (juce::pointer_sized_uint) editor.getPeer()->getNativeHandle();

    // The mouse and the keyboard are the X server's own, as a performer's hand is on
    // them; a key goes to the window that has the X focus. A performer leaves a second
    // or two between the steps, in which the window system has long told the
    // application where the focus went.
    const auto clickOn = [] (juce::Component& c, int button = 1)
    {
        const auto centre = c.getScreenBounds().getCentre();
        clickOnScreen (centre.x, centre.y, button);
    };

    struct Case { int pad; bool hold; int pauseMs; };
    const Case cases[] {
        { 0, false, 0 },
        { 1, false, 2000 },
        { 2, true, 400 },
        { 3, true, 2000 },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (juce::String (c.hold ? "Hold" : "One Shot") + " pad, " + juce::String (c.pauseMs) + " ms between the steps");
        const auto pause = [&c] { pumpMessages (juce::jmax (60, c.pauseMs)); };
        harness.processor().soundboardEngine.setPadMode (c.pad, c.hold ? PlaybackMode::hold : PlaybackMode::oneShot);

        clickOn (stage.getPad (c.pad), 3);
        ASSERT_TRUE (runMessageLoopUntil ([&stage] { return stage.getOpenPadOptions() != nullptr; }));
        juce::Component::SafePointer<SoundboardPadOptionsPanel> panel (stage.getOpenPadOptions());
        pumpMessages (250);   // the box is up and has the focus, as a user sees it
        pause();

        clickOn (panel->hotkeyRow.learnButton);

        if (c.hold)
        {
            ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel->getHoldWarning() != nullptr; }));
            pumpMessages (250);
            pause();
            auto* proceed = findButtonWithText (*panel->getHoldWarning(), "Continue");
            ASSERT_NE (proceed, nullptr);
            clickOn (*proceed);
            ASSERT_TRUE (runMessageLoopUntil ([&panel] { return panel->getHoldWarning() == nullptr; }));
        }

        ASSERT_TRUE (runMessageLoopUntil ([&harness] { return harness.processor().hotkeyLearnEngine.isLearning(); }));
        pause();

        typeKeyOnKeyboard (0xff1b);   // Escape: the box closes, the pad still waits for its key
        ASSERT_TRUE (runMessageLoopUntil ([&stage] { return stage.getOpenPadOptions() == nullptr; }));
        EXPECT_TRUE (harness.processor().hotkeyLearnEngine.isLearning());
        pause();

        typeKeyOnKeyboard ('m');
        EXPECT_TRUE (runMessageLoopUntil ([&harness] { return ! harness.processor().hotkeyLearnEngine.isLearning(); }));
        EXPECT_EQ (harness.processor().hotkeyLearnEngine.describePadBinding (c.pad), "Key: M");
        pause();

        EXPECT_TRUE (runMessageLoopUntil ([editorWindow] { return windowWithTheKeyboard() == editorWindow; }))
            << "the editor's window has the keyboard at the window system";
        EXPECT_TRUE (editor.hasKeyboardFocus (false));
        const float before = harness.normalisedValue (toggledParam);
        typeKeyOnKeyboard ('a');
        EXPECT_TRUE (runMessageLoopUntil ([&harness, before] { return harness.normalisedValue (toggledParam) != before; }))
            << "the bound key acts";

        harness.processor().hotkeyLearnEngine.clearPadBinding (c.pad);
    }
}

TEST (EditorWindow, HotkeysWorkAtOnceAfterADialogCloses)
{
    EditorWithBoundKey shown;
    auto& harness = shown.harness;
    auto& editor = harness.editor();
    auto* view = shown.view;
    ASSERT_NE (view, nullptr);
    auto& presets = view->masterPresets;
    OwnedMessageBox downloadMessage;   // as the views own theirs

    const auto openSaveDialog = [view, &presets]
    {
        Input::click (view->topBar.savePresetButton);
        runMessageLoopUntil ([&presets] { return presets.getSaveDialog() != nullptr; });
        return presets.getSaveDialog();
    };

    // Each case opens a dialog and answers it with a real click on one of its buttons;
    // a full disk makes the save fail, so its warning comes after the name dialog.
    struct Case { const char* name; std::function<juce::AlertWindow*()> open; const char* button; };
    const Case cases[] {
        { "preset name, Cancel", openSaveDialog, "Cancel" },
        { "Couldn't Save Preset", [&openSaveDialog, &presets]
          {
              auto* dialog = openSaveDialog();

              if (auto* save = dialog != nullptr ? findButtonWithText (*dialog, "Save") : nullptr)
              {
                  const ScopedFileSizeLimit fullDisk (16);
                  Input::click (*save);
                  runMessageLoopUntil ([&presets] { return presets.getMessageBox() != nullptr; });
              }

              return presets.getMessageBox();
          }, "OK" },
        { "Download Not Opened", [&downloadMessage, &harness, &editor]
          {
              openUpdateDownloadPage (harness.processor().updateChecker, downloadMessage, editor);
              return downloadMessage.get();
          }, "OK" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        auto* dialog = c.open();
        ASSERT_NE (dialog, nullptr);
        pumpMessages (250);   // long enough for the dialog to have taken the focus
        auto* button = findButtonWithText (*dialog, c.button);
        ASSERT_NE (button, nullptr);
        Input::click (*button);
        ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::AlertWindow>() == nullptr; }));
        pumpMessages (30);

        expectEditorHasTheKeys (harness, editor);
    }
}

TEST (EditorWindow, HotkeysWorkAtOnceAfterAFileChooserCloses)
{
    EditorWithBoundKey shown;
    auto& harness = shown.harness;
    auto& editor = harness.editor();
    auto* view = shown.view;
    ASSERT_NE (view, nullptr);
    auto& presets = view->masterPresets;
    auto& stage = view->stageView;

    const auto folder = settingsFolder().getSiblingFile ("chooser-files");
    folder.deleteRecursively();
    ASSERT_TRUE (folder.createDirectory());
    ASSERT_TRUE (writeConstantToneWav ("tone.wav", 48000.0, 2400, 0.25f).copyFileTo (folder.getChildFile ("tone.wav")));
    auto imported = presets.getLibrary().getDefaultPreset();
    imported.name = "Imported";
    ASSERT_TRUE (writeMasterPresetFile (imported, folder.getChildFile ("Imported.zvpreset")));
    imported.name = "Typed";
    ASSERT_TRUE (writeMasterPresetFile (imported, folder.getChildFile ("Typed.zvpreset")));

    // A user preset, so that it can be exported.
    ASSERT_TRUE (saveUserPreset (*view, "Song"));
    pumpMessages (30);

    int nextEmptyPad = 0;
    const auto openPadChooser = [view, &stage, &nextEmptyPad]
    {
        if (! view->isInStageMode())
            Input::click (view->topBar.stageButton);

        Input::click (stage.getPad (nextEmptyPad++));
    };

    const auto openExportChooser = [&presets]
    {
        presets.startExport();

        if (auto* authorDialog = presets.getExportDialog())
            if (auto* exportButton = findButtonWithText (*authorDialog, "Export"))
                Input::click (*exportButton);
    };

    struct Chooser { const char* name; std::function<void()> open; const char* file; const char* confirm; const char* typedFile; };
    const Chooser choosers[] {
        { "pad",    openPadChooser,                    "tone.wav",          "Open", "tone.wav" },
        { "import", [&presets] { presets.startImport(); }, "Imported.zvpreset", "Open", "Typed.zvpreset" },
        { "export", openExportChooser,                 "Song.zvpreset",     "Save", "Exported.zvpreset" },
    };

    // Every way a user closes a chooser: its buttons, Escape, the window manager's
    // close request (its title bar's close button, Alt+F4), also while the chooser asks
    // whether to replace a file, Alt+F4 where no window manager takes it, and a path
    // typed into the file name field with Return.
    enum class Route { confirm, cancel, escape, closeRequest, closeRequestWhileAskingToReplace, altF4, typedPath };
    const std::pair<Route, const char*> routes[] {
        { Route::confirm, "confirm" }, { Route::cancel, "Cancel" }, { Route::escape, "Escape" },
        { Route::closeRequest, "close request" }, { Route::closeRequestWhileAskingToReplace, "close request while asking to replace" },
        { Route::altF4, "Alt+F4" }, { Route::typedPath, "typed path" },
    };

    for (const auto& chooser : choosers)
    {
        for (const auto& [route, routeName] : routes)
        {
            const bool saves = juce::String (chooser.confirm) == "Save";

            if (route == Route::closeRequestWhileAskingToReplace && ! saves)
                continue;

            SCOPED_TRACE (juce::String (chooser.name) + ", " + routeName);
            chooser.open();

            juce::Component::SafePointer<juce::FileChooserDialogBox> box (waitForDesktopWindow<juce::FileChooserDialogBox>());
            ASSERT_NE (box, nullptr);
            const auto chooserWindow = (unsigned long) (juce::pointer_sized_uint) box->getPeer()->getNativeHandle();
            EXPECT_TRUE (runMessageLoopUntil ([chooserWindow] { return windowOffersClose (chooserWindow); }))
                << "its title bar has a close button";

            // The file name field has the keyboard, at the window system too, with no
            // click.
            auto* field = findComponent<juce::TextEditor> (*box, [] (juce::TextEditor& e) { return ! e.isReadOnly(); });
            ASSERT_NE (field, nullptr);
            EXPECT_TRUE (runMessageLoopUntil ([field, chooserWindow]
            {
                return field->hasKeyboardFocus (false) && windowWithTheKeyboard() == chooserWindow;
            }));

            if (route == Route::confirm)
            {
                auto* browser = findComponent<juce::FileBrowserComponent> (*box);
                ASSERT_NE (browser, nullptr);
                browser->setRoot (folder);
                browser->setFileName (chooser.file);
                // The name reaches the chooser's button a message later, as typing does.
                auto* confirm = findButtonWithText (*box, chooser.confirm);
                ASSERT_TRUE (runMessageLoopUntil ([confirm] { return confirm->isEnabled(); }));
                Input::click (*confirm);
            }
            else if (route == Route::cancel)
            {
                Input::click (*findButtonWithText (*box, "Cancel"));
            }
            else if (route == Route::escape)
            {
                sendKeyThroughWindowSystem (chooserWindow, 0xff1b);
            }
            else if (route == Route::closeRequest)
            {
                askWindowToClose (chooserWindow);
            }
            else if (route == Route::closeRequestWhileAskingToReplace)
            {
                auto* browser = findComponent<juce::FileBrowserComponent> (*box);
                ASSERT_NE (browser, nullptr);
                browser->setRoot (folder);
                browser->setFileName (chooser.file);   // saved by the confirm route
                auto* confirm = findButtonWithText (*box, chooser.confirm);
                ASSERT_TRUE (runMessageLoopUntil ([confirm] { return confirm->isEnabled(); }));
                Input::click (*confirm);
                ASSERT_NE (waitForDesktopWindow<juce::AlertWindow>(), nullptr) << "the chooser asks whether to replace the file";
                pumpMessages (100);
                askWindowToClose (chooserWindow);
            }
            else if (route == Route::altF4)
            {
                typeKeyOnKeyboard (0xffc1, { 0xffe9 });   // F4 with Alt_L held
            }
            else
            {
                typeTextOnKeyboard (folder.getChildFile (chooser.typedFile).getFullPathName().toRawUTF8());
                typeKeyOnKeyboard (0xff0d);   // Return
            }

            ASSERT_TRUE (runMessageLoopUntil ([&box] { return box == nullptr; }));
            pumpMessages (30);

            EXPECT_EQ (findDesktopWindow<juce::AlertWindow>(), nullptr) << "no question left on the screen";
            expectEditorHasTheKeys (harness, editor);
        }
    }

    // What was chosen was used; a chooser closed as a window chose nothing.
    EXPECT_TRUE (runMessageLoopUntil ([&harness] { return harness.processor().soundboardEngine.padHasSample (0); }));
    EXPECT_TRUE (runMessageLoopUntil ([&harness] { return harness.processor().soundboardEngine.padHasSample (5); }))
        << "the typed path";

    for (int pad = 1; pad < 5; ++pad)
        EXPECT_FALSE (harness.processor().soundboardEngine.padHasSample (pad)) << pad;

    EXPECT_EQ (view->topBar.presetNameButton.getButtonText(), "Typed");
    EXPECT_TRUE (folder.getChildFile ("Song.zvpreset").existsAsFile());
    EXPECT_TRUE (folder.getChildFile ("Exported.zvpreset").existsAsFile());
}

TEST (EditorWindow, HotkeysActAfterAltF4WhicheverKeyIsLetGoFirst)
{
    EditorWithBoundKey shown;
    auto& harness = shown.harness;
    auto& editor = harness.editor();
    auto* view = shown.view;
    ASSERT_NE (view, nullptr);
    const auto editorWindow = (unsigned long) (juce::pointer_sized_uint) editor.getPeer()->getNativeHandle();

    // The windows a user closes with Alt+F4, each opened as a user opens it.
    struct Window { const char* name; std::function<juce::Component*()> open; };
    const Window windows[] {
        { "import chooser", [view]
          {
              view->masterPresets.startImport();
              return static_cast<juce::Component*> (waitForDesktopWindow<juce::FileChooserDialogBox>());
          } },
        { "settings window", [view]
          {
              const auto centre = view->topBar.settingsButton.getScreenBounds().getCentre();
              clickOnScreen (centre.x, centre.y);
              runMessageLoopUntil ([view] { return view->topBar.settingsWindow != nullptr; });
              return static_cast<juce::Component*> (view->topBar.settingsWindow.getComponent());
          } },
    };

    constexpr unsigned long alt = 0xffe9, f4 = 0xffc1;
    const struct { const char* name; std::initializer_list<unsigned long> released; } rolls[] {
        { "F4 let go first", { f4, alt } },
        { "Alt let go first", { alt, f4 } },
    };

    for (const auto& window : windows)
    {
        for (const auto& roll : rolls)
        {
            SCOPED_TRACE (juce::String (window.name) + ", " + roll.name);
            juce::Component::SafePointer<juce::Component> opened (window.open());
            ASSERT_NE (opened, nullptr);
            const auto openedWindow = (unsigned long) (juce::pointer_sized_uint) opened->getTopLevelComponent()->getPeer()->getNativeHandle();
            ASSERT_TRUE (runMessageLoopUntil ([openedWindow] { return windowWithTheKeyboard() == openedWindow; }))
                << "the window manager gives the new window the keyboard";
            // The pointer rests in a corner of the editor that the window does not
            // cover, as a hand off the mouse leaves it: it neither enters nor leaves the
            // editor when the window goes, so it tells the editor nothing of the keys.
            const auto corner = editor.getScreenBounds().getTopLeft() + juce::Point<int> (6, 6);
            moveOnScreen (corner.x, corner.y);
            pumpMessages (50);

            // The window manager takes Alt+F4 and asks the window to close. Now and then
            // it lets a roll pass while it is still settling the new window, as it would
            // for a user's hand: the user presses Alt+F4 again.
            const auto closed = [&opened] { return opened == nullptr || ! opened->isShowing(); };

            for (int attempt = 0; attempt < 4 && ! closed(); ++attempt)
            {
                rollKeysOnKeyboard ({ alt, f4 }, roll.released);
                runMessageLoopUntil (closed, 1500);
            }

            // Where the window manager never took the keys (it does not always, for a
            // window that has just mapped), the keys went to the window instead and
            // nothing is left held: there is nothing this run can tell.
            if (! closed())
                GTEST_SKIP() << "the window manager did not close the " << window.name << " on Alt+F4";
            // The keyboard comes back to the editor's window (the window manager may
            // first keep it itself for a moment), with no word of the mouse.
            focusWindowOf (editor);
            ASSERT_TRUE (runMessageLoopUntil ([editorWindow, &editor]
            {
                return windowWithTheKeyboard() == editorWindow && editor.hasKeyboardFocus (false);
            }));

            const float before = harness.normalisedValue (toggledParam);
            typeKeyOnKeyboard ('a');
            EXPECT_TRUE (runMessageLoopUntil ([&harness, before] { return harness.normalisedValue (toggledParam) != before; }))
                << "the bound key acts at once";
        }
    }
}
