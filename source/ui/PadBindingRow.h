#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "widgets/ControlButton.h"

#include <functional>

/** One way of triggering a pad in the pad options panel (a MIDI note, a hot-key): a
    caption, what the pad is bound to ("Not bound" when nothing), a learn button and a
    clear button. The row shows; its owner acts through onLearn and onClear and tells
    the row what to show. Message thread only. */
class PadBindingRow : public juce::Component
{
public:
    /** The caption, the learn button's text and tooltip, the clear button's text, and
        what the row says while it waits for its learn. */
    struct Texts
    {
        juce::String caption, learn, learnTooltip, clear, waiting;
    };

    explicit PadBindingRow (Texts);

    /** The caption, the binding line, the two buttons and the gap between them. */
    static constexpr int rowHeight = 16 + 18 + 26 + 4 + 26;

    /** Shows the binding's description, or "Not bound" for an empty one. */
    void showBinding (const juce::String& description);
    /** Shows that the row waits for its learn. */
    void showWaiting();

    std::function<void()> onLearn, onClear;

    void resized() override;
    void lookAndFeelChanged() override;

    juce::Label caption, bindingLabel;
    ControlButton learnButton, clearButton;

private:
    const juce::String waitingText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PadBindingRow)
};
