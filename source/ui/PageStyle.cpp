#include "PageStyle.h"

#include "Themes.h"

void PageStyle::styleCaption (juce::Label& label, juce::Justification justification, float height)
{
    label.setFont (juce::Font (height, juce::Font::plain));
    label.setJustificationType (justification);
}

juce::Colour PageStyle::moduleAccent (Module module)
{
    return getModuleAccentColour (getCurrentThemeIndex(), (int) module);
}

void PageStyle::applyModuleAccent (Module module, std::initializer_list<juce::Slider*> sliders)
{
    const auto accent = moduleAccent (module);

    for (auto* slider : sliders)
    {
        if (accent.getAlpha() != 0)
            slider->setColour (juce::Slider::rotarySliderFillColourId, accent);
        else
            slider->removeColour (juce::Slider::rotarySliderFillColourId);

        slider->repaint();
    }
}

void PageStyle::setOnColour (juce::TextButton& button, juce::Colour fill)
{
    const auto& p = getCurrentThemePalette();
    button.setColour (juce::TextButton::buttonOnColourId, fill);
    // With room to spare: the button's small text never quite reaches its colour, so a
    // colour that only just reads on the fill would not read once drawn.
    constexpr double drawnTextMargin = 1.2;
    button.setColour (juce::TextButton::textColourOnId,
                      firstReadableColour (fill, { p.textOnAccent, p.panel, p.text, juce::Colours::black, juce::Colours::white },
                                           textContrast * drawnTextMargin));
}
