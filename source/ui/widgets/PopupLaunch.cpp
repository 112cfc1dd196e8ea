#include "PopupLaunch.h"

#include "FocusRules.h"
#include "PopupHover.h"

namespace
{
    bool isPopupWindow (const juce::ComponentPeer& peer)
    {
        return (peer.getStyleFlags() & juce::ComponentPeer::windowIsTemporary) != 0;
    }

    /** For a while after the popup closed, reads the modifier keys afresh whenever the
        control's window gets the keyboard: the window system's word of it (with the
        key map) comes a little after JUCE has given the focus back. */
    class ModifiersOnReturn : private juce::FocusChangeListener,
                              private juce::Timer
    {
    public:
        static void start (juce::Component& control)
        {
            (new ModifiersOnReturn (control))->startTimer (1000);
        }

    private:
        explicit ModifiersOnReturn (juce::Component& c) : control (&c)
        {
            juce::Desktop::getInstance().addFocusChangeListener (this);
        }

        ~ModifiersOnReturn() override
        {
            juce::Desktop::getInstance().removeFocusChangeListener (this);
        }

        void globalFocusChanged (juce::Component* focused) override
        {
            if (control != nullptr && focused != nullptr && focused->getTopLevelComponent() == control->getTopLevelComponent())
                readModifierKeysAfresh();
        }

        void timerCallback() override
        {
            delete this;
        }

        juce::Component::SafePointer<juce::Component> control;
    };

    /** Presses that belong to the click that opened the view: they land on this cover
        and go no further. It lets everything else through, and goes once a press could
        no longer be part of that click. */
    class OpeningClickShield : public juce::Component,
                               private juce::Timer,
                               private juce::ComponentListener
    {
    public:
        explicit OpeningClickShield (juce::Component& view)
        {
            view.addComponentListener (this);

            auto mouse = juce::Desktop::getInstance().getMainMouseSource();
            openingPress = mouse.getLastMouseDownPosition();
            openedAt = mouse.getLastMouseDownTime();

            setInterceptsMouseClicks (true, false);
            view.addAndMakeVisible (this);
            setBounds (view.getLocalBounds());
            startTimer (juce::MouseEvent::getDoubleClickTimeout() + 50);
        }

        bool hitTest (int x, int y) override
        {
            const auto press = localPointToGlobal (juce::Point<int> (x, y)).toFloat();
            constexpr float tolerance = 8.0f;   // a hand's tremble between the two presses

            return juce::Time::getCurrentTime() - openedAt < juce::RelativeTime::milliseconds (juce::MouseEvent::getDoubleClickTimeout())
                && press.getDistanceFrom (openingPress) <= tolerance;
        }

    private:
        void timerCallback() override
        {
            stopTimer();

            // Not while the press it took is still held: the release would go astray.
            if (isMouseButtonDown())
            {
                startTimer (50);
                return;
            }

            delete this;
        }

        void componentBeingDeleted (juce::Component& view) override
        {
            view.removeComponentListener (this);
            delete this;
        }

        ~OpeningClickShield() override
        {
            if (auto* view = getParentComponent())
                view->removeComponentListener (this);
        }

        juce::Point<float> openingPress;
        juce::Time openedAt;
    };
} // namespace

juce::CallOutBox& PopupLaunch::openCallOutBox (std::unique_ptr<juce::Component> content, juce::Component& control,
                                               juce::Rectangle<int> area)
{
    auto& box = juce::CallOutBox::launchAsynchronously (std::move (content),
                                                        area.isEmpty() ? control.getScreenBounds() : area, nullptr);

    // A desktop window of its own: it draws in the control's look-and-feel (the
    // editor's theme colours) only when told to.
    box.setLookAndFeel (&control.getLookAndFeel());
    closesBackTo (box, control);
    return box;
}

void PopupLaunch::closeBox (juce::CallOutBox& box)
{
    // The box belongs to the modal manager and cannot be deleted here; leaving its
    // modal state hands it back to be deleted, and hiding it closes it at once.
    box.setLookAndFeel (nullptr);   // the editor's look-and-feel may go before the box does
    box.exitModalState (0);
    box.setVisible (false);
}

void PopupLaunch::openDialog (juce::AlertWindow& dialog, juce::Component& owner, std::function<void (int)> onResult)
{
    // A desktop window of its own: it takes the owner's look-and-feel only when told.
    dialog.setLookAndFeel (&owner.getLookAndFeel());

    if (auto* abovePopups = dynamic_cast<Dialog*> (&dialog))
    {
        auto* ownerWindow = owner.getTopLevelComponent();
        auto* ownerPeer = ownerWindow != nullptr ? ownerWindow->getPeer() : nullptr;
        abovePopups->setOpenedFromAPopup (ownerPeer != nullptr && isPopupWindow (*ownerPeer));
    }

    dialog.enterModalState (true, juce::ModalCallbackFunction::create (std::move (onResult)), false);
    closesBackTo (dialog, owner);

    // A dialog that asks for text takes the keyboard in its first text field, whose
    // text is then selected, so typing replaces it at once; any other takes it itself
    // (its buttons' keys), also where no window manager hands it the focus.
    for (auto* child : dialog.getChildren())
    {
        if (auto* field = dynamic_cast<juce::TextEditor*> (child))
        {
            field->setSelectAllWhenFocused (true);
            focusWhenShown (*field);
            return;
        }
    }

    focusWhenShown (dialog);
}

void PopupLaunch::Dialog::setOpenedFromAPopup (bool fromAPopup)
{
    if (openedFromAPopup == fromAPopup)
        return;

    openedFromAPopup = fromAPopup;

    if (isOnDesktop())
        addToDesktop();   // again, in the style the window now asks for
}

int PopupLaunch::Dialog::getDesktopWindowStyleFlags() const
{
    const auto flags = juce::AlertWindow::getDesktopWindowStyleFlags();
    return openedFromAPopup ? (flags | juce::ComponentPeer::windowIsTemporary) : flags;
}

void PopupLaunch::closesBackTo (juce::Component& popup, juce::Component& control)
{
    returnFocusWhenClosed (popup, control);
    replayHoverWhenClosed (popup, control);

    juce::ModalComponentManager::getInstance()->attachCallback (&popup, juce::ModalCallbackFunction::create (
        [safeControl = juce::Component::SafePointer<juce::Component> (&control)] (int)
        {
            if (auto* c = safeControl.getComponent())
                ModifiersOnReturn::start (*c);
        }));
}

void PopupLaunch::shieldFromOpeningClick (juce::Component& view)
{
    // Owned by the view as a child; it deletes itself.
    new OpeningClickShield (view);
}
