/*
 * Stores a level clamped to 0..1 and draws it as a filled bar over a dark rounded background, the
 * bar's width growing with the level.
 */
#include "LevelMeter.h"

LevelMeter::LevelMeter()
{
    // Takes no clicks on itself or its children, so presses pass to whatever lies behind it.
    setInterceptsMouseClicks (false, false);
}

LevelMeter::~LevelMeter() = default;

void LevelMeter::setLevel (float newLevel)
{
    // NaN counts as silence.
    level = newLevel > 0.0f ? juce::jmin (newLevel, 1.0f) : 0.0f;
    repaint();
}

void LevelMeter::paint (juce::Graphics& g)
{
    const float width = (float) getWidth();
    const float height = (float) getHeight();

    g.setColour (juce::Colour (0xFF0D0E12));
    g.fillRoundedRectangle (getLocalBounds().toFloat(), 3.0f);
    g.setColour (juce::Colour (0xFF33363F));
    g.drawRoundedRectangle ({ 0.5f, 0.5f, juce::jmax (width - 1.0f, 0.0f), juce::jmax (height - 1.0f, 0.0f) }, 3.0f, 1.0f);

    if (level > 0.0f)
    {
        g.setColour (juce::Colour (0xFF4FC3A1));
        // The bar is inset 1.5 on each side; with width 200 and level 0.5 it is 100 - 3 = 97 wide.
        g.fillRoundedRectangle ({ 1.5f, 1.5f, juce::jmax (juce::jmin (width, width * level) - 3.0f, 0.0f),
                                  juce::jmax (height - 3.0f, 0.0f) }, 2.0f);
    }
}
