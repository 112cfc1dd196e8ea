/*
 * Shows the running version, build, JUCE library and the update check's state, which is read from
 * the processor's update checker through the shared link at construction, on every timer tick and
 * on each look-and-feel change. showUpdateStatus sets the status text and colour and shows the
 * download button and notes only when a newer version is available. It records that choice in
 * updateShown, and resized() lays out the button and notes rows from updateShown, so the layout is
 * redone only when availability flips. The download button hands the checker and the page's
 * message box to openUpdateDownloadPage through the same link.
 */
#include "AboutSettingsPage.h"

#include "engine/PluginProcessor.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"
#include "ui/UpdateDownload.h"

AboutSettingsPage::AboutSettingsPage (ZorvikAudioProcessor& processorToUse)
    : link (processorToUse.getLink())
{
    versionValue.setText (UpdateChecker::getCurrentVersion(), juce::dontSendNotification);
    libraryValue.setText (juce::SystemStats::getJUCEVersion(), juce::dontSendNotification);

    for (auto* key : { &versionKey, &buildKey, &libraryKey, &statusKey })
    {
        key->setFont (juce::Font (11.0f));
        addAndMakeVisible (key);
    }

    for (auto* value : { &versionValue, &buildValue, &libraryValue, &statusValue })
    {
        value->setFont (juce::Font (12.0f));
        addAndMakeVisible (value);
    }

    notes.setFont (juce::Font (10.5f));
    notes.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (notes);

    downloadButton.onClick = [this] { openDownloadPage(); };
    // Added hidden, since showUpdateStatus makes it visible only once a newer version is reported.
    addChildComponent (downloadButton);

    for (auto* button : { &diagnosticsButton, &creditsButton })
    {
        // These two buttons are shown but disabled, and no click handler is set on them here.
        button->setEnabled (false);
        addAndMakeVisible (button);
    }

    // Fills the status at once instead of leaving "Checking..." until the first timer tick two
    // seconds later.
    refreshUpdateStatus();
    startTimer (refreshIntervalMs);
}

void AboutSettingsPage::lookAndFeelChanged()
{
    // The status label is left out because showUpdateStatus picks its colour; refreshing below
    // recolours it for the new theme.
    for (auto* value : { &versionValue, &buildValue, &libraryValue })
        value->setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeTextColourId));

    refreshUpdateStatus();
}

AboutSettingsPage::~AboutSettingsPage()
{
    stopTimer();
}

void AboutSettingsPage::timerCallback()
{
    refreshUpdateStatus();
}

void AboutSettingsPage::refreshUpdateStatus()
{
    link->use ([this] (ZorvikAudioProcessor& p) { showUpdateStatus (p.updateChecker); });
}

void AboutSettingsPage::showUpdateStatus (const UpdateChecker& checker)
{
    const auto& palette = getCurrentThemePalette();

    // While the check is running, the button and notes are hidden, and updateShown is left as it
    // was.
    if (! checker.checkComplete)
    {
        statusValue.setText ("Checking...", juce::dontSendNotification);
        statusValue.setColour (juce::Label::textColourId, palette.text);
        downloadButton.setVisible (false);
        notes.setVisible (false);
        return;
    }

    const bool available = checker.updateAvailable;

    if (available)
    {
        statusValue.setText ("Update available: v" + checker.getLatestVersion(), juce::dontSendNotification);
        // The new-version line takes its colour from the accent and text colours, tested against
        // the panel with textContrast, rather than always the plain text colour.
        statusValue.setColour (juce::Label::textColourId, firstReadableColour (palette.panel, { palette.accent, palette.text }, textContrast));

        auto text = checker.getReleaseNotes();

        // Keeps the result at most maxNotesLength characters: 450 characters of notes become the
        // first 297, with trailing whitespace trimmed, plus "..."; notes of exactly 300 are left
        // whole.
        if (text.length() > maxNotesLength)
            text = text.substring (0, maxNotesLength - 3).trimEnd() + "...";

        notes.setText (text, juce::dontSendNotification);
    }
    else
    {
        // A check that never got an answer has not shown that this version is current.
        statusValue.setText (checker.checkSucceeded ? "You're up to date" : "Couldn't check for updates",
                             juce::dontSendNotification);
        statusValue.setColour (juce::Label::textColourId, palette.text);
        notes.setText ({}, juce::dontSendNotification);
    }

    downloadButton.setVisible (available);
    // An update with empty notes shows the button but no notes area.
    notes.setVisible (available && notes.getText().isNotEmpty());

    // The timer calls this every two seconds, so the layout is redone only when availability
    // changes; resized() reads updateShown.
    if (available != updateShown)
    {
        updateShown = available;
        resized();
    }
}

void AboutSettingsPage::openDownloadPage()
{
    link->use ([this] (ZorvikAudioProcessor& p) { openUpdateDownloadPage (p.updateChecker, downloadMessage, *this); });
}

void AboutSettingsPage::paint (juce::Graphics& g)
{
    g.fillAll (findColour (ZorvikLookAndFeel::themePanelColourId));
}

void AboutSettingsPage::layoutRow (juce::Rectangle<int>& area, juce::Label& key, juce::Label& value)
{
    // Each info row is 24 pixels high, with a 140-pixel key column and an 8-pixel gap below, so it
    // uses 32 pixels of height.
    auto row = area.removeFromTop (24);
    key.setBounds (row.removeFromLeft (140));
    value.setBounds (row);
    area.removeFromTop (8);
}

void AboutSettingsPage::resized()
{
    auto area = getLocalBounds().reduced (16);

    layoutRow (area, versionKey, versionValue);
    layoutRow (area, buildKey, buildValue);
    layoutRow (area, libraryKey, libraryValue);
    // An extra gap separates the status row from the three fixed info rows.
    area.removeFromTop (8);

    auto statusRow = area.removeFromTop (24);
    statusKey.setBounds (statusRow.removeFromLeft (140));
    statusValue.setBounds (statusRow);
    area.removeFromTop (8);

    // The button goes under the status, so the status keeps the whole row and the
    // new version is never cut off.
    if (updateShown)
    {
        auto buttonRow = area.removeFromTop (24);
        buttonRow.removeFromLeft (140);
        downloadButton.setBounds (buttonRow.removeFromLeft (140));
        area.removeFromTop (8);
    }

    // Uses the same test as the notes' visibility in showUpdateStatus, so hidden notes take no
    // space.
    if (updateShown && notes.getText().isNotEmpty())
    {
        notes.setBounds (area.removeFromTop (48));
        area.removeFromTop (8);
    }

    area.removeFromTop (8);
    auto buttons = area.removeFromTop (28);
    diagnosticsButton.setBounds (buttons.removeFromLeft (140));
    buttons.removeFromLeft (8);
    creditsButton.setBounds (buttons.removeFromLeft (140));
}
