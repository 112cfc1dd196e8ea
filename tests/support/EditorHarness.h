#pragma once

#include "engine/PluginProcessor.h"
#include "ui/PluginEditor.h"
#include "TestSupport.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <optional>
#include <memory>
#include <vector>

namespace testsupport
{

    /** Runs the message loop for about the given time, so timers, async updates and
        change messages are delivered. */
    void pumpMessages (int milliseconds = 30);

    /** Every component inside root (root included) for which the predicate holds, in
        tree order. */
    std::vector<juce::Component*> findComponents (juce::Component& root,
                                                  const std::function<bool (juce::Component&)>& predicate);

    /** The first component of type T inside root whose predicate holds (any, if none
        is given), or null. */
    template <typename T>
    T* findComponent (juce::Component& root, const std::function<bool (T&)>& predicate = {})
    {
        for (auto* c : findComponents (root, [&predicate] (juce::Component& candidate)
                                       {
                                           auto* typed = dynamic_cast<T*> (&candidate);
                                           return typed != nullptr && (! predicate || predicate (*typed));
                                       }))
            return dynamic_cast<T*> (c);

        return nullptr;
    }

    /** The first text button or label inside root showing exactly this text. */
    juce::Button* findButtonWithText (juce::Component& root, const juce::String& text);
    juce::Label* findLabelWithText (juce::Component& root, const juce::String& text);

    /** All desktop windows (popups, call-out boxes, dialogs) currently open. */
    std::vector<juce::Component*> desktopWindows();

    /** The first open desktop window of type T, or one that a desktop window holds as
        its content (JUCE's file browser box sits in the chooser's own window), or null. */
    template <typename T>
    T* findDesktopWindow()
    {
        for (auto* window : desktopWindows())
        {
            if (auto* typed = dynamic_cast<T*> (window))
                return typed;

            if (auto* resizable = dynamic_cast<juce::ResizableWindow*> (window))
                if (auto* content = resizable->getContentComponent())
                    for (auto* child : content->getChildren())
                        if (auto* typed = dynamic_cast<T*> (child))
                            return typed;
        }

        return nullptr;
    }

    /** Runs the message loop until a desktop window of type T is open: that window,
        or null when none opened in time. */
    template <typename T>
    T* waitForDesktopWindow()
    {
        T* window = nullptr;
        runMessageLoopUntil ([&window] { window = findDesktopWindow<T>(); return window != nullptr; });
        return window;
    }

    /** Saves the current settings as a user preset through the "+" dialog, typing the
        name as a user would; true once the dialog has closed. */
    bool saveUserPreset (MainView& view, const juce::String& name);

    /** A snapshot of the component as it paints now (no display needed). */
    juce::Image snapshot (juce::Component& component);

    /** The colour of one pixel of an image. */
    juce::Colour pixelAt (const juce::Image& image, int x, int y);

    /** The colour most pixels of the image have: what a text or thin shape is drawn on. */
    juce::Colour commonestColour (const juce::Image& image);

    /** Writes an image as PNG into the snapshot folder ($ZORVIK_SNAPSHOT_DIR, or
        "ui-snapshots" in the working folder) and returns the file. */
    juce::File writeSnapshot (const juce::Image& image, const juce::String& name);

    /** Gives the window that holds the component the focus, as a window manager does
        when a window comes to the front, and waits until JUCE has heard of it. */
    void focusWindowOf (juce::Component&);

    /** Real mouse and key input, delivered through the peer of the window that holds
        the component, as the windowing system would deliver it. The component must be
        on the desktop (EditorHarness::showOnDesktop). Positions are in the component's
        own coordinates; the centre when none is given. */
    struct Input
    {
        static void moveTo (juce::Component&, std::optional<juce::Point<float>> position = {});
        static void press (juce::Component&, juce::ModifierKeys buttons, std::optional<juce::Point<float>> position = {});
        static void release (juce::Component&, std::optional<juce::Point<float>> position = {});
        static void click (juce::Component&, std::optional<juce::Point<float>> position = {});
        static void rightClick (juce::Component&, std::optional<juce::Point<float>> position = {});
        static void doubleClick (juce::Component&, std::optional<juce::Point<float>> position = {});
        /** Press at from, move to to in a few steps, release there. */
        static void drag (juce::Component&, juce::Point<float> from, juce::Point<float> to,
                          juce::ModifierKeys buttons = juce::ModifierKeys::leftButtonModifier);
        static void wheel (juce::Component&, float deltaY, std::optional<juce::Point<float>> position = {});
        /** A key press sent to the window of the component (to whatever has the focus
            there), followed by the key-state change; true when something used it. */
        static bool key (juce::Component&, const juce::KeyPress&);
        /** A key going up, as the window reports it (a key-state change without a press). */
        static void keyUp (juce::Component&);
    };

    /** A processor and its editor, as a host makes them. The editor can be put on the
        (Xvfb) desktop for real input, destroyed and made again. */
    class EditorHarness
    {
    public:
        EditorHarness();
        ~EditorHarness();

        ZorvikAudioProcessor& processor()           { return *audioProcessor; }
        ZorvikAudioProcessorEditor& editor()        { return *editorComponent; }
        bool hasEditor() const noexcept             { return editorComponent != nullptr; }

        /** Builds the editor through createEditor (a new one if one exists). The welcome
            overlay, due in every fresh test HOME, is hidden unless asked to stay. */
        void openEditor (bool keepWelcomeScreen = false);
        /** Destroys the editor as a host closing the window would. */
        void closeEditor();

        /** Puts the editor on the desktop as a window of its own and waits until it is showing. */
        void showOnDesktop();

        /** Prepares the processor and runs one block of silence, as a host would. */
        void runAudioBlock (int numSamples = 256);

        juce::Image snapshot()                      { return testsupport::snapshot (editor()); }

        /** The parameter as the host sees it (normalised), and its plain value. */
        float normalisedValue (const juce::String& paramID);
        float plainValue (const juce::String& paramID);

    private:
        std::unique_ptr<ZorvikAudioProcessor> audioProcessor;
        std::unique_ptr<ZorvikAudioProcessorEditor> editorComponent;
        bool prepared = false;
    };

    /** Selects a theme for the duration of a test and puts back the previous one. */
    struct ScopedTheme
    {
        explicit ScopedTheme (int index);
        ~ScopedTheme();
        int previous;
    };
} // namespace testsupport
