#include "FocusRules.h"

namespace
{
    /** Only a text editor uses the keys itself; everything else leaves them to the
        editor's hot-keys. */
    bool takesKeys (const juce::Component& component)
    {
        return dynamic_cast<const juce::TextEditor*> (&component) != nullptr;
    }
} // namespace

void keepOffKeyboardFocus (juce::Component& control)
{
    control.setWantsKeyboardFocus (false);
    control.setMouseClickGrabsKeyboardFocus (false);
}

void keepControlsOffKeyboardFocus (juce::Component& root)
{
    if (dynamic_cast<juce::Button*> (&root) != nullptr || dynamic_cast<juce::ComboBox*> (&root) != nullptr)
        keepOffKeyboardFocus (root);

    for (auto* child : root.getChildren())
        keepControlsOffKeyboardFocus (*child);
}

namespace
{
    /** Notes whether this application was in the foreground when the popup began to
        close: as it hides, or as it goes. Its window takes the window system's focus
        with it, and once the window system has said so this application no longer
        counts as the foreground one, whatever closed the popup. */
    class ForegroundWhenClosed : private juce::ComponentListener
    {
    public:
        ForegroundWhenClosed (juce::Component& popupToWatch, juce::Component& controlToFocus)
            : popup (&popupToWatch), control (&controlToFocus)
        {
            popupToWatch.addComponentListener (this);
        }

        ~ForegroundWhenClosed() override
        {
            if (auto* watched = popup.getComponent())
                watched->removeComponentListener (this);
        }

        bool wasInForeground()
        {
            note();
            return foreground;
        }

    private:
        void componentVisibilityChanged (juce::Component& component) override
        {
            if (component.isVisible())
                return;

            note();

            // Hidden, its window still on the screen: our window takes the keyboard
            // now, before that window goes. A window manager that sees the focused
            // window go hands the focus to a window of its choosing, after anything
            // asked for later.
            if (auto* c = control.getComponent(); c != nullptr && foreground && ! component.isCurrentlyModal (false))
                giveFocusBackTo (*c);
        }

        void componentBeingDeleted (juce::Component& component) override
        {
            note();
            component.removeComponentListener (this);
            popup = nullptr;
        }

        void note()
        {
            if (! noted)
                foreground = juce::Process::isForegroundProcess();

            noted = true;
        }

        juce::Component::SafePointer<juce::Component> popup, control;
        bool noted = false, foreground = false;
    };
} // namespace

void readModifierKeysAfresh()
{
    // JUCE's key codes for keys without a character: the key symbol's low byte with
    // this flag (as F1 has it).
    const int keyWithoutCharacter = juce::KeyPress::F1Key & ~0xff;

    const auto held = [keyWithoutCharacter] (std::initializer_list<int> keySymbols)
    {
        for (auto symbol : keySymbols)
            if (juce::KeyPress::isKeyCurrentlyDown (keyWithoutCharacter | (symbol & 0xff)))
                return true;

        return false;
    };

    // Left and right of each: Shift, Control, Alt and Meta (which JUCE counts as Alt).
    auto mods = juce::ModifierKeys::currentModifiers;

    if (mods.isShiftDown() && ! held ({ 0xffe1, 0xffe2 }))
        mods = mods.withoutFlags (juce::ModifierKeys::shiftModifier);

    if (mods.isCtrlDown() && ! held ({ 0xffe3, 0xffe4 }))
        mods = mods.withoutFlags (juce::ModifierKeys::ctrlModifier);

    if (mods.isAltDown() && ! held ({ 0xffe9, 0xffea, 0xffe7, 0xffe8 }))
        mods = mods.withoutFlags (juce::ModifierKeys::altModifier);

    juce::ModifierKeys::currentModifiers = mods;
}

void returnFocusWhenClosed (juce::Component& popup, juce::Component& control)
{
    // A popup that takes the focus leaves it nowhere when it closes: its window goes,
    // and the window system gives ours nothing back.
    juce::Component::SafePointer<juce::Component> safeControl (&control);
    auto closing = std::make_shared<ForegroundWhenClosed> (popup, control);

    juce::ModalComponentManager::getInstance()->attachCallback (&popup, juce::ModalCallbackFunction::create ([safeControl, closing] (int)
    {
        if (auto* component = safeControl.getComponent(); component != nullptr && closing->wasInForeground())
            giveFocusBackTo (*component);
    }));
}

namespace
{
    /** The component takes the keyboard focus, and its window the window system's:
        the component may still hold ours while its window has lost the real one. */
    void grabWithWindow (juce::Component& component)
    {
        if (auto* peer = component.getPeer(); peer != nullptr && ! peer->isFocused())
            peer->grabFocus();

        component.grabKeyboardFocus();
    }
} // namespace

namespace
{
    /** For a moment after a window closed, takes the focus back for the component's
        window whenever the window system has it on none of ours: a window manager that
        sees a focused window go may hand the focus on after we asked for it, to a
        window of its choosing or to none. Deletes itself once the window has kept the
        focus for a few checks running, once another window of ours has it (one opened
        since), after half a second, or with the component. */
    class KeepFocusWhileClosing : private juce::Timer,
                                  private juce::ComponentListener
    {
    public:
        static void start (juce::Component& component)
        {
            (new KeepFocusWhileClosing (component))->startTimer (20);
        }

    private:
        explicit KeepFocusWhileClosing (juce::Component& component) : target (component)
        {
            target.addComponentListener (this);
        }

        ~KeepFocusWhileClosing() override
        {
            target.removeComponentListener (this);
        }

        void timerCallback() override
        {
            auto* peer = target.getPeer();

            if (++checks > 25 || peer == nullptr || ! target.isShowing()
                || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
            {
                delete this;
                return;
            }

            if (peer->isFocused())
            {
                if (++keptFor >= 5)
                    delete this;

                return;
            }

            // Another window of ours that has it was opened since: it keeps it.
            for (int i = juce::ComponentPeer::getNumPeers(); --i >= 0;)
            {
                if (auto* other = juce::ComponentPeer::getPeer (i); other != peer && other->isFocused())
                {
                    delete this;
                    return;
                }
            }

            keptFor = 0;
            grabWithWindow (target);
        }

        void componentBeingDeleted (juce::Component&) override
        {
            delete this;
        }

        juce::Component& target;
        int checks = 0, keptFor = 0;
    };
} // namespace

void giveFocusBackTo (juce::Component& control)
{
    if (! control.isShowing() || juce::ModalComponentManager::getInstance()->getNumModalComponents() > 0)
        return;

    for (auto* component = &control; component != nullptr; component = component->getParentComponent())
    {
        if (component->getWantsKeyboardFocus())
        {
            grabWithWindow (*component);
            KeepFocusWhileClosing::start (*component);
            return;
        }
    }
}

namespace
{
    /** Tries until the target has the focus; deletes itself when done, and with its
        target, so it never outlives the window that asked. */
    class FocusWhenShown : private juce::Timer,
                           private juce::ComponentListener
    {
    public:
        static void start (juce::Component& component)
        {
            auto* helper = new FocusWhenShown (component);

            if (helper->tryOnce())
                delete helper;
            else
                helper->startTimer (20);
        }

    private:
        explicit FocusWhenShown (juce::Component& component) : target (component)
        {
            target.addComponentListener (this);
        }

        ~FocusWhenShown() override
        {
            target.removeComponentListener (this);
        }

        bool tryOnce()
        {
            if (++tries > 100)
                return true;

            if (! target.isShowing())
                return false;

            grabWithWindow (target);
            return target.hasKeyboardFocus (false);
        }

        void timerCallback() override
        {
            if (tryOnce())
                delete this;
        }

        void componentBeingDeleted (juce::Component&) override
        {
            delete this;
        }

        juce::Component& target;
        int tries = 0;
    };
} // namespace

void focusWhenShown (juce::Component& target)
{
    FocusWhenShown::start (target);
}

//==============================================================================
EditorFocusKeeper::EditorFocusKeeper (juce::Component& editorToKeep)
    : editor (editorToKeep)
{
    juce::Desktop::getInstance().addFocusChangeListener (this);
    editor.addMouseListener (this, true);
}

EditorFocusKeeper::~EditorFocusKeeper()
{
    editor.removeMouseListener (this);
    juce::Desktop::getInstance().removeFocusChangeListener (this);
}

void EditorFocusKeeper::takeFocusWhenShowing()
{
    if (! editor.isShowing() || editor.hasKeyboardFocus (true))
        return;

    keepControlsOffKeyboardFocus (editor);
    editor.grabKeyboardFocus();
}

void EditorFocusKeeper::giveFocusToEditor()
{
    if (editor.isShowing())
        editor.grabKeyboardFocus();
}

void EditorFocusKeeper::globalFocusChanged (juce::Component* focused)
{
    // No focus at all means another application or window has it: leave it there.
    if (focused == nullptr)
        return;

    // Back in the editor's window from another one: a modifier let go over there
    // must not hold back the hot-keys here.
    if (focused == &editor || editor.isParentOf (focused) || focused->isParentOf (&editor))
        readModifierKeysAfresh();

    if (focused == &editor)
        return;

    // The window around the editor takes the focus when the window system gives it
    // one (at start-up, back from another window); the keys belong to the editor.
    if (focused->isParentOf (&editor))
    {
        giveFocusToEditor();
        return;
    }

    if (! editor.isParentOf (focused) || takesKeys (*focused))
        return;

    // A button or combo box added after the editor's own pass may still take the
    // focus; it never gets it again, so Return and the arrow keys keep reaching the
    // hot-keys instead of clicking that button or stepping that list.
    if (dynamic_cast<juce::Button*> (focused) != nullptr || dynamic_cast<juce::ComboBox*> (focused) != nullptr)
        keepOffKeyboardFocus (*focused);

    giveFocusToEditor();
}

void EditorFocusKeeper::mouseDown (const juce::MouseEvent& e)
{
    // A press outside the text editor that is being typed into ends the typing: the
    // text editor commits when it loses the focus. Buttons and sliders take no focus
    // of their own, so without this the typing would go on under them.
    auto* focused = juce::Component::getCurrentlyFocusedComponent();

    if (focused == nullptr || focused == &editor || ! editor.isParentOf (focused))
        return;

    if (auto* pressed = e.originalComponent; pressed == focused || focused->isParentOf (pressed))
        return;

    giveFocusToEditor();
}
