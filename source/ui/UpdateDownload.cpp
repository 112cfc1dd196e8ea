/*
 * Sends the browser to the update's download address only when it is non-empty and passes the
 * checker's own safety test; otherwise it explains in the owner's message box why the page stayed
 * closed.
 */
#include "UpdateDownload.h"

#include "update/UpdateChecker.h"

void openUpdateDownloadPage (const UpdateChecker& checker, OwnedMessageBox& messageBox, juce::Component& owner)
{
    const auto url = checker.getDownloadUrl();

    if (url.isNotEmpty() && UpdateChecker::isSafeDownloadUrl (url))
    {
        juce::URL (url).launchInDefaultBrowser();
        return;
    }

    auto refusal = checker.getDownloadRefusal();

    // If the checker gives no refusal text, the message says the address is missing.
    if (refusal.isEmpty())
        refusal = "The download page wasn't opened: the update check has no address for it.";

    messageBox.show (owner, "Download Not Opened", refusal);
}
