#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ui/widgets/ControlButton.h"
#include "ui/widgets/OwnedMessageBox.h"
#include "engine/ProcessorLink.h"

#include <memory>

class UpdateChecker;

class ZorvikAudioProcessor;

/** The About page of the settings window: the running version, the build and the
    JUCE library really linked, and the state of the update check (checking, up to
    date, could not check, or a newer version with its download button and notes),
    refreshed every two seconds. Message thread only. */
class AboutSettingsPage : public juce::Component,
                          private juce::Timer
{
public:
    explicit AboutSettingsPage (ZorvikAudioProcessor& processor);
    ~AboutSettingsPage() override;

    /** Brings the status row, the download button and the notes up to date. */
    void refreshUpdateStatus();

    void lookAndFeelChanged() override;

    /** Opens the download address the update check accepted; when there is none, says
        so and why in a message box. */
    void openDownloadPage();

    /** The line that says why the download button opened nothing, while it is shown. */
    const OwnedMessageBox& getDownloadMessage() const noexcept { return downloadMessage; }

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label versionKey { {}, "ZORVIK Version" }, versionValue;
    juce::Label buildKey { {}, "Build Number" }, buildValue { {}, "dev-build" };
    juce::Label libraryKey { {}, "JUCE Version" }, libraryValue;
    juce::Label statusKey { {}, "Update Status" }, statusValue { {}, "Checking..." };
    ControlButton downloadButton { "Download Update" };
    juce::Label notes;
    ControlButton diagnosticsButton { "Run Diagnostics" };
    ControlButton creditsButton { "Credits" };

    static constexpr int refreshIntervalMs = 2000;
    /** Release notes are cut to this many characters so the page stays readable. */
    static constexpr int maxNotesLength = 300;

private:
    void showUpdateStatus (const UpdateChecker& checker);
    void timerCallback() override;
    void layoutRow (juce::Rectangle<int>& area, juce::Label& key, juce::Label& value);

    std::shared_ptr<ProcessorLink> link;   // the processor, as long as it lives
    bool updateShown = false;
    OwnedMessageBox downloadMessage;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettingsPage)
};
