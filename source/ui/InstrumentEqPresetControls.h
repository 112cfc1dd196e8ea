#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "presets/InstrumentEqPresetLibrary.h"
#include "widgets/ControlButton.h"
#include "widgets/ControlComboBox.h"
#include "widgets/OwnedMessageBox.h"

#include <functional>

/**
    The instrument-EQ view's preset row: a selector of the current category's saved
    presets, "+" to save the band gains as a new preset and "DELETE" for the chosen
    one. The view hands it three small functions, so this row knows nothing else of
    the view: the current category's name (empty when none), the band gains as the
    parameters hold them, and a way to set them.

    The save dialog and message box it opens are its own and close with it; their
    callbacks check that it still exists. Message thread only.
*/
class InstrumentEqPresetControls : public juce::Component
{
public:
    using Gains = std::array<float, 7>;

    struct ViewAccess
    {
        std::function<juce::String()> currentCategory;
        std::function<Gains()> readGains;
        std::function<void (const Gains&)> applyGains;
    };

    explicit InstrumentEqPresetControls (ViewAccess access);
    ~InstrumentEqPresetControls() override;

    /** Lists the presets of the current category, none chosen, DELETE hidden. Called by
        the view whenever its category changes. */
    void refreshPresetList();

    /** The chosen preset's gains are applied (also when chosen again after others). */
    void applySelectedPreset();
    /** Removes the chosen preset, whatever another instance did to the list since. */
    void deleteSelectedPreset();
    /** The save dialog, or the limit message. */
    void startSave();

    void resized() override;

    ControlComboBox presetSelector;
    ControlButton saveButton { "+" };
    ControlButton deleteButton { "DELETE" };

    juce::AlertWindow* getSaveDialog() const noexcept   { return saveDialog.get(); }
    juce::AlertWindow* getMessageBox() const noexcept   { return messageBox.get(); }
    InstrumentEqPresetLibrary& getLibrary() noexcept    { return library; }

private:
    void finishSave (int result, juce::AlertWindow* dialog);
    void showLimitMessage();
    void reportFailedWrite (const PresetStoreResult& outcome);

    ViewAccess view;
    InstrumentEqPresetLibrary library;
    std::vector<InstrumentEqPreset> shownPresets;   // item id k shows shownPresets[k - 1]

    std::unique_ptr<juce::AlertWindow> saveDialog;
    OwnedMessageBox messageBox;

    JUCE_DECLARE_WEAK_REFERENCEABLE (InstrumentEqPresetControls)
    JUCE_DECLARE_NON_COPYABLE (InstrumentEqPresetControls)
};
