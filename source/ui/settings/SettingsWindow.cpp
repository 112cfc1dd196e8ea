#include "SettingsWindow.h"

#include "engine/PluginProcessor.h"
#include "ui/Themes.h"
#include "ui/widgets/FocusRules.h"

void SettingsWindow::showOrBringToFront (ZorvikAudioProcessor& processor, juce::Component::SafePointer<SettingsWindow>& window)
{
    if (auto* open = window.getComponent())
    {
        open->toFront (true);
        return;
    }

    auto* created = new SettingsWindow (processor);
    window = created;

    // The window reaches the processor only through its link; the processor cuts the
    // link and has the window closed when it goes.
    processor.keepWindowForLifetime (created);
}

SettingsWindow::SettingsWindow (ZorvikAudioProcessor& processor)
    : juce::DocumentWindow ("ZORVIK Settings", getCurrentThemePalette().background, juce::DocumentWindow::closeButton, false)
{
    setLookAndFeel (&lookAndFeel);

    // Put on the screen only once it has its size and place: the window manager takes
    // the size a window has when it first sees it (and a fixed-size window keeps it),
    // so a window that grew after that could stay as small as it began.
    setUsingNativeTitleBar (true);
    setResizable (false, false);
    setContentOwned (new Content (processor), true);
    centreWithSize (getWidth(), getHeight());
    placed = getBounds();
    addToDesktop();

    // Everything inside takes its theme colours from here, now and at each theme change.
    lookAndFeel.applyThemeTo (*this);
    setVisible (true);

    // The window manager frames and places a new window a little after it is shown,
    // and now and then puts it elsewhere than asked; until it has settled, the window
    // goes back to where it opened.
    startTimer (20);
}

void SettingsWindow::timerCallback()
{
    if (getBounds() != placed)
        setBounds (placed);

    if (++placingChecks >= 25)
        stopTimer();
}

SettingsWindow::~SettingsWindow()
{
    clearContentComponent();
    setLookAndFeel (nullptr);
}

void SettingsWindow::closeButtonPressed()
{
    delete this;
}

void SettingsWindow::lookAndFeelChanged()
{
    DocumentWindow::lookAndFeelChanged();
    setBackgroundColour (findColour (ZorvikLookAndFeel::themeBackgroundColourId));
}

//==============================================================================
SettingsWindow::Content::Content (ZorvikAudioProcessor& processor)
    : generalPage (processor),
      aboutPage (processor)
{
    addTab ("General", generalPage);
    addTab ("About", aboutPage);
    addChildComponent (tooltipWindow);
    keepControlsOffKeyboardFocus (*this);

    setSize (contentWidth, contentHeight);
    selectTab (0);
}

void SettingsWindow::Content::addTab (const juce::String& caption, juce::Component& page)
{
    auto* button = tabButtons.add (new ControlButton (caption));
    button->setClickingTogglesState (true);
    button->setRadioGroupId (1);

    const auto index = pages.size();
    button->onClick = [this, index] { selectTab (index); };
    addAndMakeVisible (button);

    pages.add (&page);
    addChildComponent (page);
}

void SettingsWindow::Content::selectTab (int index)
{
    selectedTab = juce::jlimit (0, pages.size() - 1, index);

    for (int i = 0; i < pages.size(); ++i)
    {
        pages[i]->setVisible (i == selectedTab);
        tabButtons[i]->setToggleState (i == selectedTab, juce::dontSendNotification);
    }

    resized();
}

void SettingsWindow::Content::paint (juce::Graphics& g)
{
    g.fillAll (findColour (ZorvikLookAndFeel::themeBackgroundColourId));
}

void SettingsWindow::Content::resized()
{
    const auto column = juce::jmin (getWidth(), 120);
    auto tabArea = juce::Rectangle<int> (0, 0, column, getHeight()).reduced (4);

    for (auto* button : tabButtons)
        button->setBounds (tabArea.removeFromTop (32).withTrimmedTop (2).withTrimmedBottom (2));

    if (juce::isPositiveAndBelow (selectedTab, pages.size()))
        pages[selectedTab]->setBounds (column, 0, getWidth() - column, getHeight());
}
