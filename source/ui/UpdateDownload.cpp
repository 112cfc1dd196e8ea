#include "UpdateDownload.h"

#include "update/UpdateChecker.h"

void openUpdateDownloadPage (const UpdateChecker& checker, OwnedMessageBox& messageBox)
{
    const auto url = checker.getDownloadUrl();

    if (url.isNotEmpty() && UpdateChecker::isSafeDownloadUrl (url))
    {
        juce::URL (url).launchInDefaultBrowser();
        return;
    }

    auto refusal = checker.getDownloadRefusal();

    if (refusal.isEmpty())
        refusal = "The download page wasn't opened: the update check has no address for it.";

    messageBox.show ("Download Not Opened", refusal);
}
