#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "MainView.h"
#include "ZorvikLookAndFeel.h"
#include "widgets/FocusRules.h"
#include "widgets/OwnedMessageBox.h"

class ZorvikAudioProcessor;

/** The editor the processor hands to the host or the standalone window: a fixed frame
    of 1200 x 540 pixels in the current theme's background colour and image, which owns
    the look-and-feel, passes key presses to the hot-key engine and follows theme
    changes for everything it shows (ThemeFollower). It holds references only and may
    be built and destroyed any number of times. */
class ZorvikAudioProcessorEditor : public juce::AudioProcessorEditor,
                                   public juce::Timer
{
public:
    explicit ZorvikAudioProcessorEditor (ZorvikAudioProcessor&);
    ~ZorvikAudioProcessorEditor() override;

    static constexpr int editorWidth = 1200;
    static constexpr int editorHeight = 540;

    void paint (juce::Graphics&) override;
    void resized() override;
    bool keyPressed (const juce::KeyPress&) override;
    bool keyStateChanged (bool isKeyDown) override;
    void timerCallback() override;
    void visibilityChanged() override;
    void parentHierarchyChanged() override;

    ZorvikAudioProcessor& getProcessor() noexcept   { return audioProcessor; }
    ZorvikLookAndFeel& getZorvikLookAndFeel() noexcept { return lookAndFeel; }

    /** The update dialog's text: the new and the running version, then the release
        notes (cut to a readable length) after an empty line. */
    static juce::String makeUpdateMessage (const juce::String& latestVersion, const juce::String& releaseNotes);
    static constexpr int maxDialogNotesLength = 600;

    juce::AlertWindow* getUpdateDialog() const noexcept    { return updateDialog.get(); }
    /** The line that says why "Download Update" opened nothing, while it is shown. */
    const OwnedMessageBox& getDownloadMessage() const noexcept { return downloadMessage; }

    static constexpr int tooltipDelayMs = 700;

private:
    void showUpdateAvailableDialog();
    void onUpdateDialogResult (int result);

    ZorvikAudioProcessor& audioProcessor;
    ZorvikLookAndFeel lookAndFeel;
    ThemeFollower themeFollower { lookAndFeel, *this };
    MainView mainView;
    EditorFocusKeeper focusKeeper { *this };
    std::unique_ptr<juce::AlertWindow> updateDialog;
    OwnedMessageBox downloadMessage;

    // Shows the controls' tooltips inside the editor (a host may not like extra
    // desktop windows), drawn in the editor's look-and-feel.
    juce::TooltipWindow tooltipWindow { nullptr, tooltipDelayMs };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvikAudioProcessorEditor)
};
