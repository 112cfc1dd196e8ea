/*
 * Keeps a drag value box and a parameter in step. The constructor shows the parameter's value and
 * hooks the box's onChange to write changes back. A mouse listener on the box opens a host gesture
 * on a left press and closes it on release. showParameter, polled by the owner, updates the box
 * without notifying it. The unit factor converts between parameter units and box units, and choice
 * boxes use the item index instead.
 */
#include "ValueBoxBinding.h"

#include "engine/JuceCompat.h"
#include "widgets/LeftButtonGuard.h"

ValueBoxBinding::ValueBoxBinding (juce::RangedAudioParameter& param, DragValueBox& valueBox, Shows whatItShows,
                                  double boxUnitsPerParameterUnit, double resetValue,
                                  HoverInfoTarget& hoverTarget, const juce::String& helpText)
    : parameter (param),
      box (valueBox),
      shows (whatItShows),
      unitFactor (boxUnitsPerParameterUnit),
      writer (param, nullptr),
      hover (valueBox, hoverTarget, helpText),
      reset (valueBox, [safeBox = juce::Component::SafePointer<DragValueBox> (&valueBox), whatItShows, resetValue]
             {
                 // The box is held through a safe pointer, so the reset does nothing once the box
                 // has been deleted.
                 if (safeBox == nullptr)
                     return;

                 // Passing true notifies the box, so its onChange writes the reset value to the
                 // parameter.
                 if (whatItShows == Shows::choiceIndex)
                     safeBox->setSelectedIndex ((int) resetValue, true);
                 else
                     safeBox->setValue (resetValue, true);
             })
{
    showParameter();
    box.onChange = [this] { writeFromBox(); };
    box.addMouseListener (this, false);
}

ValueBoxBinding::~ValueBoxBinding()
{
    box.removeMouseListener (this);
    box.onChange = nullptr;

    // Without this, a box destroyed in the middle of a drag would leave the host's gesture open.
    if (dragGestureOpen)
        writer.endGesture();
}

void ValueBoxBinding::mouseDown (const juce::MouseEvent& e)
{
    // Only a left press starts a gesture. A second press while one is already open does not start
    // another.
    if (LeftButtonGuard::isLeftPress (e) && ! dragGestureOpen)
    {
        writer.beginGesture();
        dragGestureOpen = true;
    }
}

void ValueBoxBinding::mouseUp (const juce::MouseEvent&)
{
    if (dragGestureOpen)
    {
        writer.endGesture();
        dragGestureOpen = false;
    }
}

void ValueBoxBinding::showParameter()
{
    const auto value = parameter.convertFrom0to1 (parameter.getValue());

    if (shows == Shows::choiceIndex)
    {
        // A choice value of 2.0 rounds to index 2.
        const auto index = (int) std::lround (value);

        if (index != box.getSelectedIndex())
            box.setSelectedIndex (index, false);

        return;
    }

    // With a factor of 0.001, a 2500 Hz parameter shows 2.5.
    const auto shown = (float) (value * unitFactor);

    // It compares first and sets with false, which does not notify, so showing a value never calls
    // writeFromBox.
    if (! zorvik::approximatelyEqual ((float) box.getValue(), shown))
        box.setValue (shown, false);
}

void ValueBoxBinding::writeFromBox()
{
    // Dividing by the unit factor undoes showParameter's scaling: 2.5 in the box with a factor of
    // 0.001 writes 2500.
    const auto value = shows == Shows::choiceIndex ? (float) box.getSelectedIndex()
                                                   : (float) (box.getValue() / unitFactor);

    // Inside a drag, each move joins the open gesture. A change made outside a drag, such as the
    // right-click reset, is a complete gesture of its own.
    if (dragGestureOpen)
        writer.setValueAsPartOfGesture (value);
    else
        writer.setValueAsCompleteGesture (value);
}
