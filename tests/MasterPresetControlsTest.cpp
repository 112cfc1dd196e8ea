/*
 * Tests drive the editor's master preset controls in the top bar, and the instrument-EQ preset
 * row, the way a user does: clicking buttons, filling in dialogs and pumping the message loop so
 * that asynchronous callbacks run. The PresetControls fixture clears the settings folder and opens
 * an editor before each test, then clears the folder again afterwards. EqPresetRow builds an
 * InstrumentEqPresetControls on its own and wires the category, gains reader and gains setter to
 * its own fields, so tests can switch category and count how often gains were applied. Failed
 * writes are provoked with a scoped file size limit. The checks then read the message box the
 * controls keep and the stores read back from disk.
 */
#include "support/EditorHarness.h"
#include "support/TestSupport.h"

#include "engine/ParamIDs.h"
#include "presets/MasterPresetStores.h"
#include "presets/PresetParameters.h"
#include "presets/InstrumentEqPreset.h"
#include "engine/effects/InstrumentEqCategories.h"
#include "support/ParameterHost.h"
#include "ui/InstrumentEqPresetControls.h"
#include "ui/InstrumentEqView.h"
#include "ui/MainView.h"

#include <gtest/gtest.h>

// The top bar's preset buttons seen as a performer uses them: each button does what
// it says, every dialog and message belongs to the editor and goes with it, and a
// store that cannot be written is reported instead of pretending success.

using testsupport::EditorHarness;
using testsupport::pumpMessages;

namespace
{
    // Each test gets a freshly opened editor over an empty settings folder.
    class PresetControls : public ::testing::Test
    {
    protected:
        void SetUp() override
        {
            // Clear before opening the editor so the stores start empty. Leftover user presets or
            // favorites would change the button states and menu names the tests expect.
            testsupport::clearSettingsFolder();
            harness.openEditor();
        }

        // Clearing again keeps this test's files away from later tests, including the plain TESTs
        // below, which use the same folder.
        void TearDown() override { testsupport::clearSettingsFolder(); }

        // Looks up the MainView inside the editor on each call and dereferences it unchecked, so
        // every caller needs an open editor.
        MainView& view()                    { return *testsupport::findComponent<MainView> (harness.editor()); }
        TopBar& bar()                       { return view().topBar; }
        MasterPresetControls& controls()    { return view().masterPresets; }

        /** Types a name into the open save dialog and confirms it. */
        void saveAs (const juce::String& name)
        {
            // The dialog opens through the message loop, hence the pump before it is looked up.
            bar().savePresetButton.triggerClick();
            pumpMessages();
            auto* dialog = controls().getSaveDialog();
            // An ASSERT in a void helper returns only from the helper; the calling test carries
            // on.
            ASSERT_NE (dialog, nullptr);
            dialog->getTextEditor ("name")->setText (name);
            // A modal result of 1 counts as confirming. The second pump delivers the callback that
            // stores the preset under the typed name.
            dialog->exitModalState (1);
            pumpMessages();
        }

        EditorHarness harness;
    };
} // namespace

TEST_F (PresetControls, ButtonsShowWhatIsCurrent)
{
    // With no current preset, delete is hidden and favorite is disabled.
    EXPECT_FALSE (bar().deletePresetButton.isVisible());
    EXPECT_FALSE (bar().favoriteButton.isEnabled());

    saveAs ("  Chapel  ");
    // The surrounding spaces are trimmed, so "  Chapel  " shows as "Chapel".
    EXPECT_EQ (bar().presetNameButton.getButtonText(), "Chapel");
    EXPECT_TRUE (bar().deletePresetButton.isVisible());
    EXPECT_TRUE (bar().favoriteButton.isEnabled());
    EXPECT_EQ (controls().getSaveDialog(), nullptr);

    bar().favoriteButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (bar().favoriteButton.getButtonText(), "Unfavorite");
    // Favoriting writes the name to the favorites store and flips the button text.
    EXPECT_EQ (loadFavoritePresets(), juce::StringArray ("Chapel"));

    bar().nextPresetButton.triggerClick();
    pumpMessages();
    EXPECT_NE (bar().presetNameButton.getButtonText(), "Chapel");
    EXPECT_FALSE (bar().deletePresetButton.isVisible()) << "factory presets cannot be deleted";

    // Return to the user preset so that the delete acts on "Chapel"; after it, the store is empty
    // and the name button shows noPresetText.
    controls().applyByName ("Chapel");
    bar().deletePresetButton.triggerClick();
    pumpMessages();
    EXPECT_EQ (bar().presetNameButton.getButtonText(), MasterPresetControls::noPresetText);
    EXPECT_FALSE (bar().favoriteButton.isEnabled());
    EXPECT_TRUE (loadUserPresets().empty());
}

// Menu ids are one-based into the names the menu was built with. Id 0 means dismissed, "Mine" at
// index k gets id k+1, and names.size()+1 is one past the last item, so it changes nothing.
TEST_F (PresetControls, MenuIdsApplyTheNamesTheMenuWasBuiltWith)
{
    saveAs ("Mine");
    const auto names = controls().getMenuNames();
    ASSERT_EQ (names[0], "Default");

    // A marker value of 77 shows whether any preset was applied.
    setPlainParameterValue (harness.processor().apvts, ParamIDs::power_amount, 77.0f);
    controls().handleMenuResult (0, names);
    EXPECT_EQ (harness.plainValue (ParamIDs::power_amount), 77.0f) << "a dismissed menu changes nothing";

    controls().handleMenuResult (names.indexOf ("Mine") + 1, names);
    EXPECT_EQ (controls().getLibrary().getCurrentName(), "Mine");
    // Applying "Mine" loads the value saved before the marker was set, so it is no longer 77.
    EXPECT_NE (harness.plainValue (ParamIDs::power_amount), 77.0f);

    controls().handleMenuResult (names.size() + 1, names);
    EXPECT_EQ (controls().getLibrary().getCurrentName(), "Mine");
}

TEST_F (PresetControls, AStoreThatCannotBeWrittenIsReported)
{
    {
        // The size limit lasts only for this block, so later writes in the test are not limited.
        testsupport::ScopedFileSizeLimit fullDisk (16);
        saveAs ("Lost");
    }

    auto* box = controls().getMessageBox();
    ASSERT_NE (box, nullptr);
    EXPECT_EQ (box->getName(), "Couldn't Save Preset");
    // The message names the user presets file, so the user can see which store failed.
    EXPECT_TRUE (controls().getMessageText().contains (getUserPresetsFile().getFullPathName()));
    EXPECT_EQ (bar().presetNameButton.getButtonText(), "Lost") << "kept in memory, still exportable";
}

// A preset whose write failed stays in memory, and the next successful save writes it together
// with the new one, in save order.
TEST_F (PresetControls, APresetWhoseWriteFailedIsWrittenByTheNextSave)
{
    {
        testsupport::ScopedFileSizeLimit fullDisk (16);
        saveAs ("Lost");
    }

    ASSERT_NE (controls().getMessageBox(), nullptr);
    EXPECT_TRUE (controls().getMessageText().contains ("kept"));
    // Dismiss the first message so that a box seen after the next save could only come from a new
    // failure.
    controls().getMessageBox()->exitModalState (0);
    pumpMessages();

    saveAs ("Next");
    EXPECT_EQ (controls().getMessageBox(), nullptr) << "the second save succeeded";

    juce::StringArray stored;
    for (const auto& preset : loadUserPresets())
        stored.add (preset.name);

    EXPECT_EQ (stored, juce::StringArray ({ "Lost", "Next" }));
}

// The file sits in an "exports" folder beside the settings folder, and its values nest deeper than
// the 8-level limit the message reports.
TEST_F (PresetControls, AnImportRefusedByALimitSaysWhichOne)
{
    const auto file = testsupport::settingsFolder().getSiblingFile ("exports").getChildFile ("deep.zvpreset");
    testsupport::writeFile (file, R"({ "name": "Deep", "values": [ [[[[[[[[1]]]]]]]] ] })");

    controls().importFile (file);

    ASSERT_NE (controls().getMessageBox(), nullptr);
    EXPECT_EQ (controls().getMessageBox()->getName(), "Import Failed");
    // The message names the file by its file name only and states which limit refused it.
    EXPECT_EQ (controls().getMessageText(), "\"deep.zvpreset\" wasn't imported: it is nested more than 8 levels deep.");
}

// The cases cover the typed name: without the extension it gets ".zvpreset" added, with another
// extension it gets ".zvpreset" appended, and an extension in other case is kept. "taken" only
// collides once the extension is added, so that is the case where the replace question is asked.
TEST_F (PresetControls, AnExportTypedWithoutTheExtensionGetsIt)
{
    // The file chooser is looked up among desktop windows, so the editor is shown on the desktop.
    harness.showOnDesktop();
    saveAs ("Song");

    const auto folder = testsupport::settingsFolder().getSiblingFile ("exports");
    const auto taken = folder.getChildFile ("taken.zvpreset");
    testsupport::writeFile (taken, "an older file");

    const struct { const char* typed; const char* written; bool asksFirst; } cases[] = {
        { "song",          "song.zvpreset",      false },
        { "song.json",     "song.json.zvpreset", false },
        { "Loud.ZVPRESET", "Loud.ZVPRESET",      false },
        { "taken",         "taken.zvpreset",     true },   // the chooser asked about "taken" only
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.typed);

        // "Export Selected Preset...", an author, then the chooser as the user fills it in.
        controls().startExport();
        auto* authorDialog = controls().getExportDialog();
        ASSERT_NE (authorDialog, nullptr);
        authorDialog->getTextEditor ("author")->setText ("Me");
        authorDialog->exitModalState (1);

        // A SafePointer turns null if the chooser is deleted while the loop runs.
        juce::Component::SafePointer<juce::FileChooserDialogBox> chooser;
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&chooser]
        {
            chooser = testsupport::findDesktopWindow<juce::FileChooserDialogBox>();
            return chooser != nullptr;
        }));

        auto* browser = testsupport::findComponent<juce::FileBrowserComponent> (*chooser);
        ASSERT_NE (browser, nullptr);
        // The root is set to the exports folder so the typed name resolves inside it.
        browser->setRoot (folder);
        browser->setFileName (c.typed);
        testsupport::Input::click (*testsupport::findButtonWithText (*chooser, "Save"));
        // Give the chooser time to close and the write, or the replace question, to happen.
        pumpMessages (100);

        if (c.asksFirst)
        {
            auto* question = controls().getReplaceDialog();
            ASSERT_NE (question, nullptr);
            EXPECT_EQ (taken.loadFileAsString(), "an older file") << "nothing replaced before the answer";
            // A result of 1 answers yes, and only then is the older file replaced.
            question->exitModalState (1);
            pumpMessages();
        }

        MasterPreset written;
        // The file under the expected name must read back as the current preset, with the author
        // typed into the first dialog.
        ASSERT_TRUE (readMasterPresetFile (folder.getChildFile (c.written), written));
        EXPECT_EQ (written.name, "Song");
        EXPECT_EQ (written.author, "Me");

        // When the extension was added, nothing may be written under the bare typed name; for
        // example, "song" leaves no file named "song".
        if (juce::String (c.typed) != c.written)
            EXPECT_FALSE (folder.getChildFile (c.typed).exists());
    }
}

// The save dialogs as a user meets them through the window: a click on "+", the name
// field already has the keyboard with its text selected, the typed name replaces it
// and Return saves under that name.
TEST_F (PresetControls, SaveDialogsTakeTheTypedNameFromTheKeyboard)
{
    using testsupport::Input;
    harness.showOnDesktop();
    // Key events are sent to whichever component has focus, so the editor's window must hold the
    // keyboard.
    testsupport::focusWindowOf (harness.editor());

    // Each save route supplies its "+" button, a getter for its dialog and a reader of the names
    // saved so far, so one loop checks both routes.
    struct Case
    {
        const char* what;
        std::function<juce::Button&()> plus;
        std::function<juce::AlertWindow*()> dialog;
        std::function<juce::StringArray()> savedNames;
    };

    // Taken once; the lambdas below capture it by reference, and it outlives the loop.
    auto& eqRow = view().instrumentEqView.getPresetControls();
    const Case cases[] {
        { "master preset", [this]() -> juce::Button& { return bar().savePresetButton; },
          [this] { return controls().getSaveDialog(); },
          [this] { juce::StringArray names; for (auto& p : controls().getLibrary().getUserPresets()) names.add (p.name); return names; } },
        { "instrument EQ preset", [&eqRow]() -> juce::Button& { return eqRow.saveButton; },
          [&eqRow] { return eqRow.getSaveDialog(); },
          [&eqRow] { juce::StringArray names; for (auto& p : eqRow.getLibrary().getPresets()) names.add (p.name); return names; } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);

        // The EQ view is opened first so that its row's save button is on screen and clickable.
        if (juce::String (c.what).contains ("EQ"))
        {
            view().openInstrumentEq();
            pumpMessages (60);
        }

        Input::click (c.plus());
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&c] { return c.dialog() != nullptr; }));
        auto* dialog = c.dialog();
        auto* field = dialog->getTextEditor ("name");
        ASSERT_NE (field, nullptr);
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([field] { return field->hasKeyboardFocus (false); }))
            << "the name field takes the keyboard";
        // The default name starts selected, so the first typed character replaces it.
        EXPECT_EQ (field->getHighlightedText(), "My Preset");
        pumpMessages (50);   // the dialog's own start-up messages, long delivered when a person types

        // Typed into whatever window the keyboard is in, as the window system sends it.
        auto* focused = juce::Component::getCurrentlyFocusedComponent();
        // Keys go to whatever has focus, not straight to the field, so the name arrives only if
        // the field really took the keyboard.
        ASSERT_NE (focused, nullptr);

        for (const auto character : juce::String ("Stage Mix"))
            Input::key (*focused, juce::KeyPress ((int) character, {}, character));

        Input::key (*focused, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_TRUE (testsupport::runMessageLoopUntil ([&c] { return c.dialog() == nullptr; })) << "Return saves";
        // On failure, the names that were actually saved are printed.
        EXPECT_TRUE (c.savedNames().contains ("Stage Mix")) << c.savedNames().joinIntoString (", ");
    }
}

TEST_F (PresetControls, AReplacedDialogsCallbackLeavesItsSuccessorAlone)
{
    // A second startSave replaces the first dialog. The first dialog's late callback, with result
    // 0, must neither clear the stored pointer nor close the second dialog.
    controls().startSave();
    auto* first = controls().getSaveDialog();
    controls().startSave();
    auto* second = controls().getSaveDialog();
    ASSERT_NE (second, nullptr);
    EXPECT_NE (first, second);

    // JUCE calls the first dialog's callback with 0 once it has gone.
    pumpMessages (100);
    EXPECT_EQ (controls().getSaveDialog(), second);
    EXPECT_TRUE (second->isCurrentlyModal());
}

TEST_F (PresetControls, DialogsAndMessagesLeftOpenGoWithTheEditor)
{
    harness.showOnDesktop();
    // With a current preset, then an open export dialog and the open preset menu, closing the
    // editor must take all of them down.
    saveAs ("Open");

    controls().startExport();
    pumpMessages();
    ASSERT_NE (controls().getExportDialog(), nullptr);

    bar().presetNameButton.triggerClick();   // the preset menu
    pumpMessages();

    harness.closeEditor();
    // Give deferred deletion and the closing callbacks time to run.
    pumpMessages (200);

    for (auto* window : testsupport::desktopWindows())
        EXPECT_EQ (dynamic_cast<juce::AlertWindow*> (window), nullptr) << "left behind: " << window->getName();

    auto* modal = juce::ModalComponentManager::getInstance();
    // Each component still modal is reported by type and name.
    for (int i = 0; i < modal->getNumModalComponents(); ++i)
        ADD_FAILURE() << "still modal: " << typeid (*modal->getModalComponent (i)).name() << " " << modal->getModalComponent (i)->getName();
}

//==============================================================================
namespace
{
    /** The preset row with a stand-in for the instrument-EQ view around it. */
    struct EqPresetRow
    {
        // The row opens dialogs on the desktop shared with other test processes.
        bool desktopClaimed = (testsupport::claimDesktop(), true);
        // Returned through the row's category callback. Tests change it and then call
        // refreshPresetList.
        juce::String category = "Piano";
        // Read by the row when it saves; overwritten by the apply callback, which also counts
        // calls in applied.
        InstrumentEqPresetControls::Gains gains {};
        int applied = 0;

        // Declared after the fields its callbacks use, so those fields exist before the row does.
        // The lambdas capture this, so an EqPresetRow must not be copied or moved.
        InstrumentEqPresetControls row { { [this] { return category; },
                                           [this] { return gains; },
                                           [this] (const InstrumentEqPresetControls::Gains& g) { gains = g; ++applied; } } };

        void saveAs (const juce::String& name)
        {
            // Starts the save directly rather than through a button click, then confirms it as the
            // fixture's saveAs does.
            row.startSave();
            ASSERT_NE (row.getSaveDialog(), nullptr);
            row.getSaveDialog()->getTextEditor ("name")->setText (name);
            row.getSaveDialog()->exitModalState (1);
            pumpMessages();
        }

        // The selector's item texts in order; item ids used below start at 1.
        juce::StringArray items() const
        {
            juce::StringArray names;
            for (int i = 0; i < row.presetSelector.getNumItems(); ++i)
                names.add (row.presetSelector.getItemText (i));
            return names;
        }
    };
} // namespace

TEST (InstrumentEqPresetRow, SavesChoosesAndDeletesWithinTheCategory)
{
    testsupport::clearSettingsFolder();
    EqPresetRow view;

    // Seven band gains are saved with the preset.
    view.gains = { 3, 0, 0, 0, 0, 0, -3 };
    view.saveAs ("Ballad");
    EXPECT_EQ (view.items(), juce::StringArray ("Ballad"));
    EXPECT_EQ (view.row.presetSelector.getText(), "Ballad");
    EXPECT_TRUE (view.row.deleteButton.isVisible());
    EXPECT_EQ (view.applied, 0) << "saving does not apply the gains again";

    view.category = "Bass";
    view.row.refreshPresetList();
    // "Bass" has no presets, so the list is empty and delete is hidden.
    EXPECT_TRUE (view.items().isEmpty());
    EXPECT_FALSE (view.row.deleteButton.isVisible());

    view.category = "Piano";
    view.row.refreshPresetList();
    // The gains are cleared so that reselecting "Ballad" (id 1) must apply its stored 3 to the
    // first band synchronously.
    view.gains = {};
    view.row.presetSelector.setSelectedId (1, juce::sendNotificationSync);
    EXPECT_EQ (view.gains[0], 3.0f);
    EXPECT_TRUE (view.row.deleteButton.isVisible());

    // Another instance adds a preset in front; deleting still removes "Ballad" itself.
    auto presets = loadInstrumentEqPresets();
    presets.insert (presets.begin(), { "Other", "Piano", {} });
    saveInstrumentEqPresets (presets);

    // The store now holds [Other, Ballad]; the row deletes by name, so "Other" is what remains.
    view.row.deleteButton.triggerClick();
    pumpMessages();
    ASSERT_EQ (loadInstrumentEqPresets().size(), 1u);
    EXPECT_EQ (loadInstrumentEqPresets()[0].name, "Other");
    EXPECT_EQ (view.gains[0], 3.0f) << "deleting keeps the gains";

    // A delete that cannot be written is reported like a save, and the store survives.
    presets = loadInstrumentEqPresets();
    presets.push_back ({ "Keep", "Piano", {} });
    saveInstrumentEqPresets (presets);
    // After the refresh the Piano list is [Other, Keep], and id 1 selects "Other".
    view.row.refreshPresetList();
    view.row.presetSelector.setSelectedId (1, juce::sendNotificationSync);
    {
        testsupport::ScopedFileSizeLimit fullDisk (16);
        view.row.deleteButton.triggerClick();
        pumpMessages();
    }
    ASSERT_NE (view.row.getMessageBox(), nullptr);
    EXPECT_EQ (view.row.getMessageBox()->getName(), "Couldn't Save Preset");
    // The failed delete leaves both presets on disk.
    EXPECT_EQ (loadInstrumentEqPresets().size(), 2u);
    // These tests have no fixture, so each one cleans up after itself.
    testsupport::clearSettingsFolder();
}

TEST (InstrumentEqPresetRow, DialogAndMessageGoWithTheRow)
{
    testsupport::clearSettingsFolder();
    {
        // The row is destroyed while its save dialog is still open.
        EqPresetRow view;
        view.row.startSave();
        ASSERT_NE (view.row.getSaveDialog(), nullptr);
    }
    pumpMessages (100);
    // No modal component may outlive the row.
    EXPECT_EQ (juce::ModalComponentManager::getInstance()->getNumModalComponents(), 0);
    testsupport::clearSettingsFolder();
}

TEST (InstrumentEqPresetRow, FollowsTheViewsCategory)
{
    testsupport::claimDesktop();
    testsupport::clearSettingsFolder();
    testsupport::ParameterHost host;
    InstrumentEqView view (host.apvts);
    view.setSize (1176, 400);
    auto& row = view.getPresetControls();
    // After setSize, the row fills the area the view reserves for it.
    EXPECT_EQ (row.getBounds(), view.presetControlsArea);

    view.categorySelector.setSelectedItemIndex (2, juce::sendNotificationSync);
    // Confirming without typing saves under the dialog's default name, filed under category 2's
    // name.
    row.startSave();
    row.getSaveDialog()->exitModalState (1);
    pumpMessages();
    ASSERT_EQ (row.presetSelector.getNumItems(), 1);
    EXPECT_EQ (loadInstrumentEqPresets()[0].category, getInstrumentEqCategories()[2].name);

    view.categorySelector.setSelectedItemIndex (3, juce::sendNotificationSync);
    EXPECT_EQ (row.presetSelector.getNumItems(), 0) << "another category, its own presets";

    // A category change from outside is followed too.
    setPlainParameterValue (host.apvts, ParamIDs::instrument_eq_category, 2.0f);
    view.followCategoryParameter();
    EXPECT_EQ (row.presetSelector.getNumItems(), 1);
    testsupport::clearSettingsFolder();
}
