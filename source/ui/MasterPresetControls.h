#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/MasterPresetLibrary.h"
#include "widgets/OwnedFileChooser.h"
#include "widgets/OwnedMessageBox.h"

class TopBar;

/**
    The top bar's master-preset buttons: the preset name with its menu, "<" and ">",
    "+" with the save dialog, "DELETE", the favourite button, and the import and export
    flows with their choosers. The decisions are the preset library's; this class shows
    them, and owns every dialog, chooser and message box it opens, closing them when it
    goes. Each asynchronous callback checks that this object and the dialog it was made
    for still exist before it acts. Message thread only.
*/
class MasterPresetControls
{
public:
    MasterPresetControls (TopBar& bar, juce::AudioProcessorValueTreeState& tree);
    ~MasterPresetControls();

    MasterPresetLibrary& getLibrary() noexcept          { return library; }

    /** The menu of every preset, with the import and export commands (asynchronous). */
    void showMenu();
    /** What the menu does with a result: a preset's id applies the preset at that
        position of the names the menu was built with; -1 imports, -2 exports. */
    void handleMenuResult (int result, const juce::StringArray& menuNames);
    /** The menu's names, in the order of their ids (id = position + 1). */
    juce::StringArray getMenuNames() const;

    void step (int delta);
    void applyByName (const juce::String& name);
    void reapplyCurrent();

    /** "+": the save dialog, or the limit message. */
    void startSave();
    void deleteCurrent();
    void toggleFavourite();

    /** "Import Preset...": the file chooser, or the limit message. */
    void startImport();
    /** Imports one chosen file, reporting what went wrong. */
    void importFile (const juce::File& file);

    /** "Export Selected Preset...": the author dialog for the current user preset. */
    void startExport();
    /** Writes the preset to the chosen file, with ".zvpreset" added when its name lacks
        it; a file of that other name that exists already is replaced only after the
        user confirms, as the chooser asks for the name it was given. A failure is
        reported. */
    void exportTo (const MasterPreset& preset, const juce::String& author, const juce::File& chosen);

    /** Name button text, DELETE visibility and the favourite button's state. Until a
        preset has been applied or saved the name button keeps the text it was built
        with. */
    void refreshButtons();

    juce::AlertWindow* getSaveDialog() const noexcept    { return saveDialog.get(); }
    juce::AlertWindow* getExportDialog() const noexcept  { return exportDialog.get(); }
    juce::AlertWindow* getReplaceDialog() const noexcept { return replaceDialog.get(); }
    juce::AlertWindow* getMessageBox() const noexcept    { return messageBox.get(); }
    const juce::String& getMessageText() const noexcept  { return messageBox.getMessage(); }

    static constexpr const char* noPresetText = "Master Preset";

private:
    void finishSave (int result, juce::AlertWindow* dialog);
    void finishExportAuthor (int result, juce::AlertWindow* dialog, const MasterPreset& preset);
    void writeExport (const MasterPreset& preset, const juce::String& author, const juce::File& file);
    void report (const PresetStoreResult& result, bool importing);

    TopBar& topBar;
    MasterPresetLibrary library;

    std::unique_ptr<juce::AlertWindow> saveDialog;
    std::unique_ptr<juce::AlertWindow> exportDialog;
    std::unique_ptr<juce::AlertWindow> replaceDialog;
    OwnedMessageBox messageBox;
    OwnedFileChooser fileChooser;
    bool hasShownAPreset = false;
    bool menuOpen = false;

    JUCE_DECLARE_WEAK_REFERENCEABLE (MasterPresetControls)
    JUCE_DECLARE_NON_COPYABLE (MasterPresetControls)
};
