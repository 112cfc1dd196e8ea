/*
 * Draws the editor's widgets in the current theme. applyThemeColours copies the theme palette into
 * colour IDs and into JUCE's colour scheme, and clears two colour caches. applyThemeTo then pushes
 * the result to a top-level component and to desktop windows that use this look-and-feel. Knob
 * arcs and control outlines get colours pushed to a contrast target against the surface behind the
 * control, which is found by walking up its parents, and these colours are cached by ARGB key.
 * Font hooks pass their text to a fallback typeface. ThemeFollower reruns applyThemeTo on every
 * theme broadcast.
 */
#include "ZorvikLookAndFeel.h"

#include "FallbackTypeface.h"
#include "Themes.h"

#include <optional>

namespace
{
    juce::Rectangle<float> insetOutline (int width, int height)
    {
        // A half-pixel inset puts a 1 px outline on whole pixels: a 40x20 button gives 0.5, 0.5,
        // 39x19. A zero size stays at zero width.
        return { 0.5f, 0.5f, (float) juce::jmax (0, width - 1), (float) juce::jmax (0, height - 1) };
    }

    /** The slider's own value colour when it has one, else the theme's accent. */
    juce::Colour fillColourOf (const juce::Slider& slider, const ThemePalette& palette)
    {
        // isColourSpecified looks only at the slider's own colours, so a colour set on a parent
        // does not count.
        return slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)
                 ? slider.findColour (juce::Slider::rotarySliderFillColourId)
                 : palette.accent;
    }

    /** The colour set on the component or the nearest of its parents that has one. */
    std::optional<juce::Colour> colourSetAbove (const juce::Component& component, int colourId)
    {
        // Walks up from the control itself. An empty result means no component in the chain set
        // the colour, and callers then fall back to the theme.
        for (auto* c = &component; c != nullptr; c = c->getParentComponent())
            if (c->isColourSpecified (colourId))
                return c->findColour (colourId);

        return {};
    }

    void drawThumb (juce::Graphics& g, juce::Point<float> centre, juce::Colour fill, const ThemePalette& palette)
    {
        // A 12 px circle on the point, filled with the value colour and ringed in the background
        // colour so it stands apart from the track.
        const auto thumb = juce::Rectangle<float> (12.0f, 12.0f).withCentre (centre);
        g.setColour (fill);
        g.fillEllipse (thumb);
        g.setColour (palette.background);
        g.drawEllipse (thumb, 1.0f);
    }

    juce::uint8 scaleChannel (juce::uint8 c, double factor)
    {
        // Truncates toward zero: 200 scaled by 1/1.2 gives 166.
        return (juce::uint8) (int) (c * factor);
    }
} // namespace

ZorvikLookAndFeel::ZorvikLookAndFeel()
{
    // Sets the colour IDs before anything draws with this look-and-feel.
    applyThemeColours();
}

ZorvikLookAndFeel::~ZorvikLookAndFeel() = default;

std::pair<juce::Colour, juce::Colour> ZorvikLookAndFeel::surfaceRangeBehind (const juce::Component& control)
{
    // A knob-surface colour on the control or on any parent wins outright, and the range collapses
    // to that single colour.
    if (const auto surface = colourSetAbove (control, knobSurfaceColourId))
        return { *surface, *surface };

    // Failing that, the theme's panel fill is laid over a backdrop colour to get the colour the
    // panel actually shows.
    if (const auto backdrop = colourSetAbove (control, panelBackdropColourId))
    {
        const auto panel = backdrop->overlaidWith (getPanelFillColour (getCurrentThemeIndex()));
        return { panel, panel };
    }

    // Otherwise the theme's own panel shades give the darkest and lightest ends of the surface.
    return getPanelSurfaceRange (getCurrentThemeIndex());
}

juce::Colour ZorvikLookAndFeel::controlOutlineColour (const juce::Component& control, juce::Colour bodyFill)
{
    const auto surface = surfaceRangeBehind (control);
    const auto outline = findColour (themeOutlineColourId);
    // The key holds all four inputs as ARGB values, so any change to the body, the surface or the
    // theme outline makes a fresh entry. The cache is emptied on every theme change.
    const std::array<juce::uint32, 4> key { bodyFill.getARGB(), surface.first.getARGB(), surface.second.getARGB(), outline.getARGB() };
    auto found = outlineColourCache.find (key);

    if (found == outlineColourCache.end())
    {
        // As a knob's value arc: a step beyond the figure, for panels blended over a
        // picture; lighter where the theme's outline is lighter than the body.
        constexpr double margin = 0.1;
        // The brightness comparison picks the direction: an outline at least as bright as the body
        // is pushed lighter, and otherwise darker.
        const bool lighter = outline.getPerceivedBrightness() >= bodyFill.getPerceivedBrightness();
        // The target is controlContrast plus the margin, measured against both ends of the surface
        // and against the body.
        const auto colour = withContrastAgainst (outline, { surface.first, surface.second, bodyFill }, controlContrast + margin, lighter);
        found = outlineColourCache.emplace (key, colour).first;
    }

    return found->second;
}

ZorvikLookAndFeel::ArcColours ZorvikLookAndFeel::arcColoursFor (juce::Colour fill, std::pair<juce::Colour, juce::Colour> surface,
                                                                juce::Colour outline)
{
    // first is the darkest end of the surface range and second is the lightest.
    const auto [darkest, lightest] = surface;
    // A fill at least as bright as the darkest surface is pushed lighter, and the lightest end is
    // then the one nearest to it.
    const bool lighter = fill.getPerceivedBrightness() >= darkest.getPerceivedBrightness();
    const auto nearest = lighter ? lightest : darkest;
    ArcColours colours;

    // Panels blended over a picture or a backdrop come out a shade off the colours
    // worked out here: the figures are aimed a little beyond.
    constexpr double margin = 0.1;

    // Tries the theme outline first as the track's starting colour, then the nearest surface end.
    // The loop stops early once the value arc keeps the fill unchanged; otherwise the second
    // attempt's colours are kept.
    for (const auto start : { outline, nearest })
    {
        // The track aims for trackContrast plus the margin against both ends of the surface.
        colours.track = withContrastAgainst (start, { darkest, lightest }, trackContrast + margin, lighter);
        // The value arc must also stand apart from the track just chosen, so it is worked out
        // after the track.
        colours.value = withContrastAgainst (fill, { darkest, lightest, colours.track }, controlContrast + margin, lighter);

        if (colours.value == fill)
            break;
    }

    return colours;
}

ZorvikLookAndFeel::ArcColours ZorvikLookAndFeel::cachedArcColours (juce::Colour fill, std::pair<juce::Colour, juce::Colour> surface,
                                                                   juce::Colour outline)
{
    // Keyed in the same way as the outline cache, and emptied with it in applyThemeColours.
    const std::array<juce::uint32, 4> key { fill.getARGB(), surface.first.getARGB(), surface.second.getARGB(), outline.getARGB() };
    auto found = arcColourCache.find (key);

    if (found == arcColourCache.end())
        found = arcColourCache.emplace (key, arcColoursFor (fill, surface, outline)).first;

    return found->second;
}

void ZorvikLookAndFeel::applyThemeColours()
{
    const auto& p = getCurrentThemePalette();
    // Cached colours were worked out from the old palette, so both caches are emptied before the
    // new colours go in.
    arcColourCache.clear();
    outlineColourCache.clear();

    setColour (themeBackgroundColourId, p.background);
    setColour (themePanelColourId, p.panel);
    setColour (themePanelInsetColourId, p.panelInset);
    setColour (themeOutlineColourId, p.outline);
    setColour (themeAccentColourId, p.accent);
    setColour (themeToggleOnColourId, p.toggleOn);
    setColour (themeTextColourId, p.text);
    setColour (themeLabelColourId, p.textSecondary);
    setColour (themeDimTextColourId, p.textDim);
    setColour (themeHoverTextColourId, p.hoverText);
    setColour (themeComboTextColourId, p.comboText);
    // Worked out from the panel colour instead of being read straight from the palette.
    setColour (themeReadableDimTextColourId, getReadableDimTextColour (p.panel));

    // Everything JUCE draws for us (menus, call-out boxes, dialogs, text editors,
    // tooltips) takes the theme's colours from this scheme; the table below then
    // sets our own widgets' colours and the few of JUCE's that differ from it.
    setColourScheme ({ p.background, p.panel, p.panel, p.outline, p.text, p.accent,
                       p.text, p.accent.withAlpha ((juce::uint8) 64), p.text });

    setColour (juce::ResizableWindow::backgroundColourId, p.background);
    setColour (juce::Slider::thumbColourId, p.accent);
    setColour (juce::Slider::trackColourId, p.accent);
    setColour (juce::Slider::backgroundColourId, p.panelInset);
    setColour (juce::TextButton::buttonColourId, p.panel);
    setColour (juce::TextButton::buttonOnColourId, p.toggleOn);
    setColour (juce::TextButton::textColourOffId, p.textSecondary);
    // The on text uses the palette's text-on-accent colour, since it is drawn over the toggle-on
    // fill.
    setColour (juce::TextButton::textColourOnId, p.textOnAccent);
    setColour (juce::ComboBox::backgroundColourId, p.panel);
    setColour (juce::ComboBox::outlineColourId, p.outline);
    setColour (juce::ComboBox::textColourId, p.comboText);
    setColour (juce::ComboBox::arrowColourId, p.accent);
    setColour (juce::Label::textColourId, p.textSecondary);
    // A dialog's text field sits on the dialog's own panel colour: the inset shade
    // shows where to type.
    setColour (juce::TextEditor::backgroundColourId, p.panelInset);

    // A selected name (a name dialog comes up with it selected) sits on the accent
    // laid over the field: thinly enough that it reads with room to spare, since
    // small text draws lighter than its colour.
    auto highlightAlpha = 0.4f;

    // Lowers the highlight alpha from 0.4 in steps of 0.05 until text over the tinted inset
    // reaches textContrast + 1. It stops near 0.15 even if that target is never reached.
    while (highlightAlpha > 0.15f
           && contrastRatio (p.text, p.panelInset.overlaidWith (p.accent.withAlpha (highlightAlpha))) < textContrast + 1.0)
        highlightAlpha -= 0.05f;

    setColour (juce::TextEditor::highlightColourId, p.accent.withAlpha (highlightAlpha));
    // Tick boxes sit on panels; JUCE's white default vanishes on the light themes.
    setColour (juce::ToggleButton::textColourId, p.text);
    setColour (juce::ToggleButton::tickColourId, p.text);
    setColour (juce::ToggleButton::tickDisabledColourId, p.textDim);

    setColour (juce::TooltipWindow::backgroundColourId, p.panel);
    setColour (juce::TooltipWindow::outlineColourId, p.outline);
}

void ZorvikLookAndFeel::applyThemeTo (juce::Component& topLevel)
{
    // Colours are set first, so components redraw with the new palette when they are told of the
    // change.
    applyThemeColours();
    // Tells the top level and its children that the look-and-feel changed.
    topLevel.sendLookAndFeelChange();

    // Windows of their own that draw in this look-and-feel are not inside the owner.
    auto& desktop = juce::Desktop::getInstance();

    // Counts down through the desktop windows. The top level is skipped because it has just been
    // told, and only windows that draw with this very look-and-feel are notified.
    for (int i = desktop.getNumComponents(); --i >= 0;)
        if (auto* window = desktop.getComponent (i); window != nullptr && window != &topLevel && &window->getLookAndFeel() == this)
            window->sendLookAndFeelChange();
}

//==============================================================================
ThemeFollower::ThemeFollower (ZorvikLookAndFeel& lf, juce::Component& component)
    : lookAndFeel (lf), topLevel (component)
{
    // Stays registered for the follower's whole lifetime; the destructor removes it.
    addThemeListener (this);
}

ThemeFollower::~ThemeFollower()
{
    removeThemeListener (this);
}

void ThemeFollower::changeListenerCallback (juce::ChangeBroadcaster*)
{
    // Each theme broadcast reapplies the colours and notifies the followed component.
    lookAndFeel.applyThemeTo (topLevel);
}

//==============================================================================
juce::Font ZorvikLookAndFeel::getLabelFont (juce::Label& label)
{
    // FallbackTypeface::fontFor gets the text together with JUCE's own font, so the font it
    // returns can depend on what the text contains.
    return FallbackTypeface::fontFor (label.getText(), LookAndFeel_V4::getLabelFont (label));
}

juce::Font ZorvikLookAndFeel::getTextButtonFont (juce::TextButton& button, int buttonHeight)
{
    return FallbackTypeface::fontFor (button.getButtonText(), LookAndFeel_V4::getTextButtonFont (button, buttonHeight));
}

juce::Font ZorvikLookAndFeel::getComboBoxFont (juce::ComboBox& box)
{
    return FallbackTypeface::fontFor (box.getText(), LookAndFeel_V4::getComboBoxFont (box));
}

juce::Font ZorvikLookAndFeel::getPopupMenuFont()
{
    // The popup-menu font hook gets no text, so it reads menuItemText, which the two overrides
    // below set around each item.
    return FallbackTypeface::fontFor (menuItemText, LookAndFeel_V4::getPopupMenuFont());
}

void ZorvikLookAndFeel::drawPopupMenuItem (juce::Graphics& g, const juce::Rectangle<int>& area,
                                           bool isSeparator, bool isActive, bool isHighlighted, bool isTicked, bool hasSubMenu,
                                           const juce::String& text, const juce::String& shortcutKeyText,
                                           const juce::Drawable* icon, const juce::Colour* textColour)
{
    // ScopedValueSetter restores the previous text when the call returns, so getPopupMenuFont sees
    // this item's text only while the item is drawn.
    const juce::ScopedValueSetter<juce::String> item (menuItemText, text);
    LookAndFeel_V4::drawPopupMenuItem (g, area, isSeparator, isActive, isHighlighted, isTicked, hasSubMenu,
                                       text, shortcutKeyText, icon, textColour);
}

void ZorvikLookAndFeel::getIdealPopupMenuItemSize (const juce::String& text, bool isSeparator, int standardMenuItemHeight,
                                                   int& idealWidth, int& idealHeight)
{
    // Measuring goes through the same font choice as drawing, so item widths match the font that
    // is actually drawn.
    const juce::ScopedValueSetter<juce::String> item (menuItemText, text);
    LookAndFeel_V4::getIdealPopupMenuItemSize (text, isSeparator, standardMenuItemHeight, idealWidth, idealHeight);
}

//==============================================================================
void ZorvikLookAndFeel::drawFileBrowserRow (juce::Graphics& g, int width, int height, const juce::File&,
                                            const juce::String& filename, juce::Image* icon,
                                            const juce::String& fileSizeDescription, const juce::String& fileTimeDescription,
                                            bool isDirectory, bool isItemSelected, int,
                                            juce::DirectoryContentsDisplayComponent& list)
{
    // When the list is a Component, its own colours are used; otherwise the colours come from this
    // look-and-feel.
    auto* listComponent = dynamic_cast<juce::Component*> (&list);
    auto colourOf = [this, listComponent] (int id) { return listComponent != nullptr ? listComponent->findColour (id) : findColour (id); };

    if (isItemSelected)
        g.fillAll (colourOf (juce::DirectoryContentsDisplayComponent::highlightColourId));

    // Names start 32 px in, which leaves the icon a 28 px column with 2 px margins.
    constexpr int textX = 32;
    const auto iconArea = juce::Rectangle<float> (2.0f, 2.0f, textX - 4.0f, (float) height - 4.0f);
    // Icons are centred and may shrink but never grow.
    const auto placement = juce::RectanglePlacement::centred | juce::RectanglePlacement::onlyReduceInSize;

    const auto listBackground = colourOf (juce::ListBox::backgroundColourId);

    if (icon != nullptr && icon->isValid())
    {
        g.drawImageWithin (*icon, 2, 2, textX - 4, height - 4, placement, false);
    }
    else
    {
        // A folder in the accent, a page in the outline colour that reads on the list.
        const auto& p = getCurrentThemePalette();
        // The drawn icon is a 16 px square placed in the icon column by the same rule as an image.
        const auto box = juce::RectanglePlacement (placement).appliedTo (juce::Rectangle<float> (16.0f, 16.0f), iconArea);
        juce::Path shape;

        if (isDirectory)
        {
            // The folder body starts 3 px down, and its tab covers 45% of the width across the
            // top.
            shape.addRoundedRectangle (box.getX(), box.getY() + 3.0f, box.getWidth(), box.getHeight() - 4.0f, 1.5f);
            shape.addRoundedRectangle (box.getX(), box.getY() + 1.0f, box.getWidth() * 0.45f, 4.0f, 1.5f);
            // Colour chosen by firstReadableColour from the accent and the text against the list
            // background, drawn at 85% opacity.
            g.setColour (firstReadableColour (listBackground, { p.accent, p.text }, controlContrast).withAlpha (0.85f));
            g.fillPath (shape);
        }
        else
        {
            // A page outline with its top-right corner cut off at 4 px, stroked at 1.2 px.
            const auto page = box.reduced (2.5f, 0.5f);
            shape.startNewSubPath (page.getX(), page.getY());
            shape.lineTo (page.getRight() - 4.0f, page.getY());
            shape.lineTo (page.getRight(), page.getY() + 4.0f);
            shape.lineTo (page.getRight(), page.getBottom());
            shape.lineTo (page.getX(), page.getBottom());
            shape.closeSubPath();
            g.setColour (getReadableDimTextColour (listBackground));
            g.strokePath (shape, juce::PathStrokeType (1.2f));
        }
    }

    const auto textColour = colourOf (isItemSelected ? juce::DirectoryContentsDisplayComponent::highlightedTextColourId
                                                     : juce::DirectoryContentsDisplayComponent::textColourId);
    g.setColour (textColour);
    // Name text is 70% of the row height.
    g.setFont (FallbackTypeface::fontFor (filename, juce::Font ((float) height * 0.7f)));

    // Size and date in their own columns when the list is wide enough.
    const bool withDetails = width > 450 && ! isDirectory;
    // With details shown, the name takes up to 70% of the width: a 600 px row gives a name column
    // from 32 to 420.
    const int nameRight = withDetails ? juce::roundToInt ((float) width * 0.7f) : width;
    g.drawFittedText (filename, textX, 0, nameRight - textX, height, juce::Justification::centredLeft, 1);

    if (! withDetails)
        return;

    // The date column starts at 80%. At 600 px the size fills 420 to 472 and the date fills 480 to
    // 592, both aligned right, with 8 px gaps.
    const int dateX = juce::roundToInt ((float) width * 0.8f);
    g.setFont ((float) height * 0.5f);
    // Selected rows draw the details in the highlight text colour; other rows use dim text that
    // reads on the list.
    g.setColour (isItemSelected ? textColour : getReadableDimTextColour (listBackground));
    g.drawFittedText (fileSizeDescription, nameRight, 0, dateX - nameRight - 8, height, juce::Justification::centredRight, 1);
    g.drawFittedText (fileTimeDescription, dateX, 0, width - 8 - dateX, height, juce::Justification::centredRight, 1);
}

juce::AttributedString ZorvikLookAndFeel::createFileChooserHeaderText (const juce::String& title, const juce::String& instructions)
{
    // The title may carry a preset's name.
    juce::AttributedString text;
    text.setJustification (juce::Justification::centred);
    const auto colour = findColour (juce::FileChooserDialogBox::titleTextColourId);
    // A bold 17 pt title and a 14 pt instruction line, each font chosen for its own text.
    text.append (title + "\n\n", FallbackTypeface::fontFor (title, juce::Font (17.0f, juce::Font::bold)), colour);
    text.append (instructions, FallbackTypeface::fontFor (instructions, juce::Font (14.0f)), colour);
    return text;
}

juce::Button* ZorvikLookAndFeel::createFileBrowserGoUpButton()
{
    auto* button = new juce::DrawableButton ("up", juce::DrawableButton::ImageOnButtonBackground);

    juce::Path arrow;
    // An upward arrow: a line from (50, 100) to (50, 0), 40 thick, with a head 100 wide and 50
    // long.
    arrow.addArrow ({ 50.0f, 100.0f, 50.0f, 0.0f }, 40.0f, 100.0f, 50.0f);

    // The button is not in a window yet: its arrow takes this look-and-feel's colour.
    juce::DrawablePath image;
    image.setFill (findColour (juce::TextButton::textColourOffId));
    image.setPath (arrow);
    button->setImages (&image);
    return button;
}

juce::AlertWindow* ZorvikLookAndFeel::createAlertWindow (const juce::String& title, const juce::String& message,
                                                         const juce::String& button1, const juce::String& button2,
                                                         const juce::String& button3, juce::MessageBoxIconType iconType,
                                                         int numButtons, juce::Component* associatedComponent)
{
    auto* window = LookAndFeel_V4::createAlertWindow (title, message, button1, button2, button3,
                                                      iconType, numButtons, associatedComponent);
    // The window is given this look-and-feel explicitly, which is also what makes applyThemeTo's
    // desktop scan reach it.
    window->setLookAndFeel (this);
    return window;
}

juce::Font ZorvikLookAndFeel::getAlertWindowMessageFont()
{
    // The message font also goes through the fallback typeface.
    return FallbackTypeface::withFallback (LookAndFeel_V4::getAlertWindowMessageFont());
}

juce::Rectangle<float> ZorvikLookAndFeel::alertIconArea()
{
    // Left of the text, which JUCE lays out from x = 81 and y = 30, level with the title.
    return { 22.0f, 30.0f, 44.0f, 44.0f };
}

juce::Colour ZorvikLookAndFeel::alertIconColour (juce::MessageBoxIconType type, juce::Colour boxBackground)
{
    const auto& p = getCurrentThemePalette();

    // Warning icons try the warning colour, then the accent, then the text, for one that reaches
    // controlContrast on the box.
    if (type == juce::MessageBoxIconType::WarningIcon)
        return firstReadableColour (boxBackground, { p.warning, p.accent, p.text }, controlContrast);

    return firstReadableColour (boxBackground, { p.accent, p.text }, controlContrast);
}

void ZorvikLookAndFeel::drawAlertBox (juce::Graphics& g, juce::AlertWindow& alert,
                                      const juce::Rectangle<int>&, juce::TextLayout& textLayout)
{
    constexpr float cornerSize = 4.0f;
    const auto background = alert.findColour (juce::AlertWindow::backgroundColourId);
    const auto bounds = alert.getLocalBounds().toFloat();

    g.setColour (background);
    // Inset by 1 px so that the 2 px outline stays inside the window's bounds.
    g.fillRoundedRectangle (bounds.reduced (1.0f), cornerSize);
    g.setColour (alert.findColour (juce::AlertWindow::outlineColourId));
    g.drawRoundedRectangle (bounds.reduced (1.0f), cornerSize, 2.0f);

    const auto type = alert.getAlertType();
    int textX = 1;

    if (type != juce::MessageBoxIconType::NoIcon)
    {
        const auto area = alertIconArea();
        juce::Path icon;
        // '!' stays for warnings; an info icon gets 'i' and every other icon type gets '?'.
        char mark = '!';

        if (type == juce::MessageBoxIconType::WarningIcon)
        {
            icon.addTriangle (area.getCentreX(), area.getY(), area.getRight(), area.getBottom(), area.getX(), area.getBottom());
            // A corner radius of 4 softens the triangle's points.
            icon = icon.createPathWithRoundedCorners (4.0f);
        }
        else
        {
            icon.addEllipse (area);
            mark = type == juce::MessageBoxIconType::InfoIcon ? 'i' : '?';
        }

        // The mark is cut out of the shape, so the box's background shows through it.
        juce::GlyphArrangement glyphs;
        // In the triangle, the mark sits in the lower 70%, where the shape is wide enough to hold
        // it.
        const auto markArea = type == juce::MessageBoxIconType::WarningIcon ? area.withTrimmedTop (area.getHeight() * 0.3f)
                                                                            : area;
        // The mark is bold, at 62% of its area's height.
        glyphs.addFittedText ({ markArea.getHeight() * 0.62f, juce::Font::bold }, juce::String::charToString ((juce::juce_wchar) mark),
                              markArea.getX(), markArea.getY(), markArea.getWidth(), markArea.getHeight(),
                              juce::Justification::centred, 1);
        // Appends the glyph's outline to the icon path.
        glyphs.createPath (icon);
        // Even-odd filling turns the glyph's area inside the shape into a hole.
        icon.setUsingNonZeroWinding (false);

        g.setColour (alertIconColour (type, background));
        g.fillPath (icon);

        // With an icon, the text starts to the right of it; without one, it starts at x = 1.
        textX = 81;
    }

    // Where JUCE's layout of the alert window expects the title and message.
    g.setColour (alert.findColour (juce::AlertWindow::textColourId));
    // The height leaves room for the buttons plus 20 px.
    textLayout.draw (g, juce::Rectangle<int> (textX, 30, alert.getWidth() - 1,
                                              alert.getHeight() - getAlertWindowButtonHeight() - 20).toFloat());
}

juce::Colour ZorvikLookAndFeel::pressedColour (juce::Colour base)
{
    // Divides each colour channel by 1.2 to darken it; alpha is kept.
    const double factor = 1.0 / 1.2;
    return juce::Colour (scaleChannel (base.getRed(), factor), scaleChannel (base.getGreen(), factor),
                         scaleChannel (base.getBlue(), factor), base.getAlpha());
}

juce::Colour ZorvikLookAndFeel::highlightedColour (juce::Colour base)
{
    const double factor = 1.0 / 1.08;
    // Shrinks each channel's distance from 255 by a factor of 1.08, so black becomes 18; alpha is
    // kept.
    auto brighten = [factor] (juce::uint8 c) { return (juce::uint8) (int) (255.0 - (255 - c) * factor); };
    return juce::Colour (brighten (base.getRed()), brighten (base.getGreen()), brighten (base.getBlue()), base.getAlpha());
}

void ZorvikLookAndFeel::drawButtonBackground (juce::Graphics& g, juce::Button& button, const juce::Colour& backgroundColour,
                                              bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    auto colour = backgroundColour;

    // Pressed wins over hovered when both flags are set.
    if (shouldDrawButtonAsDown)
        colour = pressedColour (colour);
    else if (shouldDrawButtonAsHighlighted)
        colour = highlightedColour (colour);

    const auto area = insetOutline (button.getWidth(), button.getHeight());
    g.setColour (colour);
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (getCurrentThemePalette().outline);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);
}

void ZorvikLookAndFeel::drawComboBox (juce::Graphics& g, int width, int height, bool,
                                      int buttonX, int buttonY, int buttonW, int buttonH, juce::ComboBox& box)
{
    const auto& p = getCurrentThemePalette();
    const auto area = insetOutline (width, height);

    g.setColour (box.findColour (juce::ComboBox::backgroundColourId));
    g.fillRoundedRectangle (area, 5.0f);
    g.setColour (p.outline);
    g.drawRoundedRectangle (area, 5.0f, 1.0f);

    // A small triangle, 8 px wide and 5 px tall, centred in the arrow area and filled with the
    // accent.
    const int cx = buttonX + buttonW / 2;
    const int cy = buttonY + buttonH / 2;
    juce::Path arrow;
    arrow.addTriangle ((float) (cx - 4), (float) (cy - 2), (float) (cx + 4), (float) (cy - 2), (float) cx, (float) (cy + 3));
    g.setColour (p.accent);
    g.fillPath (arrow);
}

void ZorvikLookAndFeel::drawRotarySlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float proportion, float startAngle, float endAngle, juce::Slider& slider)
{
    const auto& p = getCurrentThemePalette();
    const auto fill = fillColourOf (slider, p);

    const auto bounds = juce::Rectangle<int> (x, y, width, height).toFloat().reduced (3.0f);
    // Clamped, so a control smaller than the 3 px inset gets a size of zero instead of a negative
    // one.
    const auto bw = juce::jmax (0.0f, bounds.getWidth());
    const auto bh = juce::jmax (0.0f, bounds.getHeight());
    const auto centre = bounds.getCentre();
    const float radius = juce::jmin (bw, bh) * 0.5f;
    // The stroke is 12% of the radius and at least 2 px, and the arc's radius is pulled in by half
    // a stroke. A 60 px knob gives radius 27, stroke 3.24 and arc radius 25.38.
    const float lineWidth = juce::jmax (0.12f * radius, 2.0f);
    const float arcRadius = radius - lineWidth * 0.5f;
    const float angle = startAngle + proportion * (endAngle - startAngle);
    const juce::PathStrokeType stroke (lineWidth, juce::PathStrokeType::curved, juce::PathStrokeType::rounded);

    // Arc colours come from the cache, keyed on the fill, the surface range behind this slider and
    // the outline.
    const auto arcs = cachedArcColours (fill, surfaceRangeBehind (slider), p.outline);

    juce::Path track;
    track.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, endAngle, true);
    g.setColour (arcs.track);
    g.strokePath (track, stroke);

    // At the start angle there is nothing to fill, so the zero-length value arc is skipped.
    if (std::abs (angle - startAngle) > 0.001f)
    {
        juce::Path value;
        value.addCentredArc (centre.x, centre.y, arcRadius, arcRadius, 0.0f, startAngle, angle, true);
        // A disabled knob draws its value arc dim, while the pointer below keeps the value colour.
        g.setColour (slider.isEnabled() ? arcs.value : p.textDim);
        g.strokePath (value, stroke);
    }

    // The centre disk sits 3 px inside the stroke; in the 60 px example its radius is 20.76. It is
    // left out at 2 px or less.
    const float diskRadius = radius - lineWidth - 3.0f;

    if (diskRadius > 2.0f)
    {
        const auto disk = juce::Rectangle<float> (diskRadius * 2.0f, diskRadius * 2.0f).withCentre (centre);
        g.setColour (p.panel);
        g.fillEllipse (disk);
        g.setColour (p.outline);
        g.drawEllipse (disk, 1.0f);
    }

    // The pointer reaches 72% of the disk radius, at the angle measured clockwise from twelve
    // o'clock (sine for x, minus cosine for y).
    const float pointerLength = 0.72f * diskRadius;
    const juce::Point<float> tip (centre.x + std::sin (angle) * pointerLength, centre.y - std::cos (angle) * pointerLength);

    g.setColour (arcs.value);
    g.drawLine ({ centre, tip }, 2.0f);
    // A faint 12 px halo under a solid 6 px dot marks the tip of the pointer.
    g.setColour (arcs.value.withAlpha ((juce::uint8) 64));
    g.fillEllipse (juce::Rectangle<float> (12.0f, 12.0f).withCentre (tip));
    g.setColour (arcs.value);
    g.fillEllipse (juce::Rectangle<float> (6.0f, 6.0f).withCentre (tip));
}

void ZorvikLookAndFeel::drawLinearSlider (juce::Graphics& g, int x, int y, int width, int height,
                                          float position, float, float,
                                          juce::Slider::SliderStyle style, juce::Slider& slider)
{
    const auto& p = getCurrentThemePalette();
    const auto fill = fillColourOf (slider, p);
    // Only LinearVertical counts as vertical; every other style is drawn horizontally.
    const bool vertical = style == juce::Slider::LinearVertical;
    const float fx = (float) x, fy = (float) y, fw = (float) width, fh = (float) height;
    const float cx = fx + fw * 0.5f;
    const float cy = fy + fh * 0.5f;

    // A view that draws its own background gives its sliders a track colour of their
    // own, one that shows on that background.
    const auto track = vertical ? juce::Rectangle<float> (cx - 2.0f, fy, 4.0f, fh)
                                : juce::Rectangle<float> (fx, cy - 2.0f, fw, 4.0f);
    // The theme's inset and outline colours are used unless the slider has set a track colour of
    // its own.
    const bool ownTrack = slider.isColourSpecified (juce::Slider::backgroundColourId);
    g.setColour (ownTrack ? slider.findColour (juce::Slider::backgroundColourId) : p.panelInset);
    g.fillRoundedRectangle (track, 2.0f);
    g.setColour (ownTrack ? slider.findColour (juce::Slider::backgroundColourId) : p.outline);
    g.drawRoundedRectangle (track, 2.0f, 1.0f);

    const auto range = slider.getRange();
    const double length = range.getLength();
    // A zero-length range cannot give a proportion, so the caller's fallback value is used
    // instead.
    auto proportionOf = [&] (double v, double whenEmpty) { return length > 0.0 ? (v - range.getStart()) / length : whenEmpty; };

    if (slider.isTwoValue() || slider.isThreeValue())
    {
        const auto lo = (float) proportionOf (slider.getMinValue(), 0.0);
        const auto hi = (float) proportionOf (slider.getMaxValue(), 1.0);
        // Two-value and three-value sliders are drawn horizontally with 6 px ends: on a 112 px
        // slider, a value at 25% lands at x + 31.
        const float loPos = fx + 6.0f + lo * (fw - 12.0f);
        const float hiPos = fx + 6.0f + hi * (fw - 12.0f);

        g.setColour (fill.withAlpha ((juce::uint8) 153));
        g.fillRoundedRectangle ({ loPos, cy - 2.0f, hiPos - loPos, 4.0f }, 2.0f);
        drawThumb (g, { loPos, cy }, fill, p);
        drawThumb (g, { hiPos, cy }, fill, p);
        return;
    }

    float from, to;

    // A range that spans zero fills from the zero point to the thumb, so with -12 to 12 the fill
    // grows either way from the centre.
    if (range.getStart() < 0.0 && range.getEnd() > 0.0)
    {
        const auto zero = (float) proportionOf (0.0, 0.5);
        // Vertical positions grow downwards, so the zero point is measured up from the bottom.
        const float zeroPos = vertical ? fy + fh - zero * fh : fx + zero * fw;
        from = juce::jmin (position, zeroPos);
        to = juce::jmax (position, zeroPos);
    }
    else
    {
        // Otherwise a horizontal fill runs from the left edge to the thumb, and a vertical fill
        // runs from the thumb down to the bottom.
        from = vertical ? position : fx;
        to = vertical ? fy + fh : position;
    }

    // The value fill is the slider's fill colour at partial opacity, under the thumb.
    g.setColour (fill.withAlpha ((juce::uint8) 191));
    g.fillRoundedRectangle (vertical ? juce::Rectangle<float> (cx - 2.0f, from, 4.0f, to - from)
                                     : juce::Rectangle<float> (from, cy - 2.0f, to - from, 4.0f), 2.0f);

    drawThumb (g, vertical ? juce::Point<float> (cx, position) : juce::Point<float> (position, cy), fill, p);
}
