#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ControlButton.h"
#include "widgets/HoverInfoAttachment.h"
#include "widgets/RightClickReset.h"
#include "widgets/DragValueBox.h"

class ZorvikAudioProcessor;
class SettingsWindow;

/** The strip at the top of the editor: settings, THEMES, the master-preset controls
    (their actions are set by the main view), the hover-help line every control of
    the editor reports to, the tempo box bound to the Atmosphere tempo with its Tap
    button, and the Stage button (wired by the main view). Message thread only. */
class TopBar : public juce::Component,
               public HoverInfoTarget,
               private juce::Timer
{
public:
    TopBar (juce::AudioProcessorValueTreeState& tree, ZorvikAudioProcessor& processor);
    ~TopBar() override;

    void showHoverInfo (const juce::String& text) override;
    void hideHoverInfo() override;

    /** One tap of the Tap button at the given time: updates the tap list and, with
        two or more taps, returns the tempo they give (unclamped); -1 otherwise. */
    double registerTap (double nowMs);

    /** The Tap button's action: a tap now. */
    void onTapTempo();
    /** A tap at the given time: when the taps so far yield a tempo, it is clamped to
        40-240 BPM and set on the tempo box and the tempo parameter. */
    void tapAt (double nowMs);

    /** Right-click reset of the tempo box: 120 BPM. */
    void resetBpm();

    /** Opens the THEMES menu (asynchronously). */
    void showThemesMenu();
    /** What the THEMES menu does with its result: item r > 0 selects theme r - 1. */
    static void handleThemesMenuResult (int result);

    /** Brings the tempo box and the update hint in step (runs every 66 ms). */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The general tooltip of the settings button, and the one shown while an update
        is available. */
    static juce::String getSettingsTooltip();
    static juce::String getSettingsUpdateTooltip();

    ControlButton settingsButton;
    ControlButton themesButton { "THEMES" };
    ControlButton presetNameButton { "Default" };   // a right click opens its reset, not the menu
    ControlButton previousPresetButton { "<" };
    ControlButton nextPresetButton { ">" };
    ControlButton favoriteButton { "Favorite" };
    ControlButton savePresetButton { "+" };
    ControlButton deletePresetButton { "DELETE" };
    DragValueBox bpmBox { false };
    ControlButton tapButton { "Tap" };
    ControlButton stageButton { "Stage" };
    juce::Label hoverLabel;

    bool isUpdateHintShown() const noexcept   { return lastUpdateAvailable; }

private:
    void lookAndFeelChanged() override;
    void onBpmChanged();
    void openSettingsWindow();

public:
    /** The settings window this bar opened, while it is open (it may outlive the bar). */
    juce::Component::SafePointer<SettingsWindow> settingsWindow;

private:

    juce::RangedAudioParameter* bpmParameter = nullptr;
    std::vector<double> tapTimes;
    juce::AudioProcessorValueTreeState& apvts;
    ZorvikAudioProcessor& processor;

    // Declared after the controls they listen to, so they go first.
    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    juce::OwnedArray<RightClickReset> rightClickResets;
    bool lastUpdateAvailable = false;
    bool themesMenuOpen = false;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (TopBar)
};
