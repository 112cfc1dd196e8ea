#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "LeftButtonGuard.h"

#include <functional>

/** A compact value field: a dark rounded box with an optional caption on its left and
    the value on its right. Dragged vertically, stepped by the mouse wheel, and (for
    numbers) typed into after a double-click. Numeric mode holds a number in a range,
    snapped to a step by drags; choice mode holds one item of a list. It knows no
    parameter: the owner reacts through onChange. Its colours are fixed. */
class DragValueBox : public juce::Component
{
public:
    explicit DragValueBox (bool isChoiceMode);
    ~DragValueBox() override;

    /** Called after every change made by the user, and by the setters when asked. */
    std::function<void()> onChange;

    void setLabel (const juce::String& text);
    void setSuffix (const juce::String& text);
    /** Stores the range and step; the value is neither clamped nor repainted. */
    void setRange (double minimum, double maximum, double step);
    /** Stores the number clamped to the range (not snapped to the step). */
    void setValue (double newValue, bool notify);
    void setChoices (const juce::StringArray& items);
    void setSelectedIndex (int index, bool notify);

    double getValue() const noexcept            { return value; }
    int getSelectedIndex() const noexcept       { return selectedIndex; }
    bool isChoiceMode() const noexcept          { return choiceMode; }
    juce::String getDisplayText() const;

    /** The box's fixed colours: its fill and the caption drawn on it. */
    static constexpr juce::uint32 fillColour = 0xFF15161B;
    static constexpr juce::uint32 captionColour = 0xFFB8BCC4;

    /** Where the caption is drawn, in the box's coordinates (empty without one). */
    juce::Rectangle<float> getCaptionArea() const;

    /** True while the typing editor is open. */
    bool isEditingText() const noexcept         { return textEditor != nullptr; }
    juce::TextEditor* getTextEditor() const noexcept { return textEditor.get(); }

    void mouseDown (const juce::MouseEvent&) override;
    void mouseDrag (const juce::MouseEvent&) override;
    void mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails&) override;
    void mouseDoubleClick (const juce::MouseEvent&) override;
    void paint (juce::Graphics&) override;
    void resized() override;

    /** Opens the typing editor (numeric mode). */
    void beginTextEdit();
    /** Closes the typing editor; with commit, a typed number becomes the value. Empty
        or unreadable text is discarded like Escape. */
    void endTextEdit (bool commit);

    /** The number typed text stands for: digits with at most one decimal point and at
        least one digit. False for anything else (empty, ".", "1.2.3"). */
    static bool parseTypedNumber (const juce::String& text, double& result);

private:
    void changed();

    const bool choiceMode;
    juce::String label;
    double value = 0.0;
    double minimum = 0.0;
    double maximum = 1.0;
    double step = 0.1;
    juce::String suffix;
    juce::StringArray choices;
    int selectedIndex = 0;
    double dragStartValue = 0.0;
    int dragStartIndex = 0;
    float dragStartY = 0.0f;
    LeftButtonGuard presses;
    std::unique_ptr<juce::TextEditor> textEditor;
    // A closed editor is deleted on a later message, never inside its own callback.
    std::unique_ptr<juce::TextEditor> closedEditor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (DragValueBox)
};
