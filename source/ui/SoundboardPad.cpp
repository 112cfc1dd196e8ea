/*
 * Draws one soundboard pad as a rounded tile and turns mouse presses and file drops into its
 * owner's callbacks. The owner pushes state through the setters, each repainting only on change,
 * and paint reads it back through getTileColour and getTileText. Left presses pass the button
 * guard before reaching onPress, onClickEmpty or onRelease, while right presses go straight to
 * onRightClick. A drag is accepted when any path has a pad extension.
 */
#include "SoundboardPad.h"

#include "FallbackTypeface.h"
#include "Themes.h"

namespace
{
    // These are matched against the lower-cased path, so they must stay lower case; they name the
    // same seven types as filePatterns.
    constexpr const char* padExtensions[] { ".wav", ".aiff", ".aif", ".mp3", ".flac", ".ogg", ".m4a" };
    constexpr float cornerRadius = 6.0f;
}

const char* const SoundboardPad::filePatterns = "*.wav;*.aiff;*.aif;*.mp3;*.flac;*.ogg;*.m4a";

SoundboardPad::SoundboardPad (int index)
    : padIndex (index)
{
}

SoundboardPad::~SoundboardPad() = default;

//==============================================================================
void SoundboardPad::setDisplayName (const juce::String& newName)
{
    if (newName != displayName)
    {
        displayName = newName;
        repaint();
    }
}

void SoundboardPad::setLoaded (bool hasSample)
{
    if (hasSample != loaded)
    {
        loaded = hasSample;
        repaint();
    }
}

void SoundboardPad::setLoading (bool isLoading)
{
    if (isLoading != loading)
    {
        loading = isLoading;
        repaint();
    }
}

void SoundboardPad::setPlaying (bool isPlaying)
{
    if (isPlaying != playing)
    {
        playing = isPlaying;
        repaint();
    }
}

void SoundboardPad::setNotLoaded (const juce::String& fileName, const juce::String& reason)
{
    if (fileName != notLoadedName || reason != notLoadedReason)
    {
        notLoadedName = fileName;
        notLoadedReason = reason;
        repaint();
    }
}

//==============================================================================
juce::Colour SoundboardPad::getTileColour() const
{
    const auto& palette = getCurrentThemePalette();

    // Playing wins over drag hover, which wins over loaded or empty.
    if (playing)
        return palette.accent;

    if (dragHover)
        return palette.accent.withAlpha ((juce::uint8) 0x59);

    return loaded ? palette.panel : palette.panelInset;
}

juce::String SoundboardPad::getTileText() const
{
    // Loading wins, then the loaded name, then the not-loaded file and reason, then the invitation
    // with a 1-based number: index 0 shows "Pad 1".
    if (loading)
        return "Loading...";

    if (loaded)
        return displayName;

    if (notLoadedReason.isNotEmpty())
        return (notLoadedName.isNotEmpty() ? notLoadedName + "\n" : juce::String()) + notLoadedReason;

    return "Drop or Click\nPad " + juce::String (padIndex + 1);
}

void SoundboardPad::paint (juce::Graphics& g)
{
    const auto& palette = getCurrentThemePalette();
    // The tile is inset 2 px on each side, clamped at zero size.
    const auto tile = juce::Rectangle<float> (2.0f, 2.0f,
                                              (float) juce::jmax (0, getWidth() - 4),
                                              (float) juce::jmax (0, getHeight() - 4));

    g.setColour (getTileColour());
    g.fillRoundedRectangle (tile, cornerRadius);

    g.setColour (palette.outline);
    g.drawRoundedRectangle (tile, cornerRadius, 1.0f);

    const auto showsName = loaded && ! loading;
    // The theme's own text colours, unless one would not read on the tile.
    g.setColour (playing ? firstReadableColour (palette.accent, { palette.textOnAccent, palette.panel }, textContrast)
                         : showsName ? palette.text
                                     : firstReadableColour (palette.panelInset, { palette.textSecondary, palette.text }, textContrast));
    g.setFont (FallbackTypeface::fontFor (getTileText(), juce::Font (showsName ? 11.0f : 10.0f, juce::Font::plain)));
    // A file that is not loaded takes three lines: its name and the reason.
    const auto showsReason = ! showsName && ! loading && notLoadedReason.isNotEmpty();
    // Names and not-loaded messages may wrap to three lines, while the loading text and the
    // invitation get two.
    g.drawFittedText (getTileText(),
                      juce::Rectangle<int> (6, 6, juce::jmax (0, getWidth() - 12), juce::jmax (0, getHeight() - 12)),
                      juce::Justification::centred, showsName || showsReason ? 3 : 2);
}

//==============================================================================
void SoundboardPad::mouseDown (const juce::MouseEvent& event)
{
    // Right presses bypass the guard and the loading check, so the menu opens in any state.
    if (event.mods.isRightButtonDown())
    {
        if (onRightClick)
            onRightClick();

        return;
    }

    // The middle button plays no pad.
    if (! presses.admitsPress (event))
        return;

    // A pad whose file is still being read answers nothing until it is ready.
    if (loading)
        return;

    // An unloaded pad, including one whose file is not loaded, asks to be filled rather than
    // played.
    if (loaded)
    {
        if (onPress)
            onPress();
    }
    else if (onClickEmpty)
    {
        onClickEmpty();
    }
}

void SoundboardPad::mouseUp (const juce::MouseEvent&)
{
    // onRelease runs only when the guard admits the release, whatever the pad's state.
    if (presses.admitsRelease() && onRelease)
        onRelease();
}

//==============================================================================
bool SoundboardPad::hasPadFileExtension (const juce::String& path)
{
    const auto lower = path.toLowerCase();

    for (const auto* extension : padExtensions)
        if (lower.endsWith (extension))
            return true;

    return false;
}

bool SoundboardPad::isInterestedInFileDrag (const juce::StringArray& files)
{
    // One matching path is enough; the drop then hands over every path, matching or not.
    for (const auto& path : files)
        if (hasPadFileExtension (path))
            return true;

    return false;
}

void SoundboardPad::fileDragEnter (const juce::StringArray&, int, int)
{
    dragHover = true;
    repaint();
}

void SoundboardPad::fileDragExit (const juce::StringArray&)
{
    dragHover = false;
    repaint();
}

void SoundboardPad::filesDropped (const juce::StringArray& files, int, int)
{
    // Hover is cleared before the callback, so the tile loses its tint even if the owner ignores
    // the files.
    dragHover = false;
    repaint();

    if (onFilesDropped)
        onFilesDropped (files);
}
