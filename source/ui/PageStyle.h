#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <initializer_list>

/** The few looks that the module pages share: their captions and the per-module
    accent that theme 9 gives their value fills. */
struct PageStyle
{
    /** The voice modules in the order of the main view's columns. */
    enum Module { control = 0, character, atmosphere, texture, motion };

    /** A caption in the plain font at the given height (in the look-and-feel's label colour). */
    static void styleCaption (juce::Label& label, juce::Justification justification, float height = 11.0f);

    /** The module's accent in the current theme, transparent when the theme has none. */
    static juce::Colour moduleAccent (Module module);

    /** Gives the sliders the module's accent as their fill, or removes their own fill
        colour where the current theme has no module accents, and repaints them. */
    static void applyModuleAccent (Module module, std::initializer_list<juce::Slider*> sliders);

    /** Gives a switch button its fill for the on state, and a text colour that reads
        on it: the theme's text-on-accent colour where it does, else the panel's or
        the text colour. */
    static void setOnColour (juce::TextButton& button, juce::Colour fill);
};
