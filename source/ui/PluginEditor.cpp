#include "PluginEditor.h"

#include "Themes.h"
#include "UpdateDownload.h"
#include "engine/PluginProcessor.h"
#include "widgets/PopupLaunch.h"

ZorvikAudioProcessorEditor::ZorvikAudioProcessorEditor (ZorvikAudioProcessor& owner)
    : juce::AudioProcessorEditor (owner),
      audioProcessor (owner),
      mainView (owner.apvts,
                [&owner] { return owner.getInputLevelDb(); },
                [&owner] { return owner.getOutputLevelDb(); },
                owner.soundboardEngine, owner)
{
    addAndMakeVisible (mainView);
    addChildComponent (tooltipWindow);

    // Every view inside takes its theme colours from here, now and at each theme change.
    setLookAndFeel (&lookAndFeel);

    keepControlsOffKeyboardFocus (*this);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();   // does nothing until the editor is on screen; the focus keeper takes it then

    // A fixed frame: no corner to drag, and limits that let a host or a window offer
    // no other size.
    setResizable (false, false);
    setResizeLimits (editorWidth, editorHeight, editorWidth, editorHeight);
    setSize (editorWidth, editorHeight);
    repaint();

    startTimer (250);
}

ZorvikAudioProcessorEditor::~ZorvikAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
    updateDialog.reset();
}

void ZorvikAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int theme = getCurrentThemeIndex();
    g.fillAll (getThemePalette (theme).background);

    // The picture is scaled to cover the editor once per theme and size, not at
    // every repaint.
    const auto background = getScaledThemeBackground (theme, getWidth(), getHeight());

    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}

void ZorvikAudioProcessorEditor::resized()
{
    mainView.setBounds (getLocalBounds());
}

bool ZorvikAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return audioProcessor.hotkeyLearnEngine.handleKeyPress (key, audioProcessor.apvts);
}

bool ZorvikAudioProcessorEditor::keyStateChanged (bool)
{
    audioProcessor.hotkeyLearnEngine.releaseHeldPads();
    return false;
}

void ZorvikAudioProcessorEditor::timerCallback()
{
    const auto& checker = audioProcessor.updateChecker;

    if (! checker.checkComplete)
        return;

    // Each editor tells about an update at most once.
    stopTimer();

    if (checker.updateAvailable)
        showUpdateAvailableDialog();
}

juce::String ZorvikAudioProcessorEditor::makeUpdateMessage (const juce::String& latestVersion, const juce::String& releaseNotes)
{
    auto message = "ZORVIK v" + latestVersion + " is available. You're currently on v"
                 + UpdateChecker::getCurrentVersion() + ".";

    // Long notes would push the buttons off the screen.
    auto notes = releaseNotes.trim();

    if (notes.length() > maxDialogNotesLength)
        notes = notes.substring (0, maxDialogNotesLength - 3).trimEnd() + "...";

    if (notes.isNotEmpty())
        message << "\r\n\r\n" << notes;

    return message;
}

void ZorvikAudioProcessorEditor::showUpdateAvailableDialog()
{
    const auto& checker = audioProcessor.updateChecker;

    updateDialog.reset();
    updateDialog = std::make_unique<juce::AlertWindow> ("Update Available",
                                                        makeUpdateMessage (checker.getLatestVersion(), checker.getReleaseNotes()),
                                                        juce::MessageBoxIconType::InfoIcon);
    updateDialog->addButton ("Download Update", 1, juce::KeyPress (juce::KeyPress::returnKey));
    updateDialog->addButton ("Not Now", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    juce::Component::SafePointer<ZorvikAudioProcessorEditor> editor (this);
    auto* dialog = updateDialog.get();
    PopupLaunch::openDialog (*dialog, *this, [editor, dialog] (int result)
                     {
                         if (editor != nullptr && editor->updateDialog.get() == dialog)
                             editor->onUpdateDialogResult (result);
                     });
}

void ZorvikAudioProcessorEditor::onUpdateDialogResult (int result)
{
    updateDialog.reset();

    if (result == 1)
        openUpdateDownloadPage (audioProcessor.updateChecker, downloadMessage, *this);
}

void ZorvikAudioProcessorEditor::visibilityChanged()
{
    focusKeeper.takeFocusWhenShowing();
}

void ZorvikAudioProcessorEditor::parentHierarchyChanged()
{
    focusKeeper.takeFocusWhenShowing();
}
