/*
 * Runs the first-run tour over one dark background. Step 0 shows the welcome title and body, each
 * following step shows one tour page, and the last step shows the title with one radio button per
 * theme. Only goToStep changes the step: it sets which children are visible and what the texts
 * say, then calls resized, which lays out what that step needs. Back, Next and Skip all go through
 * goToStep, and a step past the last calls onFinished instead of showing anything.
 */
#include "WelcomeScreen.h"

#include "ui/Themes.h"
#include "ui/widgets/FocusRules.h"

WelcomeScreen::WelcomeScreen (ZorvikAudioProcessor& processorToUse)
    : tourPages (ModuleTourPage::makeTourPages()),
      processor (processorToUse)
{
    title.setJustificationType (juce::Justification::centred);
    addAndMakeVisible (title);

    body.setJustificationType (juce::Justification::centredTop);
    body.setFont (juce::Font (15.0f));
    addAndMakeVisible (body);

    // The pages start hidden, and goToStep shows at most one of them.
    for (auto& page : tourPages)
        addChildComponent (*page);

    for (int theme = 0; theme < numThemes; ++theme)
    {
        // The buttons share radio group 1001, so turning one on turns the others off; each click
        // sets the theme by the index captured here.
        auto* button = themeButtons.add (new ControlButton (getThemeName (theme)));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (1001);
        button->onClick = [theme] { setCurrentTheme (theme); };
        addChildComponent (button);
    }

    // Back from step 0 asks for step -1, which goToStep clamps back to 0. Next on the last step
    // and Skip both ask for numSteps, which ends the tour.
    backButton.onClick = [this] { goToStep (currentStep - 1); };
    nextButton.onClick = [this] { goToStep (currentStep + 1); };
    skipButton.onClick = [this] { goToStep (numSteps); };

    for (auto* button : { &backButton, &nextButton, &skipButton })
        addAndMakeVisible (button);

    header.setJustificationType (juce::Justification::centred);
    header.setFont (juce::Font (11.0f));
    addAndMakeVisible (header);

    keepControlsOffKeyboardFocus (*this);

    showThemeColours();
    goToStep (0);
}

WelcomeScreen::~WelcomeScreen() = default;

void WelcomeScreen::goToStep (int step)
{
    // A step at or past numSteps leaves currentStep and visibility as they are, so the owner
    // decides what to hide; with no onFinished set, nothing happens.
    if (step >= numSteps)
    {
        if (onFinished != nullptr)
            onFinished();

        return;
    }

    currentStep = juce::jlimit (0, numSteps - 1, step);
    const bool themeStep = currentStep == numSteps - 1;

    title.setVisible (currentStep == 0 || themeStep);
    body.setVisible (currentStep == 0);

    // Page i shows on step i + 1, so step 3 shows tourPages[2]; step 0 and the theme step show no
    // page.
    for (size_t page = 0; page < tourPages.size(); ++page)
        tourPages[page]->setVisible ((int) page + 1 == currentStep);

    for (auto* button : themeButtons)
        button->setVisible (themeStep);

    if (currentStep == 0)
    {
        title.setText ("Welcome to ZORVIK", juce::dontSendNotification);
        body.setText ("ZORVIK is a real-time vocal processor built for live performers, streamers, buskers, and worship teams.\n\n"
                      "This short tour covers what each part of the plugin does. You can skip ahead any time, and "
                      "revisit this tour later from Settings.",
                      juce::dontSendNotification);
    }
    else if (themeStep)
    {
        title.setText ("Choose a Theme", juce::dontSendNotification);
    }

    backButton.setVisible (currentStep > 0);
    // The header counts from one, so step 0 reads as Step 1 of 10.
    header.setText ("Step " + juce::String (currentStep + 1) + " of " + juce::String (numSteps), juce::dontSendNotification);

    // Layout depends on the step, so it is redone on every change.
    resized();
    repaint();
}

void WelcomeScreen::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
}

void WelcomeScreen::resized()
{
    auto inner = getLocalBounds().reduced (40);
    const auto width = juce::jmax (0, inner.getWidth());

    // Each cut is capped by what is left, so a small window never yields negative sizes; the
    // bottom row holds Back on the left, Next on the right and the header in the middle.
    auto row = inner.removeFromBottom (juce::jmin (36, inner.getHeight()));
    header.setBounds (row.withSizeKeepingCentre (200, 20));

    auto navigation = row;
    backButton.setBounds (navigation.removeFromLeft (juce::jmin (100, navigation.getWidth())));
    nextButton.setBounds (navigation.removeFromRight (juce::jmin (100, navigation.getWidth())));
    // Skip is centred 40 px above the row, 100 by 24.
    skipButton.setBounds (navigation.getCentreX() - 50, row.getY() + (row.getHeight() - 24) / 2 - 40, 100, 24);

    inner.removeFromBottom (juce::jmin (20, inner.getHeight()));

    for (auto& page : tourPages)
        page->setBounds (inner);

    auto content = inner;
    title.setBounds (content.removeFromTop (juce::jmin (40, content.getHeight())));
    content.removeFromTop (juce::jmin (16, content.getHeight()));

    if (currentStep == 0)
        body.setBounds (content.withSizeKeepingCentre (juce::jmin (width, 600), content.getHeight()));

    if (currentStep == numSteps - 1)
    {
        // Up to five buttons go in a row, and rows rounds up: 7 themes give (7 + 4) / 5 = 2 rows.
        // Each button is at most 48 px high.
        const auto rows = (themeButtons.size() + 4) / 5;
        const auto buttonHeight = juce::jmin (48, rows > 1 ? content.getHeight() / rows : content.getHeight());
        const auto column = width / 5;

        // x starts at the 40 px margin plus 6, and each button is 12 px narrower than its column.
        // With a width of 800 the columns are 160 px, and the third button starts at 46 + 320 =
        // 366.
        for (int i = 0; i < themeButtons.size(); ++i)
            themeButtons[i]->setBounds (40 + 6 + column * (i % 5), content.getY() + (i / 5) * (buttonHeight + 8),
                                        juce::jmax (0, column - 12), buttonHeight);
    }
}

void WelcomeScreen::lookAndFeelChanged()
{
    showThemeColours();
}

void WelcomeScreen::showThemeColours()
{
    // The background stays dark in every theme.
    const auto& palette = ModuleTourPage::textPalette();
    title.setColour (juce::Label::textColourId, palette.text);
    body.setColour (juce::Label::textColourId, palette.textSecondary);
    header.setColour (juce::Label::textColourId, palette.textSecondary);

    // Only the current theme's button is on; dontSendNotification keeps onClick from running.
    for (int i = 0; i < themeButtons.size(); ++i)
        themeButtons[i]->setToggleState (i == getCurrentThemeIndex(), juce::dontSendNotification);

    repaint();
}
