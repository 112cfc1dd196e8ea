#include "PopupHover.h"

namespace
{
    using SafeControl = juce::Component::SafePointer<juce::Component>;

    bool anyMouseButtonDown()
    {
        return juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
            || juce::Desktop::getInstance().getMainMouseSource().isDragging();
    }

    void replayMissedMoves (juce::Component& target)
    {
        auto* peer = target.isShowing() ? target.getPeer() : nullptr;
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        auto* under = mouse.getComponentUnderMouse();

        if (peer == nullptr || under == &target || target.isParentOf (under)
            || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            return;

        // Through the window, as the window system delivers moves: the control gets the
        // enter and exit every other mouse listener on it sees.
        const auto mods = juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        const auto time = juce::Time::currentTimeMillis();
        const auto send = [peer, mods, time] (juce::Point<float> screenPosition)
        {
            peer->handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, peer->globalToLocal (screenPosition), mods,
                                    juce::MouseInputSource::defaultPressure, juce::MouseInputSource::defaultOrientation, time);
        };

        const auto now = mouse.getScreenPosition();
        send (target.getScreenBounds().toFloat().getCentre());
        send (now);
    }

    // The click that closed the popup closes it on the press, while the hand still
    // holds the button: a move without a button then would read as the button let go
    // (and pressed again after), so the moves wait for the release.
    void replayOnceNoButtonIsDown (SafeControl control)
    {
        if (control == nullptr)
            return;

        if (anyMouseButtonDown())
        {
            juce::Timer::callAfterDelay (20, [control] { replayOnceNoButtonIsDown (control); });
            return;
        }

        replayMissedMoves (*control);
    }
} // namespace

void replayHoverWhenClosed (juce::Component& popup, juce::Component& control)
{
    juce::ModalComponentManager::getInstance()->attachCallback (&popup, juce::ModalCallbackFunction::create (
        [control = SafeControl (&control)] (int) { replayOnceNoButtonIsDown (control); }));
}
