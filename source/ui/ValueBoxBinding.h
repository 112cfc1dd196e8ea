#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

#include "widgets/DragValueBox.h"
#include "widgets/HoverInfoAttachment.h"
#include "widgets/RightClickReset.h"

/** Binds a drag value box to a parameter by hand: the user's changes are written to
    the parameter (one host gesture each, and only when the value really changes),
    and the owner's timer calls showParameter so that changes made elsewhere reach
    the box without anything being written back. Also gives the box its help text
    and a right-click "RESET" that sets the reset value and writes it.

    A drag with the mouse is one host gesture from press to release.

    A numeric box shows the parameter's value multiplied by a unit factor (0.001
    shows Hz as kHz); a choice box shows the parameter's value as its item index. */
class ValueBoxBinding : private juce::MouseListener
{
public:
    enum class Shows { number, choiceIndex };

    ValueBoxBinding (juce::RangedAudioParameter& parameter, DragValueBox& box, Shows shows,
                     double boxUnitsPerParameterUnit, double resetValue,
                     HoverInfoTarget& hoverTarget, const juce::String& helpText);
    ~ValueBoxBinding() override;

    /** Brings the box to the parameter's current value if it differs; never writes. */
    void showParameter();

private:
    void writeFromBox();
    void mouseDown (const juce::MouseEvent&) override;
    void mouseUp (const juce::MouseEvent&) override;

    juce::RangedAudioParameter& parameter;
    DragValueBox& box;
    const Shows shows;
    const double unitFactor;
    juce::ParameterAttachment writer;
    HoverInfoAttachment hover;
    RightClickReset reset;
    bool dragGestureOpen = false;

    JUCE_DECLARE_NON_COPYABLE (ValueBoxBinding)
};
