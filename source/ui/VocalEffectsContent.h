#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "widgets/ControlButton.h"
#include "widgets/ControlSlider.h"

class HoverInfoTarget;
class HoverInfoAttachment;
class RightClickReset;
class MidiLearnEngine;
class HotkeyLearnEngine;

/** The eight stage effects a performer plays live, one row each: an on/off button
    with its amount slider below. Each button offers MIDI and hot-key learn, each
    slider MIDI learn. The buttons' on text follows the theme, so it reads on their
    fixed green. */
class VocalEffectsContent : public juce::Component
{
public:
    static constexpr int numRows = 8;

    VocalEffectsContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                         MidiLearnEngine& midiLearnEngine, HotkeyLearnEngine& hotkeyLearnEngine);
    ~VocalEffectsContent() override;

    void resized() override;

    /** The row's button text, on parameter and amount parameter. */
    struct Row
    {
        const char* name;
        const char* onParameter;
        const char* amountParameter;
        const char* help;
    };

    static const Row rows[numRows];

    juce::OwnedArray<ControlButton> buttons;
    juce::OwnedArray<ControlSlider> sliders;

    /** The right-click handlers, button and slider of each row in turn. */
    const juce::OwnedArray<RightClickReset>& getRightClickResets() const noexcept  { return rightClickResets; }

private:
    void lookAndFeelChanged() override;

    juce::OwnedArray<HoverInfoAttachment> hoverAttachments;
    juce::OwnedArray<RightClickReset> rightClickResets;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::ButtonAttachment> buttonAttachments;
    juce::OwnedArray<juce::AudioProcessorValueTreeState::SliderAttachment> sliderAttachments;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (VocalEffectsContent)
};
