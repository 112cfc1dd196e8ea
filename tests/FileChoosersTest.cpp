/*
 * Checks the app's file choosers and the dialogs they open: drawn in the theme's colours, showing
 * file names in other scripts through fallback fonts, taking a typed folder name, and closing with
 * the window that opened them. Helpers build a folder of named files, open the export chooser by
 * the user's own steps, and compare rendered images pixel by pixel. Each test pumps the message
 * loop until a desktop window shows up, snapshots it, then exits its modal state and waits for it
 * to go, so the next search cannot find a stale window.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "support/WindowSystemEvents.h"
#include "ui/FallbackTypeface.h"
#include "ui/MainView.h"
#include "ui/Themes.h"
#include "ui/settings/SettingsWindow.h"

#include <map>

using namespace testsupport;

namespace
{
    // File names users give their sounds and presets: Chinese, Japanese, Korean, emoji.
    const juce::String otherScripts[] {
        juce::String::fromUTF8 ("\xe5\xa3\xb0\xe9\x9f\xb3"),
        juce::String::fromUTF8 ("\xe3\x81\x93\xe3\x82\x93\xe3\x81\xab\xe3\x81\xa1\xe3\x81\xaf"),
        juce::String::fromUTF8 ("\xec\x95\x88\xeb\x85\x95"),
        juce::String::fromUTF8 ("\xf0\x9f\x8e\xa4 Mic"),
    };

    // Both fallback faces must be installed, or the glyph and pixel checks below would fail on the
    // machine's fonts rather than on the chooser; tests that need them assert this first.
    bool fallbackFontsInstalled()
    {
        const auto installed = juce::Font::findAllTypefaceNames();
        return installed.contains ("Droid Sans Fallback") && installed.contains ("Symbola");
    }

    /** A folder holding each name as a sound and as a preset file, and a plain one,
        after a fresh start (no pad holds a sound). */
    juce::File folderOfNames()
    {
        // Writes four names times two extensions plus the two plain files: five .wav and five
        // .zvpreset files. Each chooser later waits for exactly five rows, so it lists only one of
        // the two extensions.
        clearSettingsFolder();
        const auto folder = settingsFolder().getSiblingFile ("names");
        folder.createDirectory();

        for (const auto& name : otherScripts)
            for (const auto* extension : { ".wav", ".zvpreset" })
                writeFile (folder.getChildFile (name + extension), "x");

        writeFile (folder.getChildFile ("plain.wav"), "x");
        writeFile (folder.getChildFile ("plain.zvpreset"), "x");
        return folder;
    }

    // Averages the absolute red, green and blue differences over every pixel, on the 0..255 scale,
    // ignoring alpha; e.g. a red difference of 3 on every pixel gives 3 / 3 = 1.0. Pixels are read
    // at a's size, so b must be at least as large.
    double meanDifference (const juce::Image& a, const juce::Image& b)
    {
        double sum = 0.0;

        for (int y = 0; y < a.getHeight(); ++y)
            for (int x = 0; x < a.getWidth(); ++x)
            {
                const auto p = a.getPixelAt (x, y), q = b.getPixelAt (x, y);
                sum += std::abs (p.getRed() - q.getRed()) + std::abs (p.getGreen() - q.getGreen())
                     + std::abs (p.getBlue() - q.getBlue());
            }

        return sum / (3.0 * a.getWidth() * a.getHeight());
    }

    juce::Colour mostCommonColour (const juce::Image& image)
    {
        // Alpha is forced to 255 so pixels count by colour alone; on a tie, max_element keeps the
        // first maximum, which is the lowest ARGB key in map order.
        std::map<juce::uint32, int> counts;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[image.getPixelAt (x, y).withAlpha ((juce::uint8) 255).getARGB()];

        return juce::Colour (std::max_element (counts.begin(), counts.end(),
                                               [] (const auto& a, const auto& b) { return a.second < b.second; })->first);
    }

    /** A name drawn as a row of the browser's list draws it: left-aligned from x = 32 at
        0.7 of the row's height, on the list's background. */
    juce::Image drawName (const juce::String& name, const juce::Font& font, juce::Colour text, juce::Colour background,
                          int width, int height)
    {
        juce::Image image (juce::Image::RGB, width, height, true);
        juce::Graphics g (image);
        g.fillAll (background);
        g.setColour (text);
        g.setFont (font);
        // The text starts at the image's own left edge and fits into one line; callers crop their
        // snapshot from x = 32, so both images line up.
        g.drawFittedText (name, 0, 0, width, height, juce::Justification::centredLeft, 1);
        return image;
    }

    /** Saves a user preset and opens its export chooser, as a user does, on the folder;
        nullptr if the chooser does not come up. */
    juce::FileChooserDialogBox* openExportChooserIn (MainView& view, const juce::File& folder)
    {
        // Export works on a saved user preset, so no chooser is opened when saving fails.
        if (! saveUserPreset (view, "Song"))
            return nullptr;

        // Export first shows an author dialog; the chooser appears only once its Export button is
        // clicked. If either is missing, nothing is clicked and the wait below finds no chooser.
        view.masterPresets.startExport();

        if (auto* authorDialog = view.masterPresets.getExportDialog())
            if (auto* exportButton = findButtonWithText (*authorDialog, "Export"))
                Input::click (*exportButton);

        auto* box = waitForDesktopWindow<juce::FileChooserDialogBox>();

        // The root is set only when a chooser with a browser came up, so callers must still check
        // the returned box.
        if (auto* browser = box != nullptr ? findComponent<juce::FileBrowserComponent> (*box) : nullptr)
            browser->setRoot (folder);

        return box;
    }

    /** The same, in the harness's editor, which it puts on the desktop first. */
    juce::FileChooserDialogBox* openExportChooserIn (EditorHarness& harness, const juce::File& folder)
    {
        harness.showOnDesktop();
        auto* view = findComponent<MainView> (harness.editor());
        // A missing MainView also gives nullptr, which callers treat like a chooser that never
        // came up.
        return view != nullptr ? openExportChooserIn (*view, folder) : nullptr;
    }
} // namespace

TEST (FileChoosers, JucesBrowserDrawsInTheThemeAndShowsNamesInEveryScript)
{
    // The message names the packages that supply the two faces.
    ASSERT_TRUE (fallbackFontsInstalled()) << "fonts-droid-fallback and fonts-symbola (scripts/dependencies.txt)";
    const auto folder = folderOfNames();

    // A dark theme and the light one.
    for (const int theme : { 0, 7 })
    {
        const ScopedTheme chosen (theme);
        const auto& palette = getThemePalette (theme);
        EditorHarness harness;
        harness.showOnDesktop();
        auto* view = findComponent<MainView> (harness.editor());
        ASSERT_NE (view, nullptr);

        // Each chooser is opened as a user opens it: the pad chooser through the stage button and
        // then pad 0.
        struct Chooser { const char* name; std::function<void()> open; };
        const Chooser choosers[] {
            { "pad", [view]
              {
                  Input::click (view->topBar.stageButton);
                  Input::click (view->stageView.getPad (0));
              } },
            { "import", [view] { view->masterPresets.startImport(); } },
        };

        for (const auto& chooser : choosers)
        {
            SCOPED_TRACE (juce::String (chooser.name) + " chooser, theme " + juce::String (theme));
            chooser.open();
            auto* box = waitForDesktopWindow<juce::FileChooserDialogBox>();
            ASSERT_NE (box, nullptr);

            auto* browser = findComponent<juce::FileBrowserComponent> (*box);
            auto* list = findComponent<juce::FileListComponent> (*box);
            ASSERT_NE (browser, nullptr);
            ASSERT_NE (list, nullptr);
            // Pointing the browser at the names folder makes both choosers list the same five
            // files.
            browser->setRoot (folder);
            auto& files = list->directoryContentsList;
            // Rows exist only once the directory scan finishes; drawing is checked after that and
            // after some messages have been pumped so the list has repainted.
            ASSERT_TRUE (runMessageLoopUntil ([&files] { return ! files.isStillLoading() && files.getNumFiles() == 5; }));
            pumpMessages (50);

            const auto image = snapshot (*box);
            writeSnapshot (image, juce::String ("file-chooser-") + chooser.name + "-theme-" + juce::String (theme));

            // The window and its list are the theme's panel, not JUCE's blue-grey.
            EXPECT_EQ (mostCommonColour (image).getARGB(), palette.panel.getARGB());
            // Besides the pixels, the window's background colour id is also the panel colour.
            EXPECT_EQ (box->findColour (juce::ResizableWindow::backgroundColourId).getARGB(), palette.panel.getARGB());

            // Each name in another script draws as the fallback font draws it, not as the
            // plain font's empty boxes.
            const auto textColour = list->findColour (juce::DirectoryContentsDisplayComponent::textColourId);
            // Reference images use the list's own text and background colours, so only the
            // typeface can make them differ from the snapshot.
            const auto listBackground = list->findColour (juce::ListBox::backgroundColourId);

            for (int row = 0; row < files.getNumFiles(); ++row)
            {
                const auto name = files.getFile (row).getFileName();

                // The plain names draw the same in both fonts, so they would fail the check that
                // the drawing differs from the plain font's.
                if (name.startsWith ("plain"))
                    continue;

                SCOPED_TRACE (name.toStdString());
                // The row's rectangle is mapped into the box's coordinates to match the snapshot
                // of the whole box.
                const auto rowArea = box->getLocalArea (list, list->getRowPosition (row, true));
                // The name column ends at 0.7 of the row's width; for a 400 px row that is 280 -
                // 32 = 248 px, cropped from x = 32.
                const int nameWidth = juce::roundToInt ((float) rowArea.getWidth() * 0.7f) - 32;
                const auto drawn = image.getClippedImage (rowArea.withTrimmedLeft (32).withWidth (nameWidth));
                const auto font = juce::Font ((float) rowArea.getHeight() * 0.7f);

                const auto withFallback = drawName (name, FallbackTypeface::fontFor (name, font), textColour, listBackground,
                                                    drawn.getWidth(), drawn.getHeight());
                const auto withBoxes = drawName (name, font, textColour, listBackground, drawn.getWidth(), drawn.getHeight());

                // Close to the fallback drawing (under 0.5 per channel) and clearly unlike the
                // plain one (over 1.0) means the list really uses the fallback face.
                EXPECT_LT (meanDifference (drawn, withFallback), 0.5);
                EXPECT_GT (meanDifference (drawn, withBoxes), 1.0);
            }

            // The chooser must be gone before the next one opens, or waitForDesktopWindow could
            // return the old box.
            box->exitModalState (0);
            ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::FileChooserDialogBox>() == nullptr; }));
        }
    }
}

TEST (FileChoosers, ATypedNameInAnotherScriptShowsItsCharacters)
{
    ASSERT_TRUE (fallbackFontsInstalled());
    EditorHarness harness;
    harness.showOnDesktop();
    auto* view = findComponent<MainView> (harness.editor());
    ASSERT_NE (view, nullptr);

    view->masterPresets.startImport();
    auto* box = waitForDesktopWindow<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    // Key presses go to the focused window, so the chooser's window takes focus first.
    focusWindowOf (*box);

    // The file name field, typed into with the keyboard.
    auto* field = findComponent<juce::TextEditor> (*box, [] (juce::TextEditor& editor) { return ! editor.isReadOnly(); });
    ASSERT_NE (field, nullptr);
    Input::click (*field);

    const auto name = otherScripts[0] + otherScripts[3];

    // The pointer walks whole Unicode characters, not bytes, so each key press carries one
    // character as its text.
    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto character = p.getAndAdvance();
        Input::key (*box, juce::KeyPress ((int) character, {}, character));
    }

    // Typing must arrive in full before the pixels are judged, or a failure would be blamed on
    // drawing.
    ASSERT_EQ (field->getText(), name);
    pumpMessages (50);
    const auto typed = snapshot (*field);
    writeSnapshot (snapshot (*box), "file-chooser-typed-name");

    // Every character has its glyph, and the field does not draw what the plain font
    // would (its empty boxes).
    auto typeface = field->getFont().getTypefacePtr();

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
        EXPECT_TRUE (FallbackTypeface::hasGlyph (*typeface, p.getAndAdvance()));

    // Redrawing the same text in a plain font of the same height gives the image the plain font
    // would produce; the typed snapshot must differ from it by more than 1.0.
    field->applyFontToAllText (juce::Font (field->getFont().getHeight()));
    pumpMessages (20);
    EXPECT_GT (meanDifference (typed, snapshot (*field)), 1.0);

    box->exitModalState (0);
    ASSERT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::FileChooserDialogBox>() == nullptr; }));
}

TEST (FileChoosers, TheNewFolderDialogOfTheExportChooserIsDrawnInTheThemeAndTakesATypedName)
{
    const auto folder = folderOfNames();
    const ScopedTheme light (7);
    EditorHarness harness;
    auto* box = openExportChooserIn (harness, folder);
    ASSERT_NE (box, nullptr);

    auto* newFolder = findButtonWithText (*box, "New Folder");
    ASSERT_NE (newFolder, nullptr);
    // A click on a button that is not yet showing would be lost.
    ASSERT_TRUE (runMessageLoopUntil ([newFolder] { return newFolder->isShowing(); }));

    // On a busy machine the chooser's window may not take a click yet as it first
    // shows: the button is clicked again until the dialog comes.
    juce::AlertWindow* dialog = nullptr;
    const auto dialogShows = [&dialog]
    {
        dialog = findDesktopWindow<juce::AlertWindow>();
        // A dialog still on the default look-and-feel does not count, so the check waits until it
        // is themed.
        return dialog != nullptr && &dialog->getLookAndFeel() != &juce::LookAndFeel::getDefaultLookAndFeel();
    };

    // The check runs before each click, so there is no click once the dialog is up; there are at
    // most three clicks, each followed by a wait of up to 2000.
    for (int attempt = 0; attempt < 3 && ! dialogShows(); ++attempt)
    {
        Input::click (*newFolder);
        runMessageLoopUntil (dialogShows, 2000);
    }

    ASSERT_TRUE (dialogShows());
    pumpMessages (50);
    // The dialog shares the editor's look-and-feel object, not a copy with the same colours.
    EXPECT_EQ (&dialog->getLookAndFeel(), &harness.editor().getLookAndFeel());

    const auto image = snapshot (*dialog);
    writeSnapshot (image, "file-chooser-new-folder-theme-7");
    EXPECT_EQ (mostCommonColour (image).getARGB(), getThemePalette (7).panel.getARGB());

    // The name is typed at once, on the keyboard, and Return creates the folder.
    const auto dialogWindow = (unsigned long) (juce::pointer_sized_uint) dialog->getPeer()->getNativeHandle();
    // Text is typed through the window system's keyboard, so it reaches the dialog only once the
    // dialog's native window holds keyboard focus.
    ASSERT_TRUE (runMessageLoopUntil ([dialogWindow] { return windowWithTheKeyboard() == dialogWindow; }));
    pumpMessages (50);
    typeTextOnKeyboard ("Takes");
    typeKeyOnKeyboard (0xff0d);   // Return
    // The folder appearing and the dialog closing together show that Return confirmed the typed
    // name.
    EXPECT_TRUE (runMessageLoopUntil ([&folder] { return folder.getChildFile ("Takes").isDirectory(); }));
    EXPECT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::AlertWindow>() == nullptr; }));

    box->exitModalState (0);
    // No modal components left means both the chooser and its dialog are gone.
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
}

TEST (FileChoosers, TheQuestionBeforeReplacingAFileShowsItsNameInEveryScript)
{
    ASSERT_TRUE (fallbackFontsInstalled());
    const auto folder = folderOfNames();
    // The file is written before Save, so saving under this name raises the question whether to
    // replace it.
    const auto name = "Vox " + otherScripts[1] + " " + otherScripts[3] + ".zvpreset";
    writeFile (folder.getChildFile (name), "an older file");

    EditorHarness harness;
    auto* box = openExportChooserIn (harness, folder);
    ASSERT_NE (box, nullptr);
    findComponent<juce::FileBrowserComponent> (*box)->setFileName (name);
    auto* save = findButtonWithText (*box, "Save");
    // Save stays disabled until the browser has taken the file name.
    ASSERT_TRUE (runMessageLoopUntil ([save] { return save->isEnabled(); }));
    Input::click (*save);

    auto* question = waitForDesktopWindow<juce::AlertWindow>();
    ASSERT_NE (question, nullptr);
    EXPECT_EQ (question->getName(), "File already exists");
    pumpMessages (50);
    writeSnapshot (snapshot (*question), "file-chooser-replace-question");

    // The question lays its text out in this font: every character of the name has
    // its own glyph there, none the empty box.
    const auto font = question->getLookAndFeel().getAlertWindowMessageFont();

    for (auto p = name.getCharPointer(); ! p.isEmpty();)
    {
        const auto character = p.getAndAdvance();
        EXPECT_TRUE (FallbackTypeface::hasGlyph (*font.getTypefacePtr(), character)) << (int) character;
    }

    // The question is closed before the chooser under it; the file's unchanged contents then show
    // that declining replaced nothing.
    question->exitModalState (0);
    box->exitModalState (0);
    EXPECT_TRUE (runMessageLoopUntil ([] { return juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0; }));
    EXPECT_EQ (folder.getChildFile (name).loadFileAsString(), "an older file");
}

TEST (FileChoosers, ChoosersAndWhatTheyOpenedGoWithTheirWindow)
{
    const auto folder = folderOfNames();
    // openExportChooserIn saves a preset named Song, so this file makes the export case's Save
    // raise the replace question.
    const auto taken = folder.getChildFile ("Song.zvpreset");
    writeFile (taken, "an older file");

    // Nothing may be left: no chooser, no question and no modal component at all.
    const auto nothingLeft = []
    {
        return findDesktopWindow<juce::FileChooserDialogBox>() == nullptr && findDesktopWindow<juce::AlertWindow>() == nullptr
            && juce::ModalComponentManager::getInstance()->getNumModalComponents() == 0;
    };

    struct Case { const char* what; std::function<void (EditorHarness&, MainView&)> open; };
    const Case cases[] {
        { "the import chooser", [] (EditorHarness&, MainView& view) { view.masterPresets.startImport(); } },
        { "the pad chooser", [] (EditorHarness&, MainView& view)
          {
              view.setStageMode (true);
              Input::click (view.stageView.getPad (5));
          } },
        { "the export chooser's question before it replaces a file", [&folder] (EditorHarness&, MainView& view)
          {
              auto* box = openExportChooserIn (view, folder);

              // Without a box the lambda returns early, and the check on the chooser's window
              // below then fails for this case.
              if (box == nullptr)
                  return;

              findComponent<juce::FileBrowserComponent> (*box)->setFileName ("Song.zvpreset");
              auto* save = findButtonWithText (*box, "Save");
              runMessageLoopUntil ([save] { return save->isEnabled(); });
              Input::click (*save);
              EXPECT_TRUE (runMessageLoopUntil ([] { return findDesktopWindow<juce::AlertWindow>() != nullptr; }))
                  << "the question is up";
          } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorHarness harness;
        harness.showOnDesktop();
        auto* view = findComponent<MainView> (harness.editor());
        ASSERT_NE (view, nullptr);

        c.open (harness, *view);
        // Every case, the question case included, must still have its chooser up when the editor
        // closes.
        ASSERT_NE (findDesktopWindow<juce::FileChooserDialogBox>(), nullptr);

        // Closing the editor must take down the chooser and anything it opened, with no file
        // chosen.
        harness.closeEditor();
        EXPECT_TRUE (runMessageLoopUntil (nothingLeft));
        // Pad 5 holding no sample shows that closing loaded nothing into the pad whose chooser was
        // open.
        EXPECT_FALSE (harness.processor().soundboardEngine.padHasSample (5));
    }

    // The question closing with the window must not have replaced the older file.
    EXPECT_EQ (taken.loadFileAsString(), "an older file");

    // The settings window's chooser, drawn in that window's look-and-feel.
    ZorvikAudioProcessor processor;
    auto window = std::make_unique<SettingsWindow> (processor);
    window->toFront (true);
    ASSERT_TRUE (runMessageLoopUntil ([&window] { return window->isShowing(); }));
    Input::click (window->getContent().generalPage.importButton);
    auto* box = waitForDesktopWindow<juce::FileChooserDialogBox>();
    ASSERT_NE (box, nullptr);
    // The settings window's chooser takes that window's look-and-feel, not the editor's.
    EXPECT_EQ (&box->getLookAndFeel(), &window->getLookAndFeel());

    // Destroying the settings window must also close the chooser it opened.
    window.reset();
    EXPECT_TRUE (runMessageLoopUntil (nothingLeft));
}
