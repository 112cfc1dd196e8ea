#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ControlButton.h"
#include "widgets/ControlComboBox.h"
#include "widgets/PowerButton.h"
#include "widgets/RotaryKnob.h"

class HoverInfoTarget;
class HoverInfoAttachment;
class RightClickReset;

/** The rounded panel that holds one module: title and subtitle, optionally a
    module-preset selector with "<" and ">" stepping, a bypass button and a "Gain"
    knob, and below them the module's page. The owner wires the selector, the button
    and the knob to its parameters; the frame draws, lays out, steps the selection,
    shows hover help and resets the knob. The page is the owner's; the frame only
    shows it. Message thread only. */
class ModuleFrame : public juce::Component
{
public:
    ModuleFrame (const juce::String& title, const juce::String& subtitle,
                 const juce::StringArray& presetNames, juce::Component& content,
                 HoverInfoTarget& hoverTarget,
                 bool showBypass, bool showGain, bool showPresetSelector);
    ~ModuleFrame() override;

    /** Outline colour of the panel; fully transparent gives the theme's outline. */
    void setOutlineColour (juce::Colour colour);
    juce::Colour getOutlineColour() const noexcept   { return outlineColour; }

    /** Moves the preset selection by delta items, wrapping around, and announces it
        (asynchronously) so the owner's change handler applies the entry. */
    void stepPresetSelection (int delta);

    void paint (juce::Graphics&) override;
    void resized() override;

    ControlComboBox presetSelector;
    ControlButton previousPresetButton { "<" };
    ControlButton nextPresetButton { ">" };
    PowerButton bypassButton;
    RotaryKnob gainKnob { "Gain", false };
    juce::Label titleLabel;
    juce::Label subtitleLabel;

    juce::Component& getContent() noexcept   { return content; }

    /** The index of the item that stepping by delta selects, given n items and the
        selected index s (-1 for none): (n + (s + delta) rem n) rem n. */
    static int steppedIndex (int numItems, int selectedIndex, int delta) noexcept;

private:
    void lookAndFeelChanged() override;

    juce::Component& content;
    juce::Colour outlineColour { 0x00000000 };
    const bool hasBypass, hasGain, hasPresetSelector;

    // Declared after the controls they listen to, so they go first.
    std::unique_ptr<HoverInfoAttachment> gainHover;
    std::unique_ptr<HoverInfoAttachment> bypassHover;
    std::unique_ptr<RightClickReset> gainReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleFrame)
};
