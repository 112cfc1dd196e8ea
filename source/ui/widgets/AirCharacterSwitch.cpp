/*
 * Paints the pill switch: an inset body, an outline, and a round knob that rests on the left when
 * off and on the right when on, with a faint accent halo while hovered.
 */
#include "AirCharacterSwitch.h"

#include "FocusRules.h"
#include "../ZorvikLookAndFeel.h"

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
    const float w = (float) juce::jmax (getWidth() - 4, 0);
    const float h = (float) juce::jmax (getHeight() - 4, 0);
    const juce::Rectangle<float> body (2.0f, 2.0f, w, h);
    const auto fill = findColour (ZorvikLookAndFeel::themePanelInsetColourId);
    const auto accent = findColour (ZorvikLookAndFeel::themeAccentColourId);

    g.setColour (fill);
    g.fillRoundedRectangle (body, h * 0.5f);

    // The outline on whole pixels, so that it shows in its full colour.
    auto* lookAndFeel = dynamic_cast<ZorvikLookAndFeel*> (&getLookAndFeel());
    g.setColour (lookAndFeel != nullptr ? lookAndFeel->controlOutlineColour (*this, fill)
                                        : findColour (ZorvikLookAndFeel::themeOutlineColourId));
    g.drawRoundedRectangle (body.reduced (0.5f), (h - 1.0f) * 0.5f, 1.0f);

    // The knob is 4 px shorter than the body. For a 60 by 24 switch, w = 56, h = 20 and k = 16, so
    // the knob sits at x = 4 when off and x = 40 when on, 2 px inside the body either way.
    const float k = h - 4.0f;
    const float x = getToggleState() ? w - k : 4.0f;
    const float y = 4.0f;

    if (highlighted)
    {
        // The halo is 4 px wider than the knob and shifted 2 px, a 2 px ring at alpha 46.
        const float glow = juce::jmax (k + 4.0f, 0.0f);
        g.setColour (accent.withAlpha ((juce::uint8) 46));
        g.fillEllipse (x - 2.0f, y - 2.0f, glow, glow);
    }

    g.setColour (accent);
    g.fillEllipse (x, y, juce::jmax (k, 0.0f), juce::jmax (k, 0.0f));
}
