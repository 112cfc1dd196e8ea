#pragma once

#include "LeftButtonGuard.h"

/** The round bypass button of a module: a ring with a power symbol, green when on.
    Its colours are fixed, except where they would not show on the theme's panel:
    the green is deeper on a light panel, the grey ring of the off state lighter on
    a dark one. Starts on. */
class PowerButton : public LeftButtonOnly<juce::Button>
{
public:
    PowerButton();
    ~PowerButton() override;

    void paintButton (juce::Graphics&, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

    static constexpr juce::uint32 onColour = 0xFF4FC3A1;
    static constexpr juce::uint32 deepOnColour = 0xFF1B6E55;   // on a light panel

    /** The ring of a button that is on or off, drawn on the current theme's panel. */
    static juce::Colour currentOnColour();
    static juce::Colour currentOffRingColour();
    static constexpr juce::uint32 offRingColour = 0xFF55585F;
    static constexpr juce::uint32 lightOffRingColour = 0xFF7A7D85;   // on a dark panel
    static constexpr juce::uint32 offSymbolColour = 0xFF777A80;

private:
    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (PowerButton)
};
