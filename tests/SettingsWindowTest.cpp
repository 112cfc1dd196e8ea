/*
 * Drives the editor, settings window, About page and update dialog against a local HTTP server
 * that ScopedServiceUrl points the update check at for the length of each case. A typical case
 * starts a server with a chosen status and reply, waits until the processor's update checker
 * reports it is done, then checks what the UI shows or does. Window tests click, place and close
 * real windows through the window system, and snapshot tests draw the pages in every theme.
 * Lifetime tests hold SafePointers to the settings window to show that it is deleted along with
 * its processor, even when the processor is destroyed on another thread.
 */
#include "support/EditorHarness.h"
#include "support/LocalHttpServer.h"
#include "support/TestSupport.h"
#include "support/WindowSystemEvents.h"

#include "engine/PluginProcessor.h"
#include "ui/MainView.h"
#include "ui/Themes.h"
#include "ui/settings/SettingsWindow.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <thread>

// The settings window, its pages and the update dialog as a performer meets them:
// the update is offered once and only when there is one, a check that failed never
// claims the version is current, and nothing opened for a processor outlives it.

using testsupport::EditorHarness;
using testsupport::LocalHttpServer;
using testsupport::pumpMessages;
using testsupport::ScopedServiceUrl;

namespace
{
    // Runs the message loop until the checker's checkComplete flag is set or the limit passes, and
    // returns whether it was set; callers assert on it so that a hung check fails the case instead
    // of blocking.
    bool waitForCheck (ZorvikAudioProcessor& processor)
    {
        return testsupport::runMessageLoopUntil ([&] { return processor.updateChecker.checkComplete.load(); }, 20000);
    }

    /** A service that never answers while the test runs. */
    LocalHttpServer::Handler neverAnswers()
    {
        // The handler blocks until the server is told to stop, so a check made against it stays
        // unfinished for the whole case.
        return [] (const juce::String&, juce::StreamingSocket&, const std::atomic<bool>& stopping)
        {
            LocalHttpServer::waitUntilStopping (stopping);
        };
    }
} // namespace

//==============================================================================
TEST (UpdateDialog, AppearsOnceAndOnlyForANewerVersion)
{
    // The failed case sends a newer version with status 500, so the dialog must depend on the
    // status and not on the body alone.
    const struct { const char* name; int status; juce::String body; bool shown; } cases[] = {
        { "newer",  200, testsupport::updateReply ("0.4.0"), true },
        { "same",   200, testsupport::updateReply (UpdateChecker::getCurrentVersion()), false },
        { "older",  200, testsupport::updateReply ("0.2.0"), false },
        { "failed", 500, testsupport::updateReply ("0.4.0"), false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (testsupport::serveUpdateReply (c.status, c.body));
        ScopedServiceUrl url (server.getBaseUrl().toRawUTF8());

        EditorHarness harness;
        // The checker starts with the processor inside the harness, so a URL set before the
        // harness exists is the one it uses.
        ASSERT_TRUE (waitForCheck (harness.processor()));
        // After the check completes the editor still needs message-loop time to open the dialog.
        pumpMessages (400);

        auto* dialog = harness.editor().getUpdateDialog();
        ASSERT_EQ (dialog != nullptr, c.shown);

        if (dialog == nullptr)
            continue;

        EXPECT_EQ (dialog->getName(), "Update Available");
        // The dialog has to share the editor's look-and-feel so that it is drawn in the theme's
        // colours.
        EXPECT_EQ (&dialog->getLookAndFeel(), &harness.editor().getLookAndFeel()) << "drawn in the theme's colours";
        // Closing the dialog by hand is what then lets the test confirm it does not reappear for
        // this editor.
        dialog->exitModalState (0);
        pumpMessages (600);
        EXPECT_EQ (harness.editor().getUpdateDialog(), nullptr) << "shown once per editor";

        // Opening a fresh editor for the same processor must show the dialog again, so "shown
        // once" is tracked per editor.
        harness.openEditor();
        pumpMessages (400);
        EXPECT_NE (harness.editor().getUpdateDialog(), nullptr) << "a new editor tells again";
    }
}

TEST (UpdateDialog, MessageKeepsItsButtonsOnScreen)
{
    const auto plain = ZorvikAudioProcessorEditor::makeUpdateMessage ("0.4.0", {});
    EXPECT_EQ (plain, "ZORVIK v0.4.0 is available. You're currently on v" + UpdateChecker::getCurrentVersion() + ".");

    const auto withNotes = ZorvikAudioProcessorEditor::makeUpdateMessage ("0.4.0", "Faster pads.");
    // Notes go after a blank line made of two CRLF pairs.
    EXPECT_EQ (withNotes, plain + "\r\n\r\nFaster pads.");

    const auto longNotes = ZorvikAudioProcessorEditor::makeUpdateMessage ("0.4.0", juce::String::repeatedString ("n", 5000));
    // The limit is the plain text, the four separator characters and at most maxDialogNotesLength
    // of notes; a 5000-character note must be cut and end in "...".
    EXPECT_LE (longNotes.length(), plain.length() + 4 + ZorvikAudioProcessorEditor::maxDialogNotesLength);
    EXPECT_TRUE (longNotes.endsWith ("..."));
}

namespace
{
    /** An update reply whose download address is the given JSON member (or none). */
    juce::String replyWithDownload (const juce::String& member)
    {
        // Builds a reply with a newer version and, unless the member is empty, one extra JSON
        // member after a comma.
        return R"({"success": true, "latest_version": "0.4.0")" + (member.isEmpty() ? juce::String() : ", " + member) + "}";
    }

    /** Download addresses the check will not hand to the browser, and what the user is told. */
    const struct { const char* name; juce::String member; const char* because; } refusedDownloads[] = {
        { "plain http", R"("download_url": "http://zorvikaudio.com/d")",                  "isn't a secure (https) address" },
        { "shell text", R"json("download_url": "https://zorvikaudio.com/$(reboot)")json", "aren't safe to hand to the browser" },
        { "no address", {},                                                                "sent no address" },
    };
} // namespace

TEST (UpdateDialog, ADownloadAddressThatIsNotOpenedIsExplained)
{
    for (const auto& c : refusedDownloads)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (testsupport::serveUpdateReply (200, replyWithDownload (c.member)));
        ScopedServiceUrl url (server.getBaseUrl().toRawUTF8());

        EditorHarness harness;
        // The dialog's button gets a real click below, so the editor has to be on the desktop.
        harness.showOnDesktop();
        ASSERT_TRUE (waitForCheck (harness.processor()));
        // The check finishing and the dialog appearing are separate steps, so each is waited for.
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return harness.editor().getUpdateDialog() != nullptr; }));

        auto* dialog = harness.editor().getUpdateDialog();
        auto* download = testsupport::findButtonWithText (*dialog, "Download Update");
        ASSERT_NE (download, nullptr);
        testsupport::Input::click (*download);
        pumpMessages (100);

        // Pressing Download closes the dialog even when the address is refused; the refusal must
        // then be explained in a separate message.
        EXPECT_EQ (harness.editor().getUpdateDialog(), nullptr);
        const auto& message = harness.editor().getDownloadMessage();
        ASSERT_NE (message.get(), nullptr) << "the dialog closed without a word";
        EXPECT_EQ (message.get()->getName(), "Download Not Opened");
        EXPECT_TRUE (message.getMessage().startsWith ("The download page wasn't opened: ")) << message.getMessage();
        EXPECT_TRUE (message.getMessage().contains (c.because)) << message.getMessage();
    }
}

TEST (AboutPage, ADownloadAddressThatIsNotOpenedIsExplained)
{
    // The page opens its message window on the desktop, so the desktop is claimed once for all
    // cases.
    testsupport::claimDesktop();

    for (const auto& c : refusedDownloads)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (testsupport::serveUpdateReply (200, replyWithDownload (c.member)));
        ScopedServiceUrl url (server.getBaseUrl().toRawUTF8());

        ZorvikAudioProcessor processor;
        ASSERT_TRUE (waitForCheck (processor));

        AboutSettingsPage page (processor);
        // The page lays out only once it has a size, and the button's visibility is checked after
        // that.
        page.setSize (360, 464);
        ASSERT_TRUE (page.downloadButton.isVisible());
        page.downloadButton.triggerClick();
        pumpMessages();

        const auto& message = page.getDownloadMessage();
        ASSERT_NE (message.get(), nullptr) << "the button did nothing without a word";
        // The page shows exactly the checker's refusal text instead of wording of its own.
        EXPECT_EQ (message.getMessage(), processor.updateChecker.getDownloadRefusal());
        EXPECT_TRUE (message.getMessage().contains (c.because)) << message.getMessage();
    }
}

TEST (AboutPage, ShowsWhatTheCheckFound)
{
    // The checking case has a server that never answers, so the page is built while the check is
    // still running.
    const struct { const char* name; int status; juce::String body; bool answers; juce::String shown; } cases[] = {
        { "checking",  200, {}, false, "Checking..." },
        { "current",   200, testsupport::updateReply (UpdateChecker::getCurrentVersion()), true, "You're up to date" },
        { "failed",    500, {}, true, "Couldn't check for updates" },
        { "not json",  200, "<html>", true, "Couldn't check for updates" },
        { "newer",     200, testsupport::updateReply ("0.4.0"), true, "Update available: v0.4.0" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        LocalHttpServer server (c.answers ? testsupport::serveUpdateReply (c.status, c.body) : neverAnswers());
        ScopedServiceUrl url (server.getBaseUrl().toRawUTF8());

        ZorvikAudioProcessor processor;

        // Only the cases that answer are waited on; waiting on the checking case would fail the
        // assertion.
        if (c.answers)
        {
            ASSERT_TRUE (waitForCheck (processor));
        }

        // The page reads the checker's state when it is built, so it is made after the check ends.
        AboutSettingsPage page (processor);
        page.setSize (360, 464);

        EXPECT_EQ (page.statusValue.getText(), c.shown);
        // The download button appears only for a newer version, not for a current, failed or
        // unparsed reply.
        EXPECT_EQ (page.downloadButton.isVisible(), juce::String (c.name) == "newer");

        // The whole status fits its row, never cut to "Update...".
        const auto& status = page.statusValue;
        // The measured text width plus the label's horizontal border must fit inside the label's
        // width, or the label would cut the text short.
        EXPECT_LE (status.getFont().getStringWidthFloat (c.shown) + (float) status.getBorderSize().getLeftAndRight(),
                   (float) status.getWidth());
        EXPECT_FALSE (page.downloadButton.getBounds().intersects (status.getBounds()));
        // Each state is saved as an image named after the case, with spaces turned into dashes.
        testsupport::writeSnapshot (testsupport::snapshot (page), "about-page-" + juce::String (c.name).replace (" ", "-"));
        EXPECT_EQ (page.libraryValue.getText(), juce::SystemStats::getJUCEVersion());
        EXPECT_EQ (page.versionValue.getText(), UpdateChecker::getCurrentVersion());
    }
}

//==============================================================================
TEST (SettingsWindow, ClosesWithItsProcessor)
{
    // The SafePointer becomes null once the window is deleted, which is how the lifetime checks
    // below see it.
    juce::Component::SafePointer<SettingsWindow> window;
    {
        EditorHarness harness;
        auto& bar = testsupport::findComponent<MainView> (harness.editor())->topBar;

        bar.settingsButton.triggerClick();
        pumpMessages();
        // The top bar keeps its own SafePointer to the window it opened; the test copies it.
        window = bar.settingsWindow;
        ASSERT_NE (window, nullptr);
        EXPECT_EQ (window->getName(), "ZORVIK Settings");

        // A second click while the window is open must reuse it rather than open another.
        bar.settingsButton.triggerClick();
        pumpMessages();
        EXPECT_EQ (bar.settingsWindow, window) << "a second click brings the same window forward";

        // Closing the editor alone is not enough to delete the window.
        harness.closeEditor();
        pumpMessages();
        EXPECT_NE (window, nullptr) << "the window may outlive the editor";
    }

    // Leaving the block destroys the harness and its processor, and the window has to go with
    // them.
    EXPECT_EQ (window, nullptr) << "but never the processor";
}

TEST (SettingsWindow, OpensAtItsSizeInTheMiddleOfTheScreenEveryTime)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto& bar = testsupport::findComponent<MainView> (harness.editor())->topBar;
    // The window is expected to be centred in the primary display's usable area.
    const auto screenCentre = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay()->userArea.getCentre();

    for (int opening = 0; opening < 10; ++opening)
    {
        SCOPED_TRACE ("opening " + juce::String (opening + 1));
        // A real click at the button's screen position goes through the window system, not through
        // triggerClick.
        const auto button = bar.settingsButton.getScreenBounds().getCentre();
        testsupport::clickOnScreen (button.x, button.y);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&bar] { return bar.settingsWindow != nullptr && bar.settingsWindow->isShowing(); }));
        juce::Component::SafePointer<SettingsWindow> window (bar.settingsWindow);
        // The native handle is cast to the integer window id that the window-area and close
        // helpers take.
        const auto native = (unsigned long) (juce::pointer_sized_uint) window->getPeer()->getNativeHandle();

        // As the X server shows it, once the window manager has framed it.
        testsupport::ScreenArea area;
        // Reads the framed window's area from the X server and checks that its size equals the
        // content size and that its centre lies within 40 pixels of the screen centre.
        const auto placed = [&]
        {
            area = testsupport::windowArea (native);
            const auto centre = juce::Point<int> (area.x + area.width / 2, area.y + area.height / 2);
            return area.width == SettingsWindow::contentWidth && area.height == SettingsWindow::contentHeight
                && centre.getDistanceFrom (screenCentre) <= 40;   // the title bar may push it down
        };

        // The window manager may move or resize the window after it is shown, so placement is
        // polled until it settles.
        EXPECT_TRUE (testsupport::runMessageLoopUntil (placed, 2000))
            << area.width << " x " << area.height << " at " << area.x << ", " << area.y;
        // Checking again after more messages catches a window that was placed right and then
        // moved.
        pumpMessages (100);
        EXPECT_TRUE (placed()) << "and stays so: " << area.width << " x " << area.height << " at " << area.x << ", " << area.y;

        // The close is asked for through the window system, as a title-bar close would be, and the
        // test waits until the window is deleted so that the next opening starts fresh.
        testsupport::askWindowToClose (native);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&window] { return window == nullptr; }));
    }
}

TEST (SettingsWindow, GeneralPageActsAtOnce)
{
    testsupport::clearSettingsFolder();
    ZorvikAudioProcessor processor;
    processor.prepareToPlay (48000.0, 256);
    // The content is built without a window around it, so each control can be driven directly.
    SettingsWindow::Content content (processor);
    auto& page = content.generalPage;

    // Without a standalone application there is no input routing, so the microphone box is hidden;
    // the test expects the startup row at y 16.
    EXPECT_FALSE (page.micBox.isVisible()) << "input routing only in the standalone application";
    EXPECT_EQ (page.startupLabel.getY(), 16);

    const auto normalLatency = processor.getLatencySamples();
    // Synchronous notification runs the switch's handler before this call returns, so the mode and
    // latency can be checked on the next line.
    page.studioModeSwitch.setToggleState (true, juce::sendNotificationSync);
    EXPECT_EQ (processor.qualityMode.load(), 1);
    EXPECT_GT (processor.getLatencySamples(), normalLatency);
    page.studioModeSwitch.setToggleState (false, juce::sendNotificationSync);
    EXPECT_EQ (processor.getLatencySamples(), normalLatency);

    // Item id 2 stores startup mode 1, so ids are one more than the stored mode.
    page.startupBox.setSelectedId (2, juce::sendNotificationSync);
    EXPECT_EQ (ZorvikAudioProcessor::loadStartupMode(), 1);

    // Nothing shown stores nothing: an input choice is one of the four or none at all.
    processor.inputSource = 2;
    // Id 0 means nothing is selected, and that must not overwrite the input source already held.
    page.micBox.setSelectedId (0, juce::sendNotificationSync);
    EXPECT_EQ (processor.inputSource.load(), 2);

    processor.releaseResources();
    testsupport::clearSettingsFolder();
}

TEST (SettingsWindow, BatchImportFillsPadsInOrder)
{
    testsupport::clearSettingsFolder();
    ZorvikAudioProcessor processor;
    GeneralSettingsPage page (processor);

    juce::Array<juce::File> files;
    for (int i = 0; i < 3; ++i)
        files.add (testsupport::writeConstantToneWav ("pad" + juce::String (i) + ".wav", 48000.0, 4800, 0.1f));

    // The text file goes in at index 1, so the list is tone, text, tone, tone, and each file is
    // expected on the pad with its own index.
    files.insert (1, testsupport::settingsFolder().getSiblingFile ("notes.txt"));
    testsupport::writeFile (files[1], "not audio");

    // The import runs in the background; its status text says "loaded" once it is done.
    page.importPads (files);
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([&] { return page.importStatus.getText().contains ("loaded"); }));

    EXPECT_EQ (page.importStatus.getText(), "3 pads loaded, 1 skipped (unsupported format)");
    EXPECT_EQ (processor.soundboardEngine.getPadPath (0), files[0].getFullPathName());
    // The skipped file still takes its pad's slot, so pad 1 stays empty and the tones after it
    // keep their positions.
    EXPECT_EQ (processor.soundboardEngine.getPadPath (1), juce::String()) << "the text file left pad 2 as it was";
    EXPECT_EQ (processor.soundboardEngine.getPadPath (2), files[2].getFullPathName());
    EXPECT_EQ (processor.soundboardEngine.getPadPath (3), files[3].getFullPathName());
    testsupport::clearSettingsFolder();
}

TEST (SettingsWindow, ImportStatusTexts)
{
    // The three numbers read as files selected, pads loaded and files skipped, as the expected
    // texts show; 15 selected with 12 loaded adds the note about which files were used.
    const struct { PadBatchImport::Result result; const char* text; } cases[] = {
        { { 3, 3, 0 },   "3 pads loaded" },
        { { 1, 1, 0 },   "1 pad loaded" },
        { { 2, 1, 1 },   "1 pad loaded, 1 skipped (unsupported format)" },
        { { 15, 12, 0 }, "12 pads loaded -- only the first 12 of 15 selected files were used" },
    };

    for (const auto& c : cases)
        EXPECT_EQ (PadBatchImport::describe (c.result), c.text);
}

TEST (SettingsWindow, PagesInEveryTheme)
{
    ZorvikAudioProcessor processor;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        // The scoped theme is active while the window is built, and its palette is what the pixels
        // are checked against.
        testsupport::ScopedTheme scopedTheme (theme);
        const auto& palette = getThemePalette (theme);

        // The window as it is opened, drawn with its own look-and-feel.
        auto window = std::make_unique<SettingsWindow> (processor);
        auto& content = window->getContent();

        for (int tab = 0; tab < 2; ++tab)
        {
            content.selectTab (tab);
            const auto image = testsupport::snapshot (content);
            testsupport::writeSnapshot (image, "settings-theme" + juce::String (theme) + "-tab" + juce::String (tab));

            // The page fills its area in the theme's panel colour; the tab column shows the background.
            EXPECT_EQ (testsupport::pixelAt (image, 470, 455), palette.panel) << theme;
            EXPECT_EQ (testsupport::pixelAt (image, 60, 455), palette.background) << theme;
        }

        // The Studio Mode caption and the ticks stay readable on the page, light themes included.
        auto& studioMode = content.generalPage.studioModeSwitch;

        // Both the caption and the tick must differ in perceived brightness from the panel by more
        // than 0.3, so they stay readable on light themes too.
        for (auto id : { juce::ToggleButton::textColourId, juce::ToggleButton::tickColourId })
            EXPECT_GT (std::abs (studioMode.findColour (id).getPerceivedBrightness() - palette.panel.getPerceivedBrightness()), 0.3f)
                << "theme " << theme;
    }
}

TEST (SettingsWindow, BatchImportAndTheStageViewLoadThroughOneLoader)
{
    // Two loaders could write one pad's file at once; every load goes through the processor's.
    EditorHarness harness;
    auto* view = testsupport::findComponent<MainView> (harness.editor());
    ASSERT_NE (view, nullptr);
    // The stage view must hold a reference to the processor's own loader, not to a loader of its
    // own.
    EXPECT_EQ (&view->stageView.getPadFileLoader(), &harness.processor().padFileLoader);
}

TEST (SettingsWindow, RightPressesOnEveryControlActOnNothing)
{
    testsupport::clearSettingsFolder();
    juce::Component::SafePointer<SettingsWindow> window;
    {
        EditorHarness harness;
        harness.showOnDesktop();
        auto& bar = testsupport::findComponent<MainView> (harness.editor())->topBar;
        testsupport::Input::click (bar.settingsButton);
        ASSERT_TRUE (testsupport::runMessageLoopUntil ([&bar] { return bar.settingsWindow != nullptr; }));
        window = bar.settingsWindow;
        auto& content = window->getContent();
        auto& general = content.generalPage;
        auto& about = content.aboutPage;
        auto& processor = harness.processor();

        // Collects the selected tab, every setting a right-click could change, and the counts of
        // desktop windows and modal components into one string, so any change shows up as a
        // difference.
        const auto state = [&]
        {
            return juce::String ("tab ") + juce::String (content.getSelectedTab())
                 + ", studio " + juce::String ((int) general.studioModeSwitch.getToggleState())
                 + " / " + juce::String (processor.qualityMode.load())
                 + ", reconnect " + juce::String ((int) general.reconnectTick.getToggleState())
                 + ", startup " + juce::String (general.startupBox.getSelectedId())
                 + ", windows " + juce::String (juce::Desktop::getInstance().getNumComponents())
                 + ", modal " + juce::String (juce::ModalComponentManager::getInstance()->getNumModalComponents());
        };

        struct Case { int tab; juce::Component* control; };
        // Each tab button is tried while the other tab is selected, because a right-click that
        // selected a tab would change the state.
        const Case cases[] {
            { 0, content.tabButtons[1] },         { 1, content.tabButtons[0] },
            { 0, &general.studioModeSwitch },     { 0, &general.reconnectTick },
            { 0, &general.startupBox },           { 0, &general.importButton },
            { 1, &about.diagnosticsButton },      { 1, &about.creditsButton },
        };

        for (const auto& c : cases)
        {
            content.selectTab (c.tab);
            pumpMessages();
            SCOPED_TRACE (c.control->getName() + " " + c.control->getTitle() + " on tab " + juce::String (c.tab));
            // A control that is not showing would take no click at all, so the test stops if it
            // isn't.
            ASSERT_TRUE (c.control->isShowing());

            const auto before = state();
            testsupport::Input::rightClick (*c.control);
            pumpMessages (50);
            EXPECT_EQ (state(), before);
            // dismissAllActiveMenus returns whether any menu was open, so false means the
            // right-click opened none.
            EXPECT_FALSE (juce::PopupMenu::dismissAllActiveMenus()) << "no list opens";
        }

        // The editor is closed inside the block so that the window's end is left to the
        // processor's destruction.
        harness.closeEditor();
    }
    testsupport::clearSettingsFolder();
}

TEST (SettingsWindow, ClosesWhenItsProcessorGoesOnAnotherThread)
{
    // A host may destroy a plug-in on a thread of its own while its message thread
    // waits for that thread, dispatching nothing. The processor must not wait for the
    // message thread then, and its window closes once the message thread runs again.
    auto processor = std::make_unique<ZorvikAudioProcessor>();
    juce::Component::SafePointer<SettingsWindow> window;
    // The window is opened through the same call the top bar uses, with the SafePointer to watch
    // it.
    SettingsWindow::showOrBringToFront (*processor, window);
    pumpMessages();
    ASSERT_NE (window, nullptr);

    std::promise<void> destroyed;
    auto finished = destroyed.get_future();
    // Destroying the processor on its own thread while this thread waits, without pumping
    // messages, is how the blocked host is reproduced.
    std::thread host ([&] { processor.reset(); destroyed.set_value(); });

    // Waits up to 30 seconds; a processor that waits for the message thread cannot finish in that
    // time.
    const auto finishedWhileWaiting = finished.wait_for (std::chrono::seconds (30)) == std::future_status::ready;

    // A processor that waited for the message thread is let go, so the test ends.
    if (! finishedWhileWaiting)
        testsupport::runMessageLoopUntil ([&] { return finished.wait_for (std::chrono::seconds (0)) == std::future_status::ready; }, 60000);

    // The thread is joined only once the processor is gone, so the join cannot hang.
    host.join();
    EXPECT_TRUE (finishedWhileWaiting) << "the processor waited for the message thread";

    // Until the message thread closes it, the window reaches nothing of the processor.
    if (window != nullptr)
    {
        // These calls go through the window's own paths to the processor, and they must now do
        // nothing harmful since the processor is gone.
        window->getContent().aboutPage.refreshUpdateStatus();
        auto& studioMode = window->getContent().generalPage.studioModeSwitch;
        studioMode.setToggleState (! studioMode.getToggleState(), juce::dontSendNotification);
        // onClick is called directly because the state was changed without notification.
        studioMode.onClick();
    }

    // Once messages run again, the window's pending close is carried out.
    pumpMessages();
    EXPECT_EQ (window, nullptr);
}
