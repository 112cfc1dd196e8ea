/*
 * Draws a module's bypass button as a ring around a power symbol and keeps it a toggle that starts
 * on. paintButton picks its colours from the toggle state: when on, ring and symbol share
 * currentOnColour; when off, the ring uses currentOffRingColour and the symbol a fixed grey. Both
 * current colours come from firstReadableColour, given the current theme's panel colour, a normal
 * and an alternate colour, and controlContrast.
 */
#include "PowerButton.h"

#include "FocusRules.h"
#include "../Themes.h"

PowerButton::PowerButton()
    : LeftButtonOnly ("PowerButton")
{
    // A click flips the toggle state, and paintButton reads that state on every repaint.
    setClickingTogglesState (true);
    // Starts on without notifying listeners, so building the button changes no bypass setting.
    setToggleState (true, juce::dontSendNotification);
    keepOffKeyboardFocus (*this);
}

PowerButton::~PowerButton() = default;

void PowerButton::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const bool on = getToggleState();
    const auto ring = on ? currentOnColour() : currentOffRingColour();
    const auto symbol = on ? currentOnColour() : juce::Colour (offSymbolColour);

    // The circle is inset 2 px on each side, and jmax keeps the size at zero or more below 4 px; a
    // 24 x 24 button gets the circle (2, 2, 20, 20).
    const float d = (float) juce::jmax (getWidth() - 4, 0);
    const float e = (float) juce::jmax (getHeight() - 4, 0);
    const juce::Rectangle<float> circle (2.0f, 2.0f, d, e);

    if (highlighted)
    {
        // Hovering adds a faint fill of the ring colour, with alpha 38 out of 255.
        g.setColour (ring.withAlpha ((juce::uint8) 38));
        g.fillEllipse (circle);
    }

    g.setColour (ring);
    g.drawEllipse (circle, 1.5f);

    // The symbol sits inside the circle, inset by 0.28 of its width; for d = 20 that is 5.6 on
    // each side, leaving an 8.8 px square.
    const auto symbolArea = circle.reduced (0.28f * d);
    const auto centre = symbolArea.getCentre();
    juce::Path arc;
    // Angles run clockwise from twelve o'clock, so the arc from a quarter pi to 1.75 pi leaves a
    // 90-degree gap at the top, where the stem is drawn.
    arc.addCentredArc (centre.x, centre.y, symbolArea.getWidth() * 0.5f, symbolArea.getHeight() * 0.5f, 0.0f,
                       juce::MathConstants<float>::pi * 0.25f, juce::MathConstants<float>::pi * 1.75f, true);
    g.setColour (symbol);
    g.strokePath (arc, juce::PathStrokeType (1.6f, juce::PathStrokeType::curved, juce::PathStrokeType::rounded));
    // The stem runs from 1 px above the symbol area down to its centre, through the arc's gap.
    g.drawLine ({ centre.x, symbolArea.getY() - 1.0f, centre.x, centre.y }, 1.6f);
}

juce::Colour PowerButton::currentOnColour()
{
    return firstReadableColour (getCurrentThemePalette().panel, { juce::Colour (onColour), juce::Colour (deepOnColour) }, controlContrast);
}

juce::Colour PowerButton::currentOffRingColour()
{
    return firstReadableColour (getCurrentThemePalette().panel, { juce::Colour (offRingColour), juce::Colour (lightOffRingColour) }, controlContrast);
}
