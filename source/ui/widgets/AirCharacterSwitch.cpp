#include "AirCharacterSwitch.h"

#include "FocusRules.h"
#include "../Themes.h"

AirCharacterSwitch::AirCharacterSwitch()
    : LeftButtonOnly ("AirCharacterSwitch")
{
    setClickingTogglesState (true);
    setToggleState (false, juce::dontSendNotification);
    keepOffKeyboardFocus (*this);
}

AirCharacterSwitch::~AirCharacterSwitch() = default;

void AirCharacterSwitch::paintButton (juce::Graphics& g, bool highlighted, bool)
{
    const auto& p = getCurrentThemePalette();
    const float w = (float) juce::jmax (getWidth() - 4, 0);
    const float h = (float) juce::jmax (getHeight() - 4, 0);
    const juce::Rectangle<float> body (2.0f, 2.0f, w, h);

    g.setColour (p.panelInset);
    g.fillRoundedRectangle (body, h * 0.5f);
    g.setColour (p.outline);
    g.drawRoundedRectangle (body, h * 0.5f, 1.0f);

    const float k = h - 4.0f;
    const float x = getToggleState() ? w - k : 4.0f;
    const float y = 4.0f;

    if (highlighted)
    {
        const float glow = juce::jmax (k + 4.0f, 0.0f);
        g.setColour (p.accent.withAlpha ((juce::uint8) 46));
        g.fillEllipse (x - 2.0f, y - 2.0f, glow, glow);
    }

    g.setColour (p.accent);
    g.fillEllipse (x, y, juce::jmax (k, 0.0f), juce::jmax (k, 0.0f));
}
