#pragma once

#include "widgets/OwnedMessageBox.h"

class UpdateChecker;

/** Opens the download page of the update the check found, when the check accepted its
    address as safe for the browser launcher; otherwise shows one line in the message
    box that says the page was not opened and why. Message thread only. */
void openUpdateDownloadPage (const UpdateChecker& checker, OwnedMessageBox& messageBox, juce::Component& owner);
