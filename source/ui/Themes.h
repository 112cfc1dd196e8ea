#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <array>

/** One of the ten colour themes of the editor: a name, seventeen colours and one
    flag. The table never changes; which theme is current is kept once per process
    (and in "theme.settings"), so every editor and window of a process shows the same one. */
struct ThemePalette
{
    juce::String name;
    juce::Colour background;        // editor and window background
    juce::Colour panel;             // panels, text buttons, combo boxes, popup menus, knob disks
    juce::Colour panelInset;        // slider tracks, switch bodies, empty pads
    juce::Colour outline;           // outlines; the knob's track arc
    juce::Colour outlineStrong;
    juce::Colour accent;            // thumbs, value fills and arcs, combo arrows, highlights
    juce::Colour accentAlt;
    juce::Colour toggleOn;          // a text button that is on
    juce::Colour warning;
    juce::Colour text;              // primary text
    juce::Colour textSecondary;     // labels, captions, buttons that are off
    juce::Colour textDim;           // dim text, disabled arcs, divider lines
    juce::Colour hoverText;         // the hover-help label
    juce::Colour textSecondaryAlt;
    bool darkPanelsOverImage = false;   // frames go black at alpha 140 over the background image
    juce::Colour textOnAccent;      // text of a button that is on, of a playing pad
    juce::Colour comboText;         // combo-box text
};

constexpr int numThemes = 10;

/** Any index brought into 0..9; what every theme function does with the index it is given. */
int clampThemeIndex (int index) noexcept;

/** The ten palettes, built on first use and never changed. */
const std::array<ThemePalette, numThemes>& getThemePalettes();

/** The palette at an index (clamped to 0..9). */
const ThemePalette& getThemePalette (int index);

/** The palette of the current theme. */
const ThemePalette& getCurrentThemePalette();

/** A copy of the theme's name (index clamped to 0..9). */
juce::String getThemeName (int index);

/** The current theme index of this process. The first use reads "theme.settings";
    later uses return the value in memory. Change it only through setCurrentTheme. */
int& getCurrentThemeIndex();

/** Makes a theme current (index clamped to 0..9), writes "theme.settings" and tells
    every theme listener, asynchronously. Choosing the current theme does nothing. */
void setCurrentTheme (int index);

/** Announces theme changes; its messages arrive later on the message thread, and
    several quick changes can reach a listener as one callback. */
juce::ChangeBroadcaster& getThemeChangeBroadcaster();

void addThemeListener (juce::ChangeListener* listener);
void removeThemeListener (juce::ChangeListener* listener);

/** The theme's background image, or a null image for a theme without one (index
    clamped to 0..9). Decoded once per process; an image that fails to decode is
    remembered as failed and not decoded again. */
juce::Image getThemeBackgroundImage (int index);

/** True when the theme has a background image that decoded. */
bool themeHasBackgroundImage (int index);

/** The theme's background image scaled to cover width x height, centred and cropped,
    or a null image for a theme without one. The result is kept for the last size and
    theme asked for, so repeated paints at one size scale the picture only once. */
juce::Image getScaledThemeBackground (int index, int width, int height);

/** The fill of panels that lie on the editor's background (module frames, the
    bottom bar's knob plates): the opaque panel colour, or over a picture black at
    alpha 140 (themes with dark panels over their picture) or the panel at alpha 230. */
juce::Colour getPanelFillColour (int index);

/** What a panel shows where the theme's picture behind it is dark and where it is
    light (its fill laid over the picture's 10th and 90th brightness percentiles), for
    shapes that must stand out from the panel wherever they sit; the panel colour
    twice for a theme without a picture. Worked out once per theme. */
std::pair<juce::Colour, juce::Colour> getPanelSurfaceRange (int index);

/** The small icon that theme 6 draws after module titles; a null image otherwise. */
juce::Image getThemeTitleIcon (int index);

/** The accent each voice module takes in theme 9, in the order Control, Character,
    Atmosphere, Texture, Motion; transparent for every module in the other themes. */
juce::Colour getModuleAccentColour (int themeIndex, int module);

/** How far two colours stand apart in brightness (alpha ignored): the ratio of
    their relative luminances plus 0.05, from 1 (equal) to 21 (black and white).
    Text needs 4.5 against what is behind it, a control's shape 3. */
double contrastRatio (juce::Colour a, juce::Colour b);

constexpr double textContrast = 4.5, controlContrast = 3.0;

/** What the empty part of a control's track needs against what it is drawn on, so
    that the end of its travel shows on a dim stage: plainly a shape of its own,
    though quieter than the value drawn over it. */
constexpr double trackContrast = 1.5;

/** The first candidate that reaches the ratio against the background, else the
    candidate that stands out most. Lets a theme keep its own colour wherever it reads. */
juce::Colour firstReadableColour (juce::Colour background, std::initializer_list<juce::Colour> candidates, double minimumRatio);

/** The colour, made lighter (its brightness raised, then mixed with white) or darker
    (its brightness lowered) in small steps until it reaches the ratio against every
    background: unchanged where it already does. A theme's colour keeps its hue as
    long as it can, and its alpha always. */
juce::Colour withContrastAgainst (juce::Colour colour, std::initializer_list<juce::Colour> backgrounds,
                                  double minimumRatio, bool lighter);

/** The current theme's dim text colour where it reads on the background, else its
    label colour: for the small notes and binding labels on panels. */
juce::Colour getReadableDimTextColour (juce::Colour background);

/** "theme.settings" in the settings folder (an invalid file when there is none). */
juce::File getThemeSettingsFile();

/** Writes the index into "theme.settings"; a failed write is ignored. */
void saveThemeIndex (int index);

/** Reads "theme.settings" afresh: 0..9 as stored, 0 for anything else. */
int readThemeIndexFile();
