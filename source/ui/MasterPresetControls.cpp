/*
 * Wires the top bar's master-preset buttons to a MasterPresetLibrary and runs the menu, save,
 * delete, favourite, import and export flows around it. Each action asks the library, then calls
 * refreshButtons to redraw the name, DELETE and favourite buttons, and reports any failed outcome
 * in a message box. Dialogs, the file chooser and the message box are owned members; every
 * asynchronous callback holds a weak reference and, for dialogs, the dialog pointer it was made
 * for, and returns if the object is gone or the dialog has since been replaced. Export runs in
 * steps: the author dialog, then the file chooser, then a replace prompt when needed, then the
 * write.
 */
#include "MasterPresetControls.h"

#include "TopBar.h"
#include "presets/PresetNames.h"
#include "widgets/PopupLaunch.h"

namespace
{
    // Negative, so they never collide with preset ids, which start at 1; a dismissed menu returns
    // 0, which matches neither.
    constexpr int importCommand = -1;
    constexpr int exportCommand = -2;

    // With action "adding" this reads "... Delete a saved preset before adding a new one.", using
    // the library's limit as the number.
    juce::String limitMessage (const char* action)
    {
        return "You've reached the " + juce::String (MasterPresetLibrary::maxUserPresets)
             + "-preset limit. Delete a saved preset before " + action + " a new one.";
    }
} // namespace

MasterPresetControls::MasterPresetControls (TopBar& bar, juce::AudioProcessorValueTreeState& tree)
    : topBar (bar), library (tree)
{
    // The lambdas capture this, so the destructor clears them again.
    topBar.presetNameButton.onClick     = [this] { showMenu(); };
    topBar.previousPresetButton.onClick = [this] { step (-1); };
    topBar.nextPresetButton.onClick     = [this] { step (+1); };
    topBar.savePresetButton.onClick     = [this] { startSave(); };
    topBar.deletePresetButton.onClick   = [this] { deleteCurrent(); };
    topBar.favoriteButton.onClick       = [this] { toggleFavourite(); };

    refreshButtons();
}

MasterPresetControls::~MasterPresetControls()
{
    // The buttons belong to the top bar, which is not owned here; clearing onClick keeps a later
    // click from calling into a destroyed object.
    for (auto* button : std::initializer_list<juce::Button*> { &topBar.presetNameButton, &topBar.previousPresetButton, &topBar.nextPresetButton,
                          &topBar.savePresetButton, &topBar.deletePresetButton, &topBar.favoriteButton })
        button->onClick = nullptr;

    // JUCE 7 leaves a menu open when its target goes, until the mouse moves; the
    // preset menu must not outlive the editor it belongs to.
    if (menuOpen)
        juce::PopupMenu::dismissAllActiveMenus();

    // Our dialogs and message box are deleted with us; JUCE may still call their
    // callbacks afterwards, which find this object gone and do nothing.
    fileChooser.close();
}

//==============================================================================
juce::StringArray MasterPresetControls::getMenuNames() const
{
    // The default preset comes first, then each group's names in menu order, matching the ids
    // showMenu assigns.
    juce::StringArray names { library.getDefaultPreset().name };

    for (const auto& group : library.getMenuGroups())
        names.addArray (group.names);

    return names;
}

void MasterPresetControls::showMenu()
{
    const auto names = getMenuNames();
    // Ids run across all submenus in one sequence: a default plus groups of 2 and 3 names gives
    // ids 1 to 6.
    int nextId = 1;

    juce::PopupMenu menu;
    menu.addItem (nextId++, names[0]);
    menu.addSeparator();

    for (const auto& group : library.getMenuGroups())
    {
        juce::PopupMenu submenu;

        for (const auto& name : group.names)
            submenu.addItem (nextId++, name);

        // The placeholder is disabled, so its id never comes back as a result.
        if (group.names.isEmpty())
            submenu.addItem (1, "(none yet)", false);

        menu.addSubMenu (group.title, submenu);
    }

    menu.addSeparator();
    // Export is only enabled when the current preset is a user preset; startExport checks again.
    menu.addItem (exportCommand, "Export Selected Preset...", library.isCurrentUserPreset());
    menu.addItem (importCommand, "Import Preset...");

    // A desktop window of its own: it takes the editor's look-and-feel only when given it.
    menu.setLookAndFeel (&topBar.getLookAndFeel());

    menuOpen = true;
    // The names are captured by value, so the result maps to the list the menu was built from even
    // if the library changes while it is open.
    juce::WeakReference<MasterPresetControls> weak (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&topBar.presetNameButton)
                                                  .withDeletionCheck (topBar),
                        [weak, names] (int result)
                        {
                            if (auto* self = weak.get())
                            {
                                self->menuOpen = false;
                                self->handleMenuResult (result, names);
                            }
                        });
}

void MasterPresetControls::handleMenuResult (int result, const juce::StringArray& menuNames)
{
    // Preset ids are 1-based: result 3 applies menuNames[2]. Out-of-range values and 0 do nothing.
    if (result == importCommand)
        startImport();
    else if (result == exportCommand)
        startExport();
    else if (result >= 1 && result <= menuNames.size())
        applyByName (menuNames[result - 1]);
}

//==============================================================================
void MasterPresetControls::step (int delta)
{
    library.step (delta);
    refreshButtons();
}

void MasterPresetControls::applyByName (const juce::String& name)
{
    // The buttons are only redrawn when the library found and applied the name.
    if (library.applyByName (name))
        refreshButtons();
}

void MasterPresetControls::reapplyCurrent()
{
    library.reapplyCurrent();
}

void MasterPresetControls::refreshButtons()
{
    const auto& current = library.getCurrentName();

    // An empty name keeps the button's built text until a preset has been shown: on the first
    // refresh nothing changes, but after any preset an empty name shows noPresetText.
    if (current.isNotEmpty())
        topBar.presetNameButton.setButtonText (current);
    else if (hasShownAPreset)
        topBar.presetNameButton.setButtonText (noPresetText);

    hasShownAPreset = hasShownAPreset || current.isNotEmpty();
    topBar.deletePresetButton.setVisible (library.isCurrentUserPreset());
    topBar.favoriteButton.setEnabled (current.isNotEmpty());
    topBar.favoriteButton.setButtonText (library.isCurrentFavourite() ? "Unfavorite" : "Favorite");
}

//==============================================================================
void MasterPresetControls::startSave()
{
    // Checked before the dialog opens; saveCurrentAs can still report limitReached, which report
    // handles.
    if ((int) library.getUserPresets().size() >= MasterPresetLibrary::maxUserPresets)
    {
        messageBox.show (topBar, "Preset Limit Reached", limitMessage ("adding"));
        return;
    }

    // Assigning deletes any previous save dialog, so its pending callback fails the pointer check
    // in finishSave.
    saveDialog = makeTextFieldDialog (topBar, "Save Master Preset", "Name this preset:", "name", "My Preset", "Save");

    juce::WeakReference<MasterPresetControls> weak (this);
    auto* dialog = saveDialog.get();
    PopupLaunch::openDialog (*dialog, topBar, [weak, dialog] (int result)
                     {
                         if (auto* self = weak.get())
                             self->finishSave (result, dialog);
                     });
}

void MasterPresetControls::finishSave (int result, juce::AlertWindow* dialog)
{
    // A dialog that was replaced by a newer one no longer speaks for the user.
    if (dialog == nullptr || dialog != saveDialog.get())
        return;

    // Read before reset, which deletes the dialog and its text field.
    const auto name = dialog->getTextEditorContents ("name");
    saveDialog.reset();

    // Any result other than 1 discards the name without saving.
    if (result == 1)
    {
        const auto outcome = library.saveCurrentAs (name);
        refreshButtons();
        report (outcome, false);
    }
}

void MasterPresetControls::deleteCurrent()
{
    const auto outcome = library.deleteCurrent();
    refreshButtons();
    report (outcome, false);
}

void MasterPresetControls::toggleFavourite()
{
    const auto outcome = library.toggleFavouriteForCurrent();
    refreshButtons();
    report (outcome, false);
}

//==============================================================================
void MasterPresetControls::startImport()
{
    // Import refuses as soon as the user presets are full, before the chooser opens.
    if ((int) library.getUserPresets().size() >= MasterPresetLibrary::maxUserPresets)
    {
        messageBox.show (topBar, "Preset Limit Reached", limitMessage ("importing"));
        return;
    }

    juce::WeakReference<MasterPresetControls> weak (this);
    fileChooser.open (topBar, "Import a ZORVIK preset", juce::File(), juce::String ("*") + MasterPresetLibrary::fileExtension,
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      [weak] (const juce::FileChooser& chooser)
                      {
                          // A cancelled chooser returns no existing file, so nothing is imported.
                          if (auto* self = weak.get())
                              if (chooser.getResult().existsAsFile())
                                  self->importFile (chooser.getResult());
                      });
}

void MasterPresetControls::importFile (const juce::File& file)
{
    const auto outcome = library.importFile (file);
    refreshButtons();

    // A rejection with a limit text shows that text; a rejection without one means the file was
    // not a valid preset.
    if (outcome.outcome == PresetStoreOutcome::rejected && outcome.limit.isNotEmpty())
        messageBox.show (topBar, "Import Failed", "\"" + file.getFileName() + "\" wasn't imported: " + outcome.limit + ".");
    else if (outcome.outcome == PresetStoreOutcome::rejected)
        messageBox.show (topBar, "Import Failed", "\"" + file.getFileName() + "\" isn't a valid ZORVIK preset file.");
    else
        report (outcome, true);
}

void MasterPresetControls::startExport()
{
    // Only user presets export; with none current this does nothing.
    const auto* preset = library.getCurrentUserPreset();

    if (preset == nullptr)
        return;

    exportDialog = makeTextFieldDialog (topBar, "Export Preset",
                                   "Author name (shown to anyone who imports this -- leave blank for none):",
                                   "author", {}, "Export");

    juce::WeakReference<MasterPresetControls> weak (this);
    auto* dialog = exportDialog.get();
    // The preset is copied into the callback, so a later change of the current preset does not
    // change what is exported.
    PopupLaunch::openDialog (*dialog, topBar, [weak, dialog, copy = *preset] (int result)
                     {
                         if (auto* self = weak.get())
                             self->finishExportAuthor (result, dialog, copy);
                     });
}

void MasterPresetControls::finishExportAuthor (int result, juce::AlertWindow* dialog, const MasterPreset& preset)
{
    if (dialog == nullptr || dialog != exportDialog.get())
        return;

    // Read before reset deletes the dialog; an empty author is passed on as is.
    const auto author = dialog->getTextEditorContents ("author");
    exportDialog.reset();

    if (result != 1)
        return;

    // JUCE's own browser lists no files in save mode unless files can be selected.
    const auto flags = juce::FileBrowserComponent::saveMode | juce::FileBrowserComponent::canSelectFiles
                     | juce::FileBrowserComponent::warnAboutOverwriting;

    juce::WeakReference<MasterPresetControls> weak (this);
    fileChooser.open (topBar, "Export \"" + preset.name + "\"", MasterPresetLibrary::proposeExportFile (preset),
                      juce::String ("*") + MasterPresetLibrary::fileExtension, flags,
                      [weak, preset, author] (const juce::FileChooser& chooser)
                      {
                          // A cancelled chooser returns an empty File and ends the flow.
                          if (auto* self = weak.get())
                              if (chooser.getResult() != juce::File())
                                  self->exportTo (preset, author, chooser.getResult());
                      });
}

void MasterPresetControls::exportTo (const MasterPreset& preset, const juce::String& author, const juce::File& chosen)
{
    // If the user picks "Song", file becomes "Song" with the preset extension; the chooser only
    // warned about "Song", so an existing file under the new name needs its own prompt.
    const auto file = MasterPresetLibrary::withPresetExtension (chosen);

    if (file == chosen || ! file.exists())
    {
        writeExport (preset, author, file);
        return;
    }

    // Assigning deletes any earlier replace prompt, whose callback then fails its pointer check.
    replaceDialog = std::make_unique<juce::AlertWindow> ("Replace File?",
                                                         "\"" + file.getFileName() + "\" already exists. Replace it?",
                                                         juce::MessageBoxIconType::WarningIcon);
    replaceDialog->addButton ("Replace", 1, juce::KeyPress (juce::KeyPress::returnKey));
    replaceDialog->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::WeakReference<MasterPresetControls> weak (this);
    auto* dialog = replaceDialog.get();
    PopupLaunch::openDialog (*dialog, topBar, [weak, dialog, preset, author, file] (int result)
                     {
                         auto* self = weak.get();

                         // The pointer check drops answers from a prompt that a newer one
                         // replaced.
                         if (self == nullptr || dialog != self->replaceDialog.get())
                             return;

                         self->replaceDialog.reset();

                         if (result == 1)
                             self->writeExport (preset, author, file);
                     });
}

void MasterPresetControls::writeExport (const MasterPreset& preset, const juce::String& author, const juce::File& file)
{
    // Only a failed write shows anything; success is silent.
    if (! MasterPresetLibrary::exportPreset (preset, author, file))
        messageBox.show (topBar, "Export Failed", "Couldn't write to \"" + file.getFullPathName() + "\".");
}

//==============================================================================
void MasterPresetControls::report (const PresetStoreResult& result, bool importing)
{
    // Only the limit and write failures are reported; every other outcome stays silent. importing
    // picks the verb in the limit message.
    if (result.outcome == PresetStoreOutcome::limitReached)
        messageBox.show (topBar, "Preset Limit Reached", limitMessage (importing ? "importing" : "adding"));
    else if (result.outcome == PresetStoreOutcome::writeFailed)
        messageBox.show (topBar, "Couldn't Save Preset",
                     "\"" + result.file.getFullPathName() + "\" couldn't be written. The change is kept until "
                     "the editor closes; export the preset to keep a copy.");
}
