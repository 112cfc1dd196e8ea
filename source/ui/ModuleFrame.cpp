/*
 * Lays out and draws a module's rounded panel: the constructor creates only the controls its flags
 * ask for, resized stacks the header, the preset row and the owner's page inside a 10 px margin,
 * and paint draws the theme fill, the outline and the title icon. Preset stepping wraps through
 * steppedIndex and tells the owner asynchronously.
 */
#include "ModuleFrame.h"

#include "widgets/HoverInfoAttachment.h"
#include "widgets/RightClickReset.h"
#include "Themes.h"
#include "ZorvikLookAndFeel.h"

ModuleFrame::ModuleFrame (const juce::String& title, const juce::String& subtitle,
                          const juce::StringArray& presetNames, juce::Component& contentToShow,
                          HoverInfoTarget& hoverTarget,
                          bool showBypass, bool showGain, bool showPresetSelector)
    : content (contentToShow),
      hasBypass (showBypass),
      hasGain (showGain),
      hasPresetSelector (showPresetSelector)
{
    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (14.0f));
    addAndMakeVisible (titleLabel);

    subtitleLabel.setText (subtitle, juce::dontSendNotification);
    subtitleLabel.setFont (juce::Font (11.0f));
    addAndMakeVisible (subtitleLabel);

    if (hasPresetSelector)
    {
        // ComboBox ID 0 means no selection, so item i gets ID i + 1.
        for (int i = 0; i < presetNames.size(); ++i)
            presetSelector.addItem (presetNames[i], i + 1);

        // Selected without notifying, so the owner's change handler does not run during
        // construction.
        presetSelector.setSelectedId (1, juce::dontSendNotification);

        previousPresetButton.setTooltip ("Previous preset");
        previousPresetButton.onClick = [this] { stepPresetSelection (-1); };
        nextPresetButton.setTooltip ("Next preset");
        nextPresetButton.onClick = [this] { stepPresetSelection (1); };

        addAndMakeVisible (presetSelector);
        addAndMakeVisible (previousPresetButton);
        addAndMakeVisible (nextPresetButton);
    }

    if (hasBypass)
    {
        addAndMakeVisible (bypassButton);
        bypassHover = std::make_unique<HoverInfoAttachment> (bypassButton, hoverTarget, "Bypass " + title);
    }

    if (hasGain)
    {
        addAndMakeVisible (gainKnob);
        gainHover = std::make_unique<HoverInfoAttachment> (gainKnob, hoverTarget,
                                                           title + " gain -- post-effect trim, rarely needed");

        // Every gain parameter a frame's knob is attached to defaults to 0 dB.
        gainReset = std::make_unique<RightClickReset> (gainKnob.slider, [this]
        {
            gainKnob.slider.setValue (0.0, juce::sendNotificationAsync);
        });
    }

    addAndMakeVisible (content);

}

ModuleFrame::~ModuleFrame()
{
    // Released before any member is destroyed, so no attachment outlives the control it listens
    // to.
    gainReset.reset();
    bypassHover.reset();
    gainHover.reset();
}

void ModuleFrame::setOutlineColour (juce::Colour colour)
{
    outlineColour = colour;
    repaint();
}

int ModuleFrame::steppedIndex (int numItems, int selectedIndex, int delta) noexcept
{
    if (numItems <= 0)
        return -1;

    // C++ % keeps the dividend's sign, so adding n before the last % gives 0..n-1; with n = 5, s =
    // 0 and delta = -1 give 4, and s = -1 and delta = 1 give 0.
    return (numItems + (selectedIndex + delta) % numItems) % numItems;
}

void ModuleFrame::stepPresetSelection (int delta)
{
    const auto numItems = presetSelector.getNumItems();

    // Stops an empty list's -1 from reaching getItemId.
    if (numItems == 0)
        return;

    const auto index = steppedIndex (numItems, presetSelector.getSelectedItemIndex(), delta);
    presetSelector.setSelectedId (presetSelector.getItemId (index), juce::sendNotificationAsync);
}

void ModuleFrame::lookAndFeelChanged()
{
    titleLabel.setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeTextColourId));
}

void ModuleFrame::paint (juce::Graphics& g)
{
    const auto themeIndex = getCurrentThemeIndex();

    g.setColour (getPanelFillColour (themeIndex));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 8.0f);

    // The default, fully transparent colour means the theme's outline.
    g.setColour (outlineColour.getAlpha() != 0 ? outlineColour : findColour (ZorvikLookAndFeel::themeOutlineColourId));
    // The half-pixel inset keeps the 1 px stroke inside the bounds, and jmax stops negative sizes.
    g.drawRoundedRectangle (0.5f, 0.5f, juce::jmax (0.0f, (float) getWidth() - 1.0f),
                            juce::jmax (0.0f, (float) getHeight() - 1.0f), 8.0f, 1.0f);

    const auto icon = getThemeTitleIcon (themeIndex);

    if (icon.isValid())
    {
        const auto textWidth = (int) titleLabel.getFont().getStringWidthFloat (titleLabel.getText());
        // The 14 px icon sits 6 px past the end of the title text, centred on the label's height.
        const auto x = titleLabel.getX() + textWidth + 6;
        const auto y = titleLabel.getY() + titleLabel.getHeight() / 2 - 7;
        g.setColour (findColour (ZorvikLookAndFeel::themeAccentColourId));
        g.drawImage (icon, x, y, 14, 14, 0, 0, icon.getWidth(), icon.getHeight(), true);
    }
}

void ModuleFrame::resized()
{
    // Each margin is capped at half of that side so a tiny frame never inverts; a 12 px wide frame
    // loses 6 px on each side.
    auto inner = getLocalBounds().reduced (juce::jmin (10, getWidth() / 2), juce::jmin (10, getHeight() / 2));
    auto header = inner.removeFromTop (juce::jmin (inner.getHeight(), 56));
    auto free = header;

    if (hasBypass)
    {
        auto square = free.removeFromRight (24);
        // A 24 px square at the header's right edge, centred vertically, followed by a 4 px gap.
        bypassButton.setBounds (square.getX(), header.getY() + (header.getHeight() - 24) / 2, square.getWidth(), 24);
        free.removeFromRight (4);
    }

    if (hasGain)
        gainKnob.setBounds (free.removeFromRight (46));

    titleLabel.setBounds (free.removeFromTop (18));
    subtitleLabel.setBounds (free.removeFromTop (14));

    if (hasPresetSelector)
    {
        // The arrow buttons are 22 px squares at both ends, and the selector fills the space
        // between them, inset 4 px on each side.
        inner.removeFromTop (6);
        auto row = inner.removeFromTop (22);
        previousPresetButton.setBounds (row.removeFromLeft (22));
        nextPresetButton.setBounds (row.removeFromRight (22));
        presetSelector.setBounds (row.reduced (4, 0));
    }

    // After an 8 px gap, the owner's page takes the rest.
    inner.removeFromTop (8);
    content.setBounds (inner);
}
