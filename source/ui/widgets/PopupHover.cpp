#include "PopupHover.h"

void replayHoverWhenClosed (juce::Component& popup, juce::Component& control)
{
    juce::Component::SafePointer<juce::Component> safeControl (&control);

    juce::ModalComponentManager::getInstance()->attachCallback (&popup, juce::ModalCallbackFunction::create ([safeControl] (int)
    {
        auto* target = safeControl.getComponent();
        auto* peer = target != nullptr && target->isShowing() ? target->getPeer() : nullptr;
        auto mouse = juce::Desktop::getInstance().getMainMouseSource();
        auto* under = mouse.getComponentUnderMouse();

        if (peer == nullptr || under == target || target->isParentOf (under) || mouse.isDragging()
            || juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown()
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
        send (target->getScreenBounds().toFloat().getCentre());
        send (now);
    }));
}
