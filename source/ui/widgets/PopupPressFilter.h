#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** Decides which mouse events a control passes on to its own handling. A press of the
    popup-menu button (right click, or ctrl-click where that means the same) and the
    drag and release that follow it are held back, so they never click a button or move
    a slider: the popup-menu button belongs to the control's reset popup, whose mouse
    listener still hears the press. */
class PopupPressFilter
{
public:
    /** Call from mouseDown: true when the control should handle the press. */
    bool admitsPress (const juce::MouseEvent& e) noexcept
    {
        ignoring = e.mods.isPopupMenu();
        return ! ignoring;
    }

    /** Call from mouseDrag: true when the drag belongs to an admitted press. */
    bool admitsDrag() const noexcept    { return ! ignoring; }

    /** Call from mouseUp: true when the release ends an admitted press. */
    bool admitsRelease() noexcept
    {
        const bool admitted = ! ignoring;
        ignoring = false;
        return admitted;
    }

private:
    bool ignoring = false;
};

/** A control of JUCE's whose own handling hears only the presses that PopupPressFilter
    admits: a right click never clicks, ticks or moves it, while the reset or learn
    popup attached to it still hears the press. */
template <class ControlType>
class PopupPressGuarded : public ControlType
{
public:
    using ControlType::ControlType;

    void mouseDown (const juce::MouseEvent& e) override
    {
        if (popupPresses.admitsPress (e))
            ControlType::mouseDown (e);
    }

    void mouseDrag (const juce::MouseEvent& e) override
    {
        if (popupPresses.admitsDrag())
            ControlType::mouseDrag (e);
    }

    void mouseUp (const juce::MouseEvent& e) override
    {
        if (popupPresses.admitsRelease())
            ControlType::mouseUp (e);
    }

private:
    PopupPressFilter popupPresses;
};
