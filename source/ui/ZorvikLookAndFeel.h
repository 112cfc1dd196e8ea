#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** The editor's look-and-feel: JUCE's V4 style with its colour table taken from the
    current theme, and flat drawings of its own for text buttons, combo boxes, linear
    and two-value sliders and knobs. The drawings read the palette at every paint; the
    colour table is set when built and again through applyThemeColours. */
class ZorvikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZorvikLookAndFeel();
    ~ZorvikLookAndFeel() override;

    /** Sets the colour table from the current theme. Does not repaint. */
    void applyThemeColours();

    void drawButtonBackground (juce::Graphics&, juce::Button&, const juce::Colour& backgroundColour,
                               bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    void drawComboBox (juce::Graphics&, int width, int height, bool isButtonDown,
                       int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox&) override;

    void drawLinearSlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPos, float minSliderPos, float maxSliderPos,
                           juce::Slider::SliderStyle, juce::Slider&) override;

    void drawRotarySlider (juce::Graphics&, int x, int y, int width, int height,
                           float sliderPosProportional, float rotaryStartAngle, float rotaryEndAngle,
                           juce::Slider&) override;

    // Names in other scripts or with emoji draw in a font that has their characters.
    juce::Font getLabelFont (juce::Label&) override;
    juce::Font getTextButtonFont (juce::TextButton&, int buttonHeight) override;
    juce::Font getComboBoxFont (juce::ComboBox&) override;
    juce::Font getPopupMenuFont() override;
    void drawPopupMenuItem (juce::Graphics&, const juce::Rectangle<int>& area,
                            bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                            const juce::String& text, const juce::String& shortcutKeyText,
                            const juce::Drawable* icon, const juce::Colour* textColour) override;
    void getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                    int& idealWidth, int& idealHeight) override;

    /** The colour a button background is drawn in when pressed or hovered. */
    static juce::Colour pressedColour (juce::Colour base);
    static juce::Colour highlightedColour (juce::Colour base);

private:
    /** The text of the menu item being drawn or measured, for getPopupMenuFont. */
    juce::String menuItemText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvikLookAndFeel)
};
