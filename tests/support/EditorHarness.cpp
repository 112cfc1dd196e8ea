#include "EditorHarness.h"

#include "ui/welcome/WelcomeScreen.h"

#include "ui/Themes.h"
#include "ui/widgets/OwnedFileChooser.h"
#include "WindowSystemEvents.h"

#include <map>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace
{
    // A chooser a test opens is JUCE's browser in a window of the test's own process
    // (as on a desktop without a file dialog of its own), never a dialog of another
    // program that the test could not close.
    [[maybe_unused]] const bool noDesktopDialogs = []
    {
        OwnedFileChooser::setDesktopDialogsAllowed (false);
        return true;
    }();
} // namespace

namespace testsupport
{
    void pumpMessages (int milliseconds)
    {
        const auto end = juce::Time::getMillisecondCounter() + (juce::uint32) juce::jmax (1, milliseconds);

        while (juce::Time::getMillisecondCounter() < end)
            juce::MessageManager::getInstance()->runDispatchLoopUntil (5);
    }

    std::vector<juce::Component*> findComponents (juce::Component& root,
                                                  const std::function<bool (juce::Component&)>& predicate)
    {
        std::vector<juce::Component*> found;
        std::function<void (juce::Component&)> walk = [&] (juce::Component& c)
        {
            if (predicate (c))
                found.push_back (&c);

            for (auto* child : c.getChildren())
                walk (*child);
        };

        walk (root);
        return found;
    }

    juce::Button* findButtonWithText (juce::Component& root, const juce::String& text)
    {
        return findComponent<juce::Button> (root, [&text] (juce::Button& b) { return b.getButtonText() == text; });
    }

    juce::Label* findLabelWithText (juce::Component& root, const juce::String& text)
    {
        return findComponent<juce::Label> (root, [&text] (juce::Label& l) { return l.getText() == text; });
    }

    std::vector<juce::Component*> desktopWindows()
    {
        std::vector<juce::Component*> windows;
        auto& desktop = juce::Desktop::getInstance();

        for (int i = 0; i < desktop.getNumComponents(); ++i)
            windows.push_back (desktop.getComponent (i));

        return windows;
    }

    juce::Image snapshot (juce::Component& component)
    {
        return component.createComponentSnapshot (component.getLocalBounds(), true, 1.0f);
    }

    juce::Colour pixelAt (const juce::Image& image, int x, int y)
    {
        return image.getPixelAt (x, y);
    }

    juce::Colour commonestColour (const juce::Image& image)
    {
        std::map<juce::uint32, int> counts;

        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                ++counts[image.getPixelAt (x, y).getARGB()];

        auto most = counts.begin();

        for (auto i = counts.begin(); i != counts.end(); ++i)
            if (i->second > most->second)
                most = i;

        return most == counts.end() ? juce::Colour() : juce::Colour (most->first);
    }

    juce::File writeSnapshot (const juce::Image& image, const juce::String& name)
    {
        const auto dir = juce::SystemStats::getEnvironmentVariable ("ZORVIK_SNAPSHOT_DIR", {});
        const auto folder = dir.isNotEmpty() ? juce::File (dir)
                                             : juce::File::getCurrentWorkingDirectory().getChildFile ("ui-snapshots");
        folder.createDirectory();
        const auto file = folder.getChildFile (name + ".png");
        file.deleteFile();

        juce::FileOutputStream out (file);
        juce::PNGImageFormat png;

        if (out.openedOk())
            png.writeImageToStream (image, out);

        return file;
    }

    //==============================================================================
    namespace
    {
        juce::int64 nextEventTime()
        {
            // Events a second apart, so two clicks never count as a double-click
            // unless a test asks for one.
            static juce::int64 time = juce::Time::currentTimeMillis();
            time += 1000;
            return time;
        }

        juce::ComponentPeer& peerOf (juce::Component& component)
        {
            claimDesktop();
            auto* peer = component.getPeer();
            jassert (peer != nullptr);   // the component must be on the desktop
            return *peer;
        }

        juce::Point<float> peerPosition (juce::Component& component, std::optional<juce::Point<float>> position)
        {
            const auto local = position.value_or (component.getLocalBounds().toFloat().getCentre());
            auto& top = peerOf (component).getComponent();
            return top.getLocalPoint (&component, local);
        }

        juce::ModifierKeys withoutButtons()
        {
            return juce::ModifierKeys::currentModifiers.withoutMouseButtons();
        }

        void send (juce::Component& component, juce::Point<float> positionInPeer, juce::ModifierKeys mods, juce::int64 time)
        {
            auto& peer = peerOf (component);

            // A window manager gives a clicked window the focus. Without it, a window of
            // another test process may hold the focus, this process does not count as
            // the foreground one, and JUCE closes its call-out boxes and menus.
            if (mods.isAnyMouseButtonDown() && ! peer.isFocused())
            {
                peer.grabFocus();
                pumpMessages (10);
            }

            juce::ModifierKeys::currentModifiers = mods;
            peerOf (component).handleMouseEvent (juce::MouseInputSource::InputSourceType::mouse, positionInPeer, mods,
                                                 juce::MouseInputSource::defaultPressure,
                                                 juce::MouseInputSource::defaultOrientation, time);
        }
    } // namespace

    void Input::moveTo (juce::Component& c, std::optional<juce::Point<float>> position)
    {
        send (c, peerPosition (c, position), withoutButtons(), nextEventTime());
    }

    void Input::press (juce::Component& c, juce::ModifierKeys buttons, std::optional<juce::Point<float>> position)
    {
        const auto where = peerPosition (c, position);
        send (c, where, withoutButtons(), nextEventTime());
        send (c, where, withoutButtons().withFlags (buttons.getRawFlags()), nextEventTime());
    }

    void Input::release (juce::Component& c, std::optional<juce::Point<float>> position)
    {
        send (c, peerPosition (c, position), withoutButtons(), nextEventTime());
    }

    void Input::click (juce::Component& c, std::optional<juce::Point<float>> position)
    {
        // The release may delete the component (a popup row closing its box): find the
        // peer position first.
        juce::Component::SafePointer<juce::Component> safe (&c);
        press (c, juce::ModifierKeys::leftButtonModifier, position);

        if (safe != nullptr)
            release (c, position);
    }

    void Input::rightClick (juce::Component& c, std::optional<juce::Point<float>> position)
    {
        juce::Component::SafePointer<juce::Component> safe (&c);
        press (c, juce::ModifierKeys::rightButtonModifier, position);

        if (safe != nullptr)
            release (c, position);
    }

    void Input::doubleClick (juce::Component& c, std::optional<juce::Point<float>> position)
    {
        const auto where = peerPosition (c, position);
        auto time = nextEventTime();
        const auto down = withoutButtons().withFlags (juce::ModifierKeys::leftButtonModifier);

        send (c, where, withoutButtons(), time);
        send (c, where, down, time + 10);
        send (c, where, withoutButtons(), time + 20);
        send (c, where, down, time + 60);
        send (c, where, withoutButtons(), time + 80);
    }

    void Input::drag (juce::Component& c, juce::Point<float> from, juce::Point<float> to, juce::ModifierKeys buttons)
    {
        const auto start = peerPosition (c, from);
        const auto end = peerPosition (c, to);
        const auto down = withoutButtons().withFlags (buttons.getRawFlags());

        send (c, start, withoutButtons(), nextEventTime());
        send (c, start, down, nextEventTime());

        constexpr int steps = 8;

        for (int i = 1; i <= steps; ++i)
            send (c, start + (end - start) * ((float) i / (float) steps), down, nextEventTime());

        send (c, end, withoutButtons(), nextEventTime());
    }

    void Input::wheel (juce::Component& c, float deltaY, std::optional<juce::Point<float>> position)
    {
        juce::MouseWheelDetails details;
        details.deltaX = 0.0f;
        details.deltaY = deltaY;
        details.isReversed = false;
        details.isSmooth = false;
        details.isInertial = false;
        peerOf (c).handleMouseWheel (juce::MouseInputSource::InputSourceType::mouse, peerPosition (c, position),
                                     nextEventTime(), details);
    }

    bool Input::key (juce::Component& c, const juce::KeyPress& keyPress)
    {
        auto& peer = peerOf (c);
        const bool used = peer.handleKeyPress (keyPress);
        peer.handleKeyUpOrDown (false);
        return used;
    }

    void Input::keyUp (juce::Component& c)
    {
        peerOf (c).handleKeyUpOrDown (false);
    }

    void focusWindowOf (juce::Component& component)
    {
        auto& peer = peerOf (component);

        // The window system maps a window later than JUCE shows it, and refuses it the
        // focus until then.
        for (int i = 0; i < 200 && ! peer.isFocused(); ++i)
        {
            peer.grabFocus();
            pumpMessages (5);
        }

        // Its note of the focus may wait in the X library's queue and reach JUCE only
        // with the next event, in the middle of a test; have it handled now.
        wakeWindowSystemEvents ((unsigned long) (juce::pointer_sized_uint) peer.getNativeHandle());
        pumpMessages (30);
    }

    //==============================================================================
    EditorHarness::EditorHarness()
        : audioProcessor (std::make_unique<ZorvikAudioProcessor>())
    {
        // Editors open dialogs and popups; windows of tests in other processes must
        // not take the focus from them.
        claimDesktop();
        openEditor();
    }

    EditorHarness::~EditorHarness()
    {
        closeEditor();

        if (prepared)
            audioProcessor->releaseResources();

        audioProcessor.reset();
        pumpMessages (10);
    }

    void EditorHarness::openEditor (bool keepWelcomeScreen)
    {
        closeEditor();
        auto* created = audioProcessor->createEditorIfNeeded();
        editorComponent.reset (dynamic_cast<ZorvikAudioProcessorEditor*> (created));
        jassert (editorComponent != nullptr);

        // Every test HOME is a first run; most tests want the view under the overlay.
        if (! keepWelcomeScreen)
            if (auto* welcome = findComponent<WelcomeScreen> (*editorComponent))
                welcome->setVisible (false);
    }

    void EditorHarness::closeEditor()
    {
        if (editorComponent == nullptr)
            return;

        // As a host does; the editor tells the processor it is going.
        editorComponent.reset();
        pumpMessages (5);
    }

    void EditorHarness::showOnDesktop()
    {
        claimDesktop();
        auto& e = editor();
        e.setTopLeftPosition (40, 40);
        e.addToDesktop (0);
        e.setVisible (true);
        e.toFront (true);
        for (int i = 0; i < 200 && ! e.isShowing(); ++i)
            pumpMessages (5);

        // Focused now, so that the focus does not arrive in the middle of a test's first
        // input (where it would end a typing the test just began).
        focusWindowOf (e);
    }

    void EditorHarness::runAudioBlock (int numSamples)
    {
        if (! prepared)
        {
            audioProcessor->setRateAndBufferSizeDetails (48000.0, numSamples);
            audioProcessor->prepareToPlay (48000.0, numSamples);
            prepared = true;
        }

        juce::AudioBuffer<float> buffer (2, numSamples);
        buffer.clear();
        juce::MidiBuffer midi;
        audioProcessor->processBlock (buffer, midi);
    }

    float EditorHarness::normalisedValue (const juce::String& paramID)
    {
        auto* parameter = audioProcessor->apvts.getParameter (paramID);
        return parameter != nullptr ? parameter->getValue() : -1.0f;
    }

    float EditorHarness::plainValue (const juce::String& paramID)
    {
        auto* value = audioProcessor->apvts.getRawParameterValue (paramID);
        return value != nullptr ? value->load() : -1.0f;
    }

    //==============================================================================
    ScopedTheme::ScopedTheme (int index)
        : previous (getCurrentThemeIndex())
    {
        setCurrentTheme (index);
        pumpMessages (20);
    }

    ScopedTheme::~ScopedTheme()
    {
        setCurrentTheme (previous);
        pumpMessages (20);
    }
    bool saveUserPreset (MainView& view, const juce::String& name)
    {
        auto& presets = view.masterPresets;
        Input::click (view.topBar.savePresetButton);

        if (! runMessageLoopUntil ([&presets] { return presets.getSaveDialog() != nullptr; }))
            return false;

        presets.getSaveDialog()->getTextEditor ("name")->setText (name);
        Input::click (*findButtonWithText (*presets.getSaveDialog(), "Save"));
        return runMessageLoopUntil ([&presets] { return presets.getSaveDialog() == nullptr; });
    }

} // namespace testsupport
