// The standalone application: JUCE's standalone window and settings file, as JUCE's
// own standalone application sets them up, plus a session that keeps the processor's
// state in that file while the application runs and saves it before a termination
// signal ends the application. Built into the standalone program only.

#include <juce_audio_devices/juce_audio_devices.h>
#include <juce_audio_plugin_client/juce_audio_plugin_client.h>
#include <juce_audio_utils/juce_audio_utils.h>
#include <juce_gui_extra/juce_gui_extra.h>

#include <juce_audio_plugin_client/Standalone/juce_StandaloneFilterWindow.h>

#include "QuitSignals.h"
#include "StandaloneSession.h"

#include <cstdio>
#include <cstdlib>

namespace
{
    /** Tells the window system that a top-level window has exactly this size, no
        smaller and no larger, so that a window manager offers no edge to drag it by.
        Returns an opaque connection to pass again and to close with the second
        function; null where there is no such window system. */
    void* openWindowSystemConnection();
    void closeWindowSystemConnection (void* connection);
    void setFixedSizeHints (void* connection, juce::ComponentPeer&, int width, int height);

    /** Empty when the window system can be reached; otherwise one line that says why
        the application cannot start. */
    juce::String findWindowSystemProblem();

    /** JUCE's standalone window around an editor of a fixed size. It keeps the size that
        holds the editor: no edge of its own to drag, size limits equal to that size for
        the window manager, and when a window manager or a tool gives it another size
        anyway, it goes back to its own. */
    class FixedSizeStandaloneWindow : public juce::StandaloneFilterWindow,
                                      private juce::Timer
    {
    public:
        FixedSizeStandaloneWindow (const juce::String& title, juce::Colour background, juce::PropertySet* settings)
            : juce::StandaloneFilterWindow (title, background, settings, false),
              connection (openWindowSystemConnection())
        {
            setResizable (false, false);

            // JUCE also writes the hints on paths that tell the window nothing (its
            // first paint, for one): they are checked now and then as well.
            startTimer (500);
        }

        ~FixedSizeStandaloneWindow() override
        {
            stopTimer();
            closeWindowSystemConnection (connection);
        }

        void resized() override
        {
            juce::StandaloneFilterWindow::resized();
            keepFixedSize();
        }

        void moved() override
        {
            juce::StandaloneFilterWindow::moved();
            keepFixedSize();
        }

        void visibilityChanged() override
        {
            juce::StandaloneFilterWindow::visibilityChanged();
            keepFixedSize();
        }

    private:
        void timerCallback() override
        {
            applyFixedSize();
        }

        /** The window's size that holds the editor (and the notice above it, when JUCE
            shows one); empty while there is no editor. */
        juce::Rectangle<int> sizeHoldingTheEditor()
        {
            auto* content = getContentComponent();
            auto* processor = getAudioProcessor();
            auto* editor = processor != nullptr ? processor->getActiveEditor() : nullptr;

            if (content == nullptr || editor == nullptr || editor->getParentComponent() != content)
                return {};

            const auto editorArea = editor->getBoundsInParent();
            return getContentComponentBorder().addedTo (juce::Rectangle<int> (editorArea.getRight(), editorArea.getBottom()))
                                              .withZeroOrigin();
        }

        /** Works once JUCE and the window system have finished with the change at hand:
            JUCE writes the window's hints again whenever it moves, sizes or shows it,
            without the limits, so they are given again after it each time. */
        void keepFixedSize()
        {
            juce::Component::SafePointer<FixedSizeStandaloneWindow> safeWindow (this);
            juce::MessageManager::callAsync ([safeWindow]
            {
                if (safeWindow != nullptr)
                    safeWindow->applyFixedSize();
            });
        }

        void applyFixedSize()
        {
            const auto wanted = sizeHoldingTheEditor();

            if (wanted.isEmpty() || isFullScreen() || isMinimised())
                return;

            if (wanted != getBounds().withZeroOrigin())
                setSize (wanted.getWidth(), wanted.getHeight());

            if (auto* peer = getPeer())
                setFixedSizeHints (connection, *peer, wanted.getWidth(), wanted.getHeight());
        }

        void* connection = nullptr;
    };

    class ZorvikStandaloneApp : public juce::JUCEApplication
    {
    public:
        ZorvikStandaloneApp()
        {
            // The file sits in a folder of the application's name directly in the
            // user's application-data folder. Older builds kept it in the
            // application-data folder itself: such a file is carried over, once.
            const auto applicationData = juce::File::getSpecialLocation (juce::File::userApplicationDataDirectory);

            juce::PropertiesFile::Options options;
            options.applicationName     = getApplicationName();
            options.filenameSuffix      = ".settings";
            options.osxLibrarySubFolder = "Application Support";
            options.folderName          = applicationData.getChildFile (getApplicationName()).getFullPathName();
            // The session writes the file; JUCE's own delayed save stays off.
            options.millisecondsBeforeSaving = -1;

            StandaloneSession::carryOverOlderFile (applicationData.getChildFile (getApplicationName() + options.filenameSuffix),
                                                   options.getDefaultFile());
            appProperties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override      { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override   { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override            { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            auto* settings = appProperties.getUserSettings();

            mainWindow = std::make_unique<FixedSizeStandaloneWindow> (getApplicationName(),
                                                                      juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                                      settings);

            session = std::make_unique<StandaloneSession> (*settings, [this]() -> juce::AudioProcessor*
                                                           {
                                                               return mainWindow != nullptr ? mainWindow->getAudioProcessor() : nullptr;
                                                           });

            quitSignals = std::make_unique<QuitSignals> ([this] { systemRequestedQuit(); });

            mainWindow->setVisible (true);
        }

        void shutdown() override
        {
            if (session != nullptr)
                session->saveNow();

            quitSignals = nullptr;
            session = nullptr;
            mainWindow = nullptr;   // stores the window's position

            if (auto* settings = appProperties.getUserSettings())
                StandaloneSession::writeSettings (*settings);
        }

        void systemRequestedQuit() override
        {
            // Written before anything else happens, so the session survives whatever
            // follows (a quit cut short by the next signal, a crash on the way out).
            if (session != nullptr)
                session->saveNow();

            if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            {
                juce::Timer::callAfterDelay (100, []
                {
                    if (auto* app = juce::JUCEApplicationBase::getInstance())
                        app->systemRequestedQuit();
                });
            }
            else
            {
                quit();
            }
        }

    private:
        juce::ApplicationProperties appProperties;
        std::unique_ptr<FixedSizeStandaloneWindow> mainWindow;
        std::unique_ptr<StandaloneSession> session;
        std::unique_ptr<QuitSignals> quitSignals;
    };
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (ZorvikStandaloneApp)

// Without a display JUCE's window system goes on with nothing to draw on and the
// program crashes, so the display is looked for before JUCE starts.
int main (int argc, char* argv[])
{
    const juce::String problem = findWindowSystemProblem();

    if (problem.isNotEmpty())
    {
        std::fprintf (stderr, "%s: %s\n", JucePlugin_Name, problem.toRawUTF8());
        return 1;
    }

    juce::JUCEApplicationBase::createInstance = &juce_CreateApplication;
    return juce::JUCEApplicationBase::main (argc, const_cast<const char**> (argv));
}

// The window system's own calls come last: its headers define names that clash with
// JUCE's.
#if JUCE_LINUX || JUCE_BSD
 #include <X11/Xlib.h>
 #include <X11/Xutil.h>

namespace
{
    void* openWindowSystemConnection()
    {
        return XOpenDisplay (nullptr);
    }

    juce::String findWindowSystemProblem()
    {
        if (auto* display = XOpenDisplay (nullptr))
        {
            XCloseDisplay (display);
            return {};
        }

        const auto* name = std::getenv ("DISPLAY");

        if (name == nullptr || *name == 0)
            return "needs a graphical display, but DISPLAY is not set; start it in a desktop session";

        return "needs a graphical display, but the X display \"" + juce::String::fromUTF8 (name) + "\" cannot be reached";
    }

    void closeWindowSystemConnection (void* connection)
    {
        if (connection != nullptr)
            XCloseDisplay (static_cast<Display*> (connection));
    }

    void setFixedSizeHints (void* connection, juce::ComponentPeer& peer, int width, int height)
    {
        auto* display = static_cast<Display*> (connection);
        const auto window = (Window) reinterpret_cast<juce::pointer_sized_uint> (peer.getNativeHandle());

        if (display == nullptr || window == 0)
            return;

        const auto scale = peer.getPlatformScaleFactor();
        const auto physicalWidth = juce::roundToInt (width * scale);
        const auto physicalHeight = juce::roundToInt (height * scale);
        XSizeHints current {};
        long supplied = 0;

        if (XGetWMNormalHints (display, window, &current, &supplied) != 0
            && (current.flags & (PMinSize | PMaxSize)) == (PMinSize | PMaxSize)
            && current.min_width == physicalWidth && current.max_width == physicalWidth
            && current.min_height == physicalHeight && current.max_height == physicalHeight)
            return;

        // The position and size JUCE asked for stay in the hints beside the limits.
        const auto bounds = peer.getBounds();
        XSizeHints hints {};
        hints.flags = USPosition | USSize | PMinSize | PMaxSize;
        hints.x = juce::roundToInt (bounds.getX() * scale);
        hints.y = juce::roundToInt (bounds.getY() * scale);
        hints.width = hints.min_width = hints.max_width = physicalWidth;
        hints.height = hints.min_height = hints.max_height = physicalHeight;
        XSetWMNormalHints (display, window, &hints);
        XFlush (display);
    }
} // namespace
#else
namespace
{
    void* openWindowSystemConnection()                                  { return nullptr; }
    void closeWindowSystemConnection (void*)                            {}
    void setFixedSizeHints (void*, juce::ComponentPeer&, int, int)      {}
    juce::String findWindowSystemProblem()                              { return {}; }
} // namespace
#endif
