#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "AboutSettingsPage.h"
#include "GeneralSettingsPage.h"
#include "ui/ZorvikLookAndFeel.h"
#include "ui/widgets/ControlButton.h"

class ZorvikAudioProcessor;

/** The settings window: a top-level window of its own with the General and About
    pages behind a column of tabs. It deletes itself when closed and may outlive the
    editor that opened it. It reaches its processor only through the processor's link,
    which the processor cuts first thing when it goes; the window is then closed on the
    message thread. It owns the look-and-feel its pages draw from and follows theme
    changes (ThemeFollower). Message thread only. */
class SettingsWindow : public juce::DocumentWindow,
                       private juce::Timer
{
public:
    static constexpr int contentWidth = 480;
    static constexpr int contentHeight = 464;

    /** Brings the window the pointer holds to the front, or opens a new one and makes
        the pointer hold it. */
    static void showOrBringToFront (ZorvikAudioProcessor& processor, juce::Component::SafePointer<SettingsWindow>& window);

    explicit SettingsWindow (ZorvikAudioProcessor& processor);
    ~SettingsWindow() override;

    void closeButtonPressed() override;

    class Content : public juce::Component
    {
    public:
        explicit Content (ZorvikAudioProcessor& processor);

        void selectTab (int index);
        int getSelectedTab() const noexcept    { return selectedTab; }

        void paint (juce::Graphics&) override;
        void resized() override;

        juce::OwnedArray<ControlButton> tabButtons;
        juce::Array<juce::Component*> pages;
        GeneralSettingsPage generalPage;
        AboutSettingsPage aboutPage;

        // The pages' tooltips, drawn inside this window in its look-and-feel.
        juce::TooltipWindow tooltipWindow { nullptr, 700 };

    private:
        void addTab (const juce::String& caption, juce::Component& page);

        int selectedTab = 0;
    };

    Content& getContent()   { return *static_cast<Content*> (getContentComponent()); }

private:
    void lookAndFeelChanged() override;
    void timerCallback() override;

    juce::Rectangle<int> placed;   // where it opened: its size, in the middle of the screen
    int placingChecks = 0;

    ZorvikLookAndFeel lookAndFeel;
    ThemeFollower themeFollower { lookAndFeel, *this };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SettingsWindow)
};
