#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <type_traits>

/** Decides which mouse events a control passes on to its own handling. Only a press of
    the left button alone is the control's: the right button belongs to the control's
    reset or learn popup, whose mouse listener still hears the press, and the middle
    button (a wheel click) does nothing at all. The drag and release that follow a press
    that is held back are held back too, so no other button ever clicks a button, ticks
    a box, opens a list or moves a slider. */
class LeftButtonGuard
{
public:
    /** True for a press of the left button with no other button down. */
    static bool isLeftPress (const juce::MouseEvent& e) noexcept
    {
        const auto& mods = e.mods;
        return mods.isLeftButtonDown() && ! mods.isRightButtonDown() && ! mods.isMiddleButtonDown()
               && ! mods.isPopupMenu();
    }

    /** Call from mouseDown: true when the control should handle the press. */
    bool admitsPress (const juce::MouseEvent& e) noexcept
    {
        admitted = isLeftPress (e);
        return admitted;
    }

    /** Call from mouseDrag: true when the drag belongs to an admitted press. */
    bool admitsDrag() const noexcept    { return admitted; }

    /** Call from mouseUp: true when the release ends an admitted press. */
    bool admitsRelease() noexcept
    {
        const bool wasAdmitted = admitted;
        admitted = false;
        return wasAdmitted;
    }

private:
    bool admitted = false;
};

/** A control of JUCE's whose own handling hears only the presses that LeftButtonGuard
    admits. Every control of the editor that a click, a drag or a double-click could
    change is one of these. */
template <class ControlType>
class LeftButtonOnly : public ControlType
{
public:
    using ControlType::ControlType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (presses.admitsPress (e))
            ControlType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (presses.admitsDrag())
            ControlType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (presses.admitsRelease())
        {
            ControlType::mouseUp (e);
        }
        else if constexpr (std::is_base_of_v<juce::Button, ControlType>)
        {
            // A button works out its pressed look from whichever button is held, so a
            // held-back press that left and re-entered it may still be drawn down.
            this->setState (this->isMouseOver (true) ? juce::Button::buttonOver : juce::Button::buttonNormal);
        }
    }

    void mouseDoubleClick (const juce::MouseEvent& e) override
    {
        if (LeftButtonGuard::isLeftPress (e))
            ControlType::mouseDoubleClick (e);
    }

private:
    LeftButtonGuard presses;
};
