/*
 * Builds the General settings page: the startup choice, saved through ZorvikAudioProcessor's
 * static startup-mode functions, a reconnect tick, mic and instrument routing boxes shown only in
 * the standalone app, a batch pad import and the Studio Mode switch. Routing and quality changes
 * reach the processor through the shared link, never through the constructor's reference. A pad
 * import goes from the file chooser's callback to importPads, which creates a PadBatchImport on
 * the processor's pad loader. Its result callback writes the outcome into importStatus, and
 * SafePointers make both callbacks do nothing once the page is gone.
 */
#include "GeneralSettingsPage.h"

#include "engine/PluginProcessor.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"

GeneralSettingsPage::GeneralSettingsPage (ZorvikAudioProcessor& processorToUse)
    : link (processorToUse.getLink())
{
    // Item IDs 1 and 2 stand for stored startup modes 0 and 1; the ID is one more than the mode.
    startupBox.addItem ("Open last project", 1);
    startupBox.addItem ("Always show welcome screen", 2);
    reconnectTick.setToggleState (true, juce::dontSendNotification);

    for (auto* label : { &startupLabel, &reconnectLabel, &micLabel, &instrumentLabel, &soundboardLabel, &processingLabel })
    {
        label->setFont (juce::Font (11.0f));
        addAndMakeVisible (label);
    }

    addAndMakeVisible (startupBox);
    addAndMakeVisible (reconnectTick);

    // Input routing exists only where ZORVIK opens the audio device itself.
    const bool standalone = processorToUse.wrapperType == juce::AudioProcessor::wrapperType_Standalone;

    // Each box starts on the processor's current source, read from its atomic without sending a
    // change.
    fillInputChoices (micBox, processorToUse.inputSource.load());
    micBox.onChange = [this]
    {
        // A box showing no item gives -1, and nothing is sent to the processor.
        if (const auto mode = chosenInputMode (micBox); mode >= 0)
            link->use ([mode] (ZorvikAudioProcessor& p) { p.setInputSource (mode); });
    };

    fillInputChoices (instrumentBox, processorToUse.instrumentSource.load());
    instrumentBox.onChange = [this]
    {
        if (const auto mode = chosenInputMode (instrumentBox); mode >= 0)
            link->use ([mode] (ZorvikAudioProcessor& p) { p.setInstrumentSource (mode); });
    };

    // The list's type is spelled out because the Label and ComboBox pointers have no common type
    // to deduce.
    for (auto* control : std::initializer_list<juce::Component*> { &micLabel, &micBox, &instrumentLabel, &instrumentBox })
    {
        addAndMakeVisible (control);
        // Hidden outside the standalone app; resized() skips the rows of hidden boxes.
        control->setVisible (standalone);
    }

    // A stored mode of 1 selects "Always show welcome screen" (ID 2); any other stored value
    // selects ID 1.
    startupBox.setSelectedId (ZorvikAudioProcessor::loadStartupMode() == 1 ? 2 : 1, juce::dontSendNotification);
    startupBox.onChange = [this]
    {
        if (startupBox.getSelectedId() > 0)
            ZorvikAudioProcessor::saveStartupMode (juce::jlimit (0, 1, startupBox.getSelectedId() - 1));
    };

    importButton.setTooltip ("Select up to 12 audio files -- assigned to pads 1-12 in the order you pick them");
    importButton.onClick = [this] { importPadsBatch(); };
    addAndMakeVisible (importButton);

    importStatus.setFont (juce::Font (10.0f));
    importStatus.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (importStatus);

    // The switch is on only when the quality mode is 1; its clicks send 1 or 0 back.
    studioModeSwitch.setToggleState (processorToUse.qualityMode.load() == 1, juce::dontSendNotification);
    studioModeSwitch.setTooltip ("Studio Mode: 2x-oversampled Gate/Compressor (reduced aliasing) plus a linear-phase "
                                 "Character EQ (same curve, more transparent) -- genuinely adds latency (reported to "
                                 "your DAW/interface), so it's recommended for recording/streaming setups with headroom "
                                 "to spare, not necessarily live monitoring on modest hardware.");
    studioModeSwitch.onClick = [this]
    {
        const auto mode = studioModeSwitch.getToggleState() ? 1 : 0;
        link->use ([mode] (ZorvikAudioProcessor& p) { p.setQualityMode (mode); });
    };
    addAndMakeVisible (studioModeSwitch);
}

void GeneralSettingsPage::lookAndFeelChanged()
{
    importStatus.setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeReadableDimTextColourId));
}

GeneralSettingsPage::~GeneralSettingsPage()
{
    // The processor's loader finishes the pads already chosen; only the report goes.
    fileChooser.close();
    batchImport.reset();
}

void GeneralSettingsPage::fillInputChoices (juce::ComboBox& box, int selectedMode)
{
    box.addItem ("Channel 1", 1);
    box.addItem ("Channel 2", 2);
    box.addItem ("1+2", 3);
    box.addItem ("None", 4);
    // The mode becomes an item ID by adding one after clamping: mode 2 selects ID 3 ("1+2"), a
    // negative mode selects "Channel 1", and a mode past the range selects the last choice.
    box.setSelectedId (juce::jlimit (0, numInputModes - 1, selectedMode) + 1, juce::dontSendNotification);
}

int GeneralSettingsPage::chosenInputMode (const juce::ComboBox& box)
{
    // A box that shows nothing stores nothing: only the four legal choices reach the processor.
    const auto id = box.getSelectedId();
    // ID 0, meaning nothing is selected, or any ID past the range gives -1.
    return id >= 1 && id <= numInputModes ? id - 1 : -1;
}

void GeneralSettingsPage::importPadsBatch()
{
    // The chooser answers asynchronously, so the page may be gone by then; the SafePointer becomes
    // null if it is deleted.
    juce::Component::SafePointer<GeneralSettingsPage> page (this);
    fileChooser.open (*this, "Choose up to 12 audio files -- assigned to pads 1-12 in order", juce::File(),
                      "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a",
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles
                          | juce::FileBrowserComponent::canSelectMultipleItems,
                      [page] (const juce::FileChooser& chooser)
                      {
                          // A cancelled chooser gives no results and starts nothing.
                          if (page != nullptr && ! chooser.getResults().isEmpty())
                              page->importPads (chooser.getResults());
                      });
}

void GeneralSettingsPage::importPads (const juce::Array<juce::File>& files)
{
    // A second batch picked while isImporting() reports one running is dropped, leaving the first
    // one's report in place.
    if (files.isEmpty() || isImporting())
        return;

    importStatus.setText ("Loading...", juce::dontSendNotification);

    juce::Component::SafePointer<GeneralSettingsPage> page (this);
    link->use ([&] (ZorvikAudioProcessor& p)
    {
        // The import is kept in batchImport so that the destructor can drop it and with it the
        // report; the callback checks the page before writing to its label.
        batchImport = std::make_unique<PadBatchImport> (p.padFileLoader, files, [page] (PadBatchImport::Result result)
        {
            if (page != nullptr)
                page->importStatus.setText (PadBatchImport::describe (result), juce::dontSendNotification);
        });
    });
}

void GeneralSettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (findColour (ZorvikLookAndFeel::themePanelColourId));
}

void GeneralSettingsPage::layoutRow (juce::Rectangle<int>& area, juce::Label& label, juce::Component& control, int controlWidth)
{
    auto row = area.removeFromTop (24);
    // The control takes a fixed width on the right, and the label gets what remains of the
    // 24-pixel row after an 8-pixel gap.
    control.setBounds (row.removeFromRight (controlWidth));
    row.removeFromRight (8);
    label.setBounds (row);
    area.removeFromTop (8);
}

void GeneralSettingsPage::resized()
{
    auto area = getLocalBounds().reduced (16);

    if (micBox.isVisible())
        layoutRow (area, micLabel, micBox, 120);

    if (instrumentBox.isVisible())
        layoutRow (area, instrumentLabel, instrumentBox, 120);

    layoutRow (area, startupLabel, startupBox, 200);
    layoutRow (area, reconnectLabel, reconnectTick, 40);
    area.removeFromTop (8);
    layoutRow (area, soundboardLabel, importButton, 140);
    // The import report takes its own 20-pixel line under the import row.
    importStatus.setBounds (area.removeFromTop (20));
    area.removeFromTop (8);
    layoutRow (area, processingLabel, studioModeSwitch, 200);
}
