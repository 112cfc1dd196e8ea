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

namespace
{
    class ZorvikStandaloneApp : public juce::JUCEApplication
    {
    public:
        ZorvikStandaloneApp()
        {
            juce::PropertiesFile::Options options;
            options.applicationName     = getApplicationName();
            options.filenameSuffix      = ".settings";
            options.osxLibrarySubFolder = "Application Support";
           #if JUCE_LINUX || JUCE_BSD
            options.folderName          = "~/.config";
           #endif
            // The session writes the file; JUCE's own delayed save stays off.
            options.millisecondsBeforeSaving = -1;

            appProperties.setStorageParameters (options);
        }

        const juce::String getApplicationName() override      { return JucePlugin_Name; }
        const juce::String getApplicationVersion() override   { return JucePlugin_VersionString; }
        bool moreThanOneInstanceAllowed() override            { return true; }
        void anotherInstanceStarted (const juce::String&) override {}

        void initialise (const juce::String&) override
        {
            auto* settings = appProperties.getUserSettings();

            mainWindow = std::make_unique<juce::StandaloneFilterWindow> (getApplicationName(),
                                                                         juce::LookAndFeel::getDefaultLookAndFeel().findColour (juce::ResizableWindow::backgroundColourId),
                                                                         settings, false);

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
        std::unique_ptr<juce::StandaloneFilterWindow> mainWindow;
        std::unique_ptr<StandaloneSession> session;
        std::unique_ptr<QuitSignals> quitSignals;
    };
} // namespace

JUCE_CREATE_APPLICATION_DEFINE (ZorvikStandaloneApp)
