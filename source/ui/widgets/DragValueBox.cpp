/*
 * Implements a value box the user changes by vertical drag, by mouse wheel or, in numeric mode, by
 * typing after a double-click. Each route clamps into the range or list and goes through changed,
 * which repaints and fires onChange. A drag is measured from the value and position recorded at
 * the left press, so rounding never builds up along the way. Typing opens a child text editor over
 * the box; closing it clears the editor's callbacks and keeps it in closedEditor until a later
 * message deletes it.
 */
#include "DragValueBox.h"

namespace
{
    // A drag of 150 px covers the whole range, and every 20 px moves one choice.
    constexpr float pixelsForWholeRange = 150.0f;
    constexpr float pixelsPerChoice = 20.0f;
}

DragValueBox::DragValueBox (bool isChoiceMode)
    : choiceMode (isChoiceMode)
{
    setMouseCursor (juce::MouseCursor::UpDownResizeCursor);
}

DragValueBox::~DragValueBox()
{
    // An editor still open goes without committing: its focus-lost callback must not
    // reach back into a box (or an owner) that is being destroyed.
    onChange = nullptr;

    if (textEditor != nullptr)
    {
        textEditor->onReturnKey = nullptr;
        textEditor->onEscapeKey = nullptr;
        textEditor->onFocusLost = nullptr;
        removeChildComponent (textEditor.get());
    }
}

void DragValueBox::setLabel (const juce::String& text)
{
    label = text;
    repaint();
}

void DragValueBox::setSuffix (const juce::String& text)
{
    suffix = text;
}

void DragValueBox::setRange (double newMinimum, double newMaximum, double newStep)
{
    minimum = newMinimum;
    maximum = newMaximum;
    step = newStep;
}

void DragValueBox::setValue (double newValue, bool notify)
{
    // jmax makes an inverted range collapse to its minimum rather than giving jlimit bounds the
    // wrong way round.
    value = juce::jlimit (minimum, juce::jmax (minimum, maximum), newValue);
    repaint();

    if (notify && onChange)
        onChange();
}

void DragValueBox::setChoices (const juce::StringArray& items)
{
    choices = items;
    // A new list keeps the old index where it still fits; an empty list leaves the index at 0.
    selectedIndex = juce::jlimit (0, juce::jmax (choices.size() - 1, 0), selectedIndex);
    repaint();
}

void DragValueBox::setSelectedIndex (int index, bool notify)
{
    selectedIndex = juce::jlimit (0, juce::jmax (choices.size() - 1, 0), index);
    repaint();

    if (notify && onChange)
        onChange();
}

juce::String DragValueBox::getDisplayText() const
{
    if (choiceMode)
        return juce::isPositiveAndBelow (selectedIndex, choices.size()) ? choices[selectedIndex] : juce::String();

    // Steps of 1 or more show a rounded whole number, finer steps one decimal: 2.46 shows as 2.5,
    // then the suffix.
    if (step >= 1.0)
        return juce::String ((juce::int64) std::round (value)) + suffix;

    return juce::String (value, 1) + suffix;
}

void DragValueBox::changed()
{
    repaint();

    if (onChange)
        onChange();
}

void DragValueBox::mouseDown (const juce::MouseEvent& e)
{
    if (! presses.admitsPress (e))
        return;

    dragStartValue = value;
    dragStartIndex = selectedIndex;
    dragStartY = e.position.y;
}

void DragValueBox::mouseDrag (const juce::MouseEvent& e)
{
    if (! presses.admitsDrag() || ! e.mods.isLeftButtonDown())
        return;

    // Screen y grows downward, so travel is positive upward. In choice mode, 30 px up gives 1.5,
    // which rounds to two choices on; in numeric mode, a range of -60 to 0 moves 30 for 75 px
    // before snapping.
    const float travel = dragStartY - e.position.y;

    if (choiceMode)
    {
        const int index = dragStartIndex + (int) std::round (travel / pixelsPerChoice);
        selectedIndex = juce::jlimit (0, juce::jmax (choices.size() - 1, 0), index);
    }
    else
    {
        double v = dragStartValue + (maximum - minimum) * travel / pixelsForWholeRange;

        if (step > 0.0)
            v = std::round (v / step) * step;

        value = juce::jlimit (minimum, juce::jmax (minimum, maximum), v);
    }

    // onChange fires on every drag event, even when the clamped value did not move.
    changed();
}

void DragValueBox::mouseWheelMove (const juce::MouseEvent&, const juce::MouseWheelDetails& wheel)
{
    // Sideways scrolling is not a step in either direction.
    if (wheel.deltaY == 0.0f)
        return;

    // Each wheel event moves exactly one step or one choice, whatever its size; the result is
    // clamped but not snapped.
    const int direction = wheel.deltaY > 0.0f ? 1 : -1;

    if (choiceMode)
        selectedIndex = juce::jlimit (0, juce::jmax (choices.size() - 1, 0), selectedIndex + direction);
    else
        value = juce::jlimit (minimum, juce::jmax (minimum, maximum), value + direction * step);

    changed();
}

void DragValueBox::mouseDoubleClick (const juce::MouseEvent& e)
{
    if (! choiceMode && LeftButtonGuard::isLeftPress (e))
        beginTextEdit();
}

void DragValueBox::beginTextEdit()
{
    if (choiceMode)
        return;

    // Opening a second editor closes the first one without committing.
    if (textEditor != nullptr)
        endTextEdit (false);

    textEditor = std::make_unique<juce::TextEditor>();
    auto& editor = *textEditor;
    // Only digits and a point can be typed, so a typed number is never negative. The editor starts
    // with the value at two decimals, all of it selected.
    editor.setInputRestrictions (0, "0123456789.");
    editor.setText (juce::String (value, 2), juce::dontSendNotification);
    editor.setJustification (juce::Justification::centred);
    editor.setFont (juce::Font (12.0f));
    editor.setColour (juce::TextEditor::backgroundColourId, juce::Colour (0xFF15161B));
    editor.setColour (juce::TextEditor::textColourId, juce::Colours::white);
    editor.setColour (juce::TextEditor::outlineColourId, juce::Colour (0xFF33363F));
    editor.setColour (juce::TextEditor::focusedOutlineColourId, juce::Colour (0xFF55585F));
    addAndMakeVisible (editor);
    editor.setBounds (getLocalBounds());
    editor.selectAll();
    editor.grabKeyboardFocus();

    // Return and focus loss commit; Escape discards.
    editor.onReturnKey = [this] { endTextEdit (true); };
    editor.onEscapeKey = [this] { endTextEdit (false); };
    editor.onFocusLost = [this] { endTextEdit (true); };
    repaint();
}

bool DragValueBox::parseTypedNumber (const juce::String& text, double& result)
{
    const auto trimmed = text.trim();
    int digits = 0, points = 0;

    // Surrounding spaces are trimmed away first, and ".5" reads as 0.5; any character other than a
    // digit or a point fails.
    for (auto c : trimmed)
    {
        if (c == '.')
            ++points;
        else if (juce::CharacterFunctions::isDigit (c))
            ++digits;
        else
            return false;
    }

    if (digits == 0 || points > 1)
        return false;

    result = trimmed.getDoubleValue();
    return true;
}

void DragValueBox::endTextEdit (bool commit)
{
    if (textEditor == nullptr)
        return;

    // Take the editor out first: removing it moves the focus away, and its focus-lost
    // callback must find it already closed.
    auto editor = std::move (textEditor);
    editor->onReturnKey = nullptr;
    editor->onEscapeKey = nullptr;
    editor->onFocusLost = nullptr;

    double typed = 0.0;
    const bool hasNumber = commit && parseTypedNumber (editor->getText(), typed);

    removeChildComponent (editor.get());

    // This may run inside the editor's own key or focus callback: delete it later.
    closedEditor = std::move (editor);
    juce::Component::SafePointer<DragValueBox> safeThis (this);
    // The SafePointer makes the deferred delete do nothing if the box is gone by then, since its
    // member has already freed the editor.
    juce::MessageManager::callAsync ([safeThis]
    {
        if (safeThis != nullptr)
            safeThis->closedEditor.reset();
    });

    // A typed value is clamped to the range but not snapped to the step.
    if (hasNumber)
    {
        value = juce::jlimit (minimum, juce::jmax (minimum, maximum), typed);
        changed();
    }

    repaint();
}

void DragValueBox::resized()
{
    if (textEditor != nullptr)
        textEditor->setBounds (getLocalBounds());
}

juce::Rectangle<float> DragValueBox::getCaptionArea() const
{
    if (label.isEmpty())
        return {};

    // Uses the same inset as paint, with the caption taking 42% of it: a box 100 px wide gives 92
    // px, of which 38.64 px go to the caption.
    const juce::Rectangle<float> textArea (4.0f, 2.0f, juce::jmax ((float) getWidth() - 8.0f, 0.0f),
                                           juce::jmax ((float) getHeight() - 4.0f, 0.0f));
    return textArea.withWidth (0.42f * textArea.getWidth());
}

void DragValueBox::paint (juce::Graphics& g)
{
    const auto width = (float) getWidth();
    const auto height = (float) getHeight();

    g.setColour (juce::Colour (fillColour));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 4.0f);
    g.setColour (juce::Colour (0xFF33363F));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f) }, 4.0f, 1.0f);

    // While typing, only the frame is drawn; the editor covers the rest.
    if (textEditor != nullptr)
        return;

    juce::Rectangle<float> textArea (4.0f, 2.0f, juce::jmax (width - 8.0f, 0.0f), juce::jmax (height - 4.0f, 0.0f));

    if (label.isNotEmpty())
    {
        const auto captionArea = getCaptionArea();
        textArea.removeFromLeft (captionArea.getWidth());
        // Small capitals: bold and light enough that their thin strokes still reach a
        // colour that reads on the box.
        g.setColour (juce::Colour (captionColour));
        g.setFont (juce::Font (8.0f, juce::Font::bold));
        g.drawText (label.toUpperCase(), captionArea, juce::Justification::centredLeft, true);
    }

    // The value is right-aligned in the space the caption leaves.
    g.setColour (juce::Colours::white);
    g.setFont (juce::Font (12.0f, juce::Font::bold));
    g.drawText (getDisplayText(), textArea, juce::Justification::centredRight, true);
}
