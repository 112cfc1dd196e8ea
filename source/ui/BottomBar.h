#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ControlButton.h"
#include "widgets/HoverInfoAttachment.h"
#include "widgets/RightClickReset.h"
#include "widgets/LevelMeter.h"
#include "widgets/RotaryKnob.h"

#include <functional>

class MidiLearnEngine;
class HotkeyLearnEngine;

/** The strip at the bottom of the editor: the input knob and meter on the left, the
    output meter, output knob and MUTE on the right, and the logo in the middle over
    an accent-coloured copy of its outline. The meters are fed by two level callbacks
    every 33 ms. Message thread only. */
class BottomBar : public juce::Component,
                  private juce::Timer
{
public:
    using LevelSource = std::function<float()>;

    BottomBar (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& tree,
               LevelSource inputLevelDb, LevelSource outputLevelDb,
               MidiLearnEngine& midiLearnEngine, HotkeyLearnEngine& hotkeyLearnEngine);
    ~BottomBar() override;

    /** dBFS to meter fill: -48 dB and below empty, 0 dB and above full, linear in dB. */
    static float levelDbToMeter (float db) noexcept;

    /** Reads both level callbacks into the meters (runs every 33 ms). */
    void timerCallback() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Rectangle<int> getLogoArea() const noexcept   { return logoArea; }

    RotaryKnob inputKnob { "Input", false };
    RotaryKnob outputKnob { "Output", false };
    ControlButton muteButton { "MUTE" };

private:
    void lookAndFeelChanged() override;

    std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment> muteAttachment;
    MidiLearnEngine* midiLearnEngine = nullptr;
    HotkeyLearnEngine* hotkeyLearnEngine = nullptr;
    juce::ImageComponent logo;
    juce::Image logoMask;
    juce::Rectangle<int> logoArea;

public:
    LevelMeter inputMeter, outputMeter;

private:
    LevelSource inputLevelDb, outputLevelDb;
    std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment> inputAttachment, outputAttachment;

    // Declared after the controls they listen to, so they go first.
    std::unique_ptr<RightClickReset> muteReset;
    std::unique_ptr<HoverInfoAttachment> inputHover, outputHover;
    std::unique_ptr<RightClickReset> inputReset, outputReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (BottomBar)
};
