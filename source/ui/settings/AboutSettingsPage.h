#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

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

    /** Colours the texts in the current theme (the window calls it on theme changes). */
    void applyThemeColours();

    /** Opens the download address the update check accepted, if there is one. */
    void openDownloadPage();

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label versionKey { {}, "ZORVIK Version" }, versionValue;
    juce::Label buildKey { {}, "Build Number" }, buildValue { {}, "dev-build" };
    juce::Label libraryKey { {}, "JUCE Version" }, libraryValue;
    juce::Label statusKey { {}, "Update Status" }, statusValue { {}, "Checking..." };
    juce::TextButton downloadButton { "Download Update" };
    juce::Label notes;
    juce::TextButton diagnosticsButton { "Run Diagnostics" };
    juce::TextButton creditsButton { "Credits" };

    static constexpr int refreshIntervalMs = 2000;
    /** Release notes are cut to this many characters so the page stays readable. */
    static constexpr int maxNotesLength = 300;

private:
    void timerCallback() override;
    void layoutRow (juce::Rectangle<int>& area, juce::Label& key, juce::Label& value);

    ZorvikAudioProcessor& processor;
    bool updateShown = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (AboutSettingsPage)
};
