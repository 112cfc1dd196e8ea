/*
 * Keeps the preset row in step with the preset library. refreshPresetList fills shownPresets and
 * the selector for the category the view reports; choosing an item hands its gains back to the
 * view. Saving runs through an asynchronous dialog whose callback reaches finishSave only through
 * a weak reference. Item ids are positions in shownPresets plus one, so each action on the
 * selection checks the id against shownPresets before indexing. Write failures and the preset
 * limit are shown in the owned message box.
 */
#include "InstrumentEqPresetControls.h"

#include "widgets/FocusRules.h"
#include "widgets/PopupLaunch.h"

InstrumentEqPresetControls::InstrumentEqPresetControls (ViewAccess access)
    : view (std::move (access))
{
    presetSelector.setTextWhenNothingSelected ("Instrument EQ Presets");
    presetSelector.setTextWhenNoChoicesAvailable ("No saved presets for this category");
    presetSelector.setTooltip ("Saved instrument-EQ presets of this category");
    presetSelector.onChange = [this] { applySelectedPreset(); };

    saveButton.setTooltip ("Save the band gains as a preset of this category");
    saveButton.onClick = [this] { startSave(); };

    deleteButton.setTooltip ("Delete the chosen preset");
    deleteButton.onClick = [this] { deleteSelectedPreset(); };

    for (auto* control : std::initializer_list<juce::Component*> { &presetSelector, &saveButton, &deleteButton })
    {
        keepOffKeyboardFocus (*control);
        addAndMakeVisible (control);
    }

    refreshPresetList();
}

InstrumentEqPresetControls::~InstrumentEqPresetControls()
{
    saveDialog.reset();
}

void InstrumentEqPresetControls::refreshPresetList()
{
    // Both are cleared together so item ids start again at 1 and match the new list.
    presetSelector.clear (juce::dontSendNotification);
    shownPresets.clear();

    const auto category = view.currentCategory();

    // With no category the list stays empty and the selector shows its "no saved presets" text.
    if (category.isNotEmpty())
    {
        for (const auto& preset : library.getPresets())
        {
            if (preset.category != category)
                continue;

            // Pushing before adding makes the id the new size: for presets A, a nameless one and
            // B, the items are A with id 1 and B with id 3, and id 3 still reads shownPresets[2].
            shownPresets.push_back (preset);

            // A nameless preset (only a hand-edited file has one) keeps its id but shows no item.
            if (preset.name.isNotEmpty())
                presetSelector.addItem (preset.name, (int) shownPresets.size());
        }
    }

    // Deselecting without a notification means a refresh never applies gains by itself.
    presetSelector.setSelectedId (0, juce::dontSendNotification);
    deleteButton.setVisible (false);
}

void InstrumentEqPresetControls::applySelectedPreset()
{
    const auto id = presetSelector.getSelectedId();
    // Id 0 means nothing chosen; any id outside 1 to shownPresets.size() is treated the same.
    const bool chosen = id > 0 && id <= (int) shownPresets.size();

    if (chosen)
        view.applyGains (shownPresets[(size_t) id - 1].bands);

    deleteButton.setVisible (chosen);
}

void InstrumentEqPresetControls::deleteSelectedPreset()
{
    const auto id = presetSelector.getSelectedId();

    if (id <= 0 || id > (int) shownPresets.size())
        return;

    // The preset is removed by its stored value, then the list is rebuilt, which clears the
    // selection and hides DELETE; any write failure is reported after that.
    const auto outcome = library.remove (shownPresets[(size_t) id - 1]);
    refreshPresetList();
    reportFailedWrite (outcome);
}

void InstrumentEqPresetControls::startSave()
{
    // The library is reloaded before counting, and the limit counts presets of every category, not
    // only those shown.
    library.reload();

    if ((int) library.getPresets().size() >= InstrumentEqPresetLibrary::maxPresets)
    {
        showLimitMessage();
        return;
    }

    saveDialog = makeTextFieldDialog (*this, "Save Instrument EQ Preset", "Name this preset:", "name", "My Preset", "Save");

    // The dialog runs asynchronously, so the callback may come after this component is gone; the
    // weak reference turns it into a no-op then.
    juce::WeakReference<InstrumentEqPresetControls> weak (this);
    auto* dialog = saveDialog.get();
    PopupLaunch::openDialog (*dialog, *this, [weak, dialog] (int result)
                     {
                         if (auto* self = weak.get())
                             self->finishSave (result, dialog);
                     });
}

void InstrumentEqPresetControls::finishSave (int result, juce::AlertWindow* dialog)
{
    // A dialog that was replaced by a newer one no longer speaks for the user.
    if (dialog == nullptr || dialog != saveDialog.get())
        return;

    // The name is read before the reset, which destroys the dialog that holds it.
    const auto name = dialog->getTextEditorContents ("name");
    saveDialog.reset();

    // Any result other than 1 discards the name without saving.
    if (result != 1)
        return;

    // The preset takes the category and gains as they are when the dialog closes, not when it
    // opened.
    const auto outcome = library.save (name, view.currentCategory(), view.readGains());

    if (outcome.outcome == PresetStoreOutcome::limitReached)
    {
        showLimitMessage();
        return;
    }

    if (outcome.outcome == PresetStoreOutcome::nothingToDo)
        return;

    // The new preset is the last of its category; choosing it must not apply the gains again.
    refreshPresetList();
    // After the rebuild the new preset has the highest id: with three presets of the category
    // shown, id 3 is selected.
    presetSelector.setSelectedId ((int) shownPresets.size(), juce::dontSendNotification);
    deleteButton.setVisible (true);

    // Reported last, so the preset stays listed and chosen even when its file couldn't be written.
    reportFailedWrite (outcome);
}

void InstrumentEqPresetControls::reportFailedWrite (const PresetStoreResult& outcome)
{
    if (outcome.outcome == PresetStoreOutcome::writeFailed)
        messageBox.show (*this, "Couldn't Save Preset", "\"" + outcome.file.getFullPathName() + "\" couldn't be written. "
                                             "The change is kept until the editor closes.");
}

void InstrumentEqPresetControls::showLimitMessage()
{
    messageBox.show (*this, "Preset Limit Reached", "You've reached the " + juce::String (InstrumentEqPresetLibrary::maxPresets)
                                                 + "-preset limit. Delete a saved preset before adding a new one.");
}

// Right to left: DELETE 60 px, a 6 px gap, "+" 28 px, a 6 px gap, and the selector takes the rest.
void InstrumentEqPresetControls::resized()
{
    auto area = getLocalBounds();
    deleteButton.setBounds (area.removeFromRight (60));
    area.removeFromRight (6);
    saveButton.setBounds (area.removeFromRight (28));
    area.removeFromRight (6);
    presetSelector.setBounds (area);
}
