#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include "ModuleTourPage.h"
#include "ui/widgets/ControlButton.h"

#include <functional>

class ZorvikAudioProcessor;

/** The first-run overlay: a welcome text, a tour of the modules in eight pages and a
    choice of theme, ten steps walked through with Back, Next and Skip Tour. The owner
    lays it over the whole view, shows it when the welcome screen is due, and hides it
    from onFinished (never deletes it there: the click that ends the tour is still
    running). Message thread only. */
class WelcomeScreen : public juce::Component
{
public:
    static constexpr int numSteps = 10;
    static constexpr juce::uint32 backgroundColour = 0xFF0D0E12;

    explicit WelcomeScreen (ZorvikAudioProcessor& processor);
    ~WelcomeScreen() override;

    /** Called when the tour ends (Next on the last step, or Skip Tour). */
    std::function<void()> onFinished;

    /** Shows that step, or ends the tour for a step past the last. */
    void goToStep (int step);
    int getCurrentStep() const noexcept     { return currentStep; }

    void paint (juce::Graphics&) override;
    void resized() override;

    juce::Label title, body, header;
    std::vector<std::unique_ptr<ModuleTourPage>> tourPages;
    juce::OwnedArray<ControlButton> themeButtons;
    ControlButton nextButton { "Next" }, backButton { "Back" }, skipButton { "Skip Tour" };

    void lookAndFeelChanged() override;

private:
    /** The texts' colours on the dark background, and the current theme's button on. */
    void showThemeColours();

    int currentStep = 0;
    ZorvikAudioProcessor& processor;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (WelcomeScreen)
};
