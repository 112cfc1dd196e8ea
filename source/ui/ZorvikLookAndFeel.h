#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>
#include <map>

/** The editor's look-and-feel: JUCE's V4 style with its colour table taken from the
    current theme, and flat drawings of its own for text buttons, combo boxes, linear
    and two-value sliders and knobs. The theme's colours are set on it once per theme
    change, as JUCE's own colour IDs and as the theme colour IDs below; components draw
    from findColour and take their colours again in lookAndFeelChanged(). */
class ZorvikLookAndFeel : public juce::LookAndFeel_V4
{
public:
    ZorvikLookAndFeel();
    ~ZorvikLookAndFeel() override;

    /** Sets the colour table from the current theme. Does not repaint. */
    void applyThemeColours();

    /** Sets the colour table from the current theme and tells the top-level component
        that owns this look-and-feel, with everything inside it, and every window drawn
        in it (call-out boxes, menus, dialogs), to take their colours again. */
    void applyThemeTo (juce::Component& topLevel);

    /** The current theme's colours, as set by applyThemeColours. */
    enum ThemeColourIds
    {
        themeBackgroundColourId = 0x7a5a0100,
        themePanelColourId,
        themePanelInsetColourId,
        themeOutlineColourId,
        themeAccentColourId,
        themeToggleOnColourId,
        themeTextColourId,
        themeLabelColourId,             // labels, captions, buttons that are off
        themeDimTextColourId,
        themeHoverTextColourId,
        themeComboTextColourId,
        themeReadableDimTextColourId    // dim text where it reads on the panel, else the label colour
    };

    /** Colours a view sets on itself for the knobs inside it, where they do not sit on
        the theme's panels over the editor's background. A knob's track and value arc
        are drawn to stand out from what is behind them:
        - knobSurfaceColourId: the colour the knobs sit on, drawn straight on it;
        - panelBackdropColourId: what the view shows behind its panels, in place of the
          editor's background (the panels may let it through). */
    static constexpr int knobSurfaceColourId = 0x7a5a0001;
    static constexpr int panelBackdropColourId = 0x7a5a0002;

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

    // JUCE's file browser (where the desktop has no file dialog of its own): the
    // theme's colours, and names in other scripts in a font that has them.
    void drawFileBrowserRow (juce::Graphics&, int width, int height, const juce::File&, const juce::String& filename,
                             juce::Image* icon, const juce::String& fileSizeDescription,
                             const juce::String& fileTimeDescription, bool isDirectory, bool isItemSelected,
                             int itemIndex, juce::DirectoryContentsDisplayComponent&) override;
    juce::AttributedString createFileChooserHeaderText (const juce::String& title, const juce::String& instructions) override;
    juce::Button* createFileBrowserGoUpButton() override;

    /** Message boxes JUCE makes for a component in this look-and-feel (the file
        browser's overwrite question) are drawn in it too. */
    juce::AlertWindow* createAlertWindow (const juce::String& title, const juce::String& message,
                                          const juce::String& button1, const juce::String& button2,
                                          const juce::String& button3, juce::MessageBoxIconType,
                                          int numButtons, juce::Component* associatedComponent) override;

    /** A message box's text, with names in other scripts and emoji (a file about to be
        replaced) in a font that has them; other text draws as in the plain font. */
    juce::Font getAlertWindowMessageFont() override;

    /** A message box: its icon whole, in the column left of the title and message, in
        the theme's warning or accent colour. */
    void drawAlertBox (juce::Graphics&, juce::AlertWindow&, const juce::Rectangle<int>& textArea, juce::TextLayout&) override;

    /** Where drawAlertBox puts a message box's icon, in the box's own coordinates. */
    static juce::Rectangle<float> alertIconArea();
    /** The colour of a message box's icon of that kind on the box's background. */
    static juce::Colour alertIconColour (juce::MessageBoxIconType, juce::Colour boxBackground);

    /** The darkest and lightest of what a control sits on: the surface or backdrop a
        view above it sets, else the theme's panels over its picture. */
    static std::pair<juce::Colour, juce::Colour> surfaceRangeBehind (const juce::Component&);

    /** The outline of a control's body (a switch's pill) of the given fill: the theme's
        outline, lightened or deepened until it stands out from what the control sits on
        and from its own fill by controlContrast. */
    juce::Colour controlOutlineColour (const juce::Component& control, juce::Colour bodyFill);

    /** The colour a button background is drawn in when pressed or hovered. */
    static juce::Colour pressedColour (juce::Colour base);
    static juce::Colour highlightedColour (juce::Colour base);

private:
    struct ArcColours
    {
        juce::Colour track, value;
    };

    /** A knob's empty track and its value arc, from the knob's own colour and what the
        knob sits on (the darkest and lightest it may be, over a picture). The track
        lies a step from the surface towards the value's side, so that the end of the
        travel shows (trackContrast); the value arc stands out from the track and the
        surface by controlContrast. The track starts from the theme's outline, or else
        from the surface itself, whichever leaves the value its own colour; only where
        neither does is the value lightened or deepened. */
    static ArcColours arcColoursFor (juce::Colour fill, std::pair<juce::Colour, juce::Colour> surface, juce::Colour outline);

    /** The arc colours for a knob's colour, the darkest and lightest of what it sits on
        and the theme's outline, worked out once: the contrast search behind them is too
        long to repeat at every paint. Emptied when the theme's colours are applied. */
    ArcColours cachedArcColours (juce::Colour fill, std::pair<juce::Colour, juce::Colour> surface, juce::Colour outline);

    std::map<std::array<juce::uint32, 4>, ArcColours> arcColourCache;
    std::map<std::array<juce::uint32, 4>, juce::Colour> outlineColourCache;

    /** The text of the menu item being drawn or measured, for getPopupMenuFont. */
    juce::String menuItemText;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ZorvikLookAndFeel)
};

/** The one theme listener of a top-level component that owns a look-and-feel (the
    editor, the settings window): at every theme change it sets the theme's colours on
    the look-and-feel and has the component, and the windows drawn in it, take them
    again (applyThemeTo). The component sets the look-and-feel on itself once its
    children are in place. Message thread only. */
class ThemeFollower : private juce::ChangeListener
{
public:
    ThemeFollower (ZorvikLookAndFeel&, juce::Component& topLevel);
    ~ThemeFollower() override;

private:
    void changeListenerCallback (juce::ChangeBroadcaster*) override;

    ZorvikLookAndFeel& lookAndFeel;
    juce::Component& topLevel;

    JUCE_DECLARE_NON_COPYABLE (ThemeFollower)
};
