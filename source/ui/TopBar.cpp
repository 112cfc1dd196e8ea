/*
 * Builds the editor's top bar: preset browsing buttons, settings and themes buttons, a BPM box
 * with tap tempo, a stage button and a hover-help label that fills the space left between them.
 * The BPM box writes the atmosphere_bpm parameter through onChange, while a 66 ms timer copies the
 * parameter back into the box and watches the processor's update flag. The themes menu sets the
 * process-wide theme, and the destructor closes that menu if it is still open.
 */
#include "TopBar.h"

#include "settings/SettingsWindow.h"

#include "Themes.h"
#include "ZorvikLookAndFeel.h"
#include "engine/JuceCompat.h"
#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetParameters.h"

namespace
{
    // Taps are clamped to this range, which also bounds the box. A gap over 2000 ms starts a new
    // run of taps, and only the last five taps count.
    constexpr double minimumTapBpm = 40.0, maximumTapBpm = 240.0;
    constexpr double tapPauseMs = 2000.0;
    constexpr size_t tapsCounted = 5;
    constexpr float resetBpmValue = 120.0f;
}

TopBar::TopBar (juce::AudioProcessorValueTreeState& tree, ZorvikAudioProcessor& owner)
    : settingsButton (juce::String::fromUTF8 ("\xe2\x9a\x99")),
      apvts (tree),
      processor (owner)
{
    presetNameButton.setTooltip ("Browse master presets");
    addAndMakeVisible (presetNameButton);
    previousPresetButton.setTooltip ("Previous master preset");
    addAndMakeVisible (previousPresetButton);
    nextPresetButton.setTooltip ("Next master preset");
    addAndMakeVisible (nextPresetButton);
    favoriteButton.setTooltip ("Favorite/unfavorite the currently selected preset");
    addAndMakeVisible (favoriteButton);
    savePresetButton.setTooltip ("Save current settings as a new master preset");
    addAndMakeVisible (savePresetButton);
    deletePresetButton.setTooltip ("Delete this user preset");
    // Added hidden, but it still keeps its slot in resized, so the layout does not shift when it
    // appears.
    addChildComponent (deletePresetButton);

    settingsButton.setTooltip (getSettingsTooltip());
    settingsButton.onClick = [this] { openSettingsWindow(); };
    addAndMakeVisible (settingsButton);
    themesButton.setTooltip ("Choose a visual skin -- cosmetic only, doesn't affect audio or presets");
    themesButton.onClick = [this] { showThemesMenu(); };
    addAndMakeVisible (themesButton);

    bpmBox.setLabel ("BPM");
    bpmBox.setRange (minimumTapBpm, maximumTapBpm, 1.0);
    addAndMakeVisible (bpmBox);
    bpmParameter = apvts.getParameter (ParamIDs::atmosphere_bpm);
    jassert (bpmParameter != nullptr);

    if (bpmParameter != nullptr)
        bpmBox.setValue (getPlainParameterValue (*bpmParameter), false);

    bpmBox.onChange = [this] { onBpmChanged(); };

    tapButton.setTooltip ("Tap in rhythm to set the BPM");
    tapButton.onClick = [this] { onTapTempo(); };
    addAndMakeVisible (tapButton);
    addAndMakeVisible (stageButton);

    hoverLabel.setFont (juce::Font (12.0f));
    hoverLabel.setJustificationType (juce::Justification::centred);
    addChildComponent (hoverLabel);

    hoverAttachments.add (new HoverInfoAttachment (bpmBox, *this, "BPM -- tempo used to convert Delay's Rate into real time"));
    hoverAttachments.add (new HoverInfoAttachment (tapButton, *this, "Tap in rhythm (a few times) to set the BPM"));
    hoverAttachments.add (new HoverInfoAttachment (themesButton, *this, "Choose a visual skin -- cosmetic only, doesn't affect audio or presets"));
    hoverAttachments.add (new HoverInfoAttachment (settingsButton, *this, getSettingsTooltip()));

    rightClickResets.add (new RightClickReset (bpmBox, [this] { resetBpm(); }));

    // About fifteen polls a second.
    startTimer (66);
}

TopBar::~TopBar()
{
    stopTimer();

    // The menu draws with the editor's look-and-feel, which goes with the editor.
    if (themesMenuOpen)
        juce::PopupMenu::dismissAllActiveMenus();
}

juce::String TopBar::getSettingsTooltip()
{
    return "Settings -- General options and About (version, updates)";
}

juce::String TopBar::getSettingsUpdateTooltip()
{
    return "Settings -- an update is available, see About";
}

void TopBar::showHoverInfo (const juce::String& text)
{
    hoverLabel.setText (text, juce::dontSendNotification);
    hoverLabel.setVisible (true);
}

void TopBar::hideHoverInfo()
{
    hoverLabel.setVisible (false);
}

void TopBar::lookAndFeelChanged()
{
    hoverLabel.setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeHoverTextColourId));
}

void TopBar::openSettingsWindow()
{
    SettingsWindow::showOrBringToFront (processor, settingsWindow);
}

void TopBar::showThemesMenu()
{
    juce::PopupMenu menu;
    const auto current = getCurrentThemeIndex();

    for (int i = 0; i < 10; ++i)
        menu.addItem (i + 1, getThemeName (i), true, i == current);

    // A top-level menu is a desktop window of its own: it draws in the editor's
    // look-and-feel (the theme's colours) only when given it.
    menu.setLookAndFeel (&getLookAndFeel());

    themesMenuOpen = true;
    // The callback may run after the bar is gone, so the SafePointer guards the flag. The result
    // is still applied, because setting the theme does not touch the bar.
    juce::Component::SafePointer<TopBar> bar (this);
    menu.showMenuAsync (juce::PopupMenu::Options().withTargetComponent (&themesButton).withDeletionCheck (*this),
                        [bar] (int result)
                        {
                            if (bar != nullptr)
                                bar->themesMenuOpen = false;

                            handleThemesMenuResult (result);
                        });
}

void TopBar::handleThemesMenuResult (int result)
{
    if (result > 0 && result <= 10)
        setCurrentTheme (result - 1);
}

void TopBar::onBpmChanged()
{
    if (bpmParameter != nullptr)
        setPlainParameterValue (*bpmParameter, (float) bpmBox.getValue());
}

double TopBar::registerTap (double nowMs)
{
    // A pause over 2000 ms throws away the earlier taps, so the new tap starts a fresh count.
    if (! tapTimes.empty() && nowMs - tapTimes.back() > tapPauseMs)
        tapTimes.clear();

    tapTimes.push_back (nowMs);

    // At most five taps are kept, giving four intervals.
    if (tapTimes.size() > tapsCounted)
        tapTimes.erase (tapTimes.begin());

    if (tapTimes.size() < 2)
        return -1.0;

    // The mean interval is the whole span divided by the number of gaps. Taps at 0, 500 and 1000
    // ms give 500 ms, or 120 BPM. Equal timestamps give 0 and return -1.
    const auto meanInterval = (tapTimes.back() - tapTimes.front()) / (double) (tapTimes.size() - 1);
    return meanInterval > 0.0 ? 60000.0 / meanInterval : -1.0;
}

void TopBar::onTapTempo()
{
    tapAt (juce::Time::getMillisecondCounterHiRes());
}

void TopBar::tapAt (double nowMs)
{
    const auto bpm = registerTap (nowMs);

    // Also rejects NaN, which fails every comparison.
    if (! (bpm > 0.0))
        return;

    // Taps 200 ms apart work out to 300 BPM and are clamped to 240.
    bpmBox.setValue (juce::jlimit (minimumTapBpm, maximumTapBpm, bpm), true);
}

void TopBar::resetBpm()
{
    bpmBox.setValue (resetBpmValue, true);
}

void TopBar::timerCallback()
{
    // Automation, presets and bindings reach the box; the box never writes back here.
    if (bpmParameter != nullptr)
    {
        const auto value = getPlainParameterValue (*bpmParameter);

        // Comparing with a tolerance keeps the box from being reset on every tick by float
        // rounding.
        if (! zorvik::approximatelyEqual ((float) bpmBox.getValue(), value))
            bpmBox.setValue (value, false);
    }

    const auto updateAvailable = processor.updateChecker.updateAvailable.load();

    // The tooltip and the dot change only when the flag flips, not on every tick.
    if (updateAvailable != lastUpdateAvailable)
    {
        lastUpdateAvailable = updateAvailable;
        settingsButton.setTooltip (updateAvailable ? getSettingsUpdateTooltip() : getSettingsTooltip());
        repaint();
    }
}

void TopBar::paint (juce::Graphics& g)
{
    if (! lastUpdateAvailable)
        return;

    g.setColour (findColour (ZorvikLookAndFeel::themeAccentColourId));
    // The 8-pixel dot sits in the 8-pixel gap to the right of the settings button, centred on it
    // vertically.
    g.fillEllipse ((float) settingsButton.getRight(),
                   (float) (settingsButton.getY() + (settingsButton.getHeight() - 8) / 2), 8.0f, 8.0f);
}

void TopBar::resized()
{
    // A 32-pixel row centred vertically. The left group takes 556 pixels and the right group 208.
    auto row = getLocalBounds().withY ((getHeight() - 32) / 2).withHeight (32);

    const auto place = [&row] (juce::Component& c, int width, int gapAfter)
    {
        c.setBounds (row.removeFromLeft (width));
        row.removeFromLeft (gapAfter);
    };

    place (settingsButton, 32, 8);
    place (themesButton, 76, 8);
    place (previousPresetButton, 24, 4);
    place (presetNameButton, 160, 4);
    place (nextPresetButton, 24, 8);
    place (savePresetButton, 36, 8);
    place (deletePresetButton, 76, 8);
    place (favoriteButton, 80, 0);

    stageButton.setBounds (row.removeFromRight (90));
    row.removeFromRight (8);
    tapButton.setBounds (row.removeFromRight (40));
    row.removeFromRight (4);
    bpmBox.setBounds (row.removeFromRight (56));
    row.removeFromRight (10);

    row.removeFromLeft (10);
    // The hover label gets whatever is left between the two groups, after a 10-pixel margin, at
    // the bar's full height.
    hoverLabel.setBounds (row.withY (0).withHeight (getHeight()));
}
