#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <vector>

#include "ui/widgets/LeftButtonGuard.h"

struct ThemePalette;

/** One page of the welcome tour: a title, a subtitle and a mock-up of a module built
    from plain widgets that no parameter is attached to. The interactive variant shows
    a 250 px mock frame whose controls can be moved, and names the control last clicked
    beside it; the static variant shows a wide, faded mock frame under a short text.
    Message thread only. */
class ModuleTourPage : public juce::Component
{
public:
    /** Which widget a mock control is. */
    enum ControlKind { knob = 0, verticalSlider, horizontalSlider, toggleButton, powerButton, comboBox, valueLabel };

    /** One mock control: its name and description for the info line, its kind, its
        bounds inside the mock frame, a large knob caption, and the text shown on a
        button, combo box or value label (the name, or "100%" for a value label, when
        empty). */
    struct ControlSpec
    {
        int id = 0;
        juce::String name;
        juce::String description;
        int kind = knob;
        int x = 0, y = 0, width = 0, height = 0;
        bool largeLabel = false;
        juce::String text;
    };

    /** Calls a function when the left button goes down on what it listens to. */
    class ClickForwarder : public juce::MouseListener
    {
    public:
        explicit ClickForwarder (std::function<void()> onClick) : function (std::move (onClick)) {}
        void mouseDown (const juce::MouseEvent& e) override
        {
            if (function && LeftButtonGuard::isLeftPress (e))
                function();
        }

    private:
        std::function<void()> function;
    };

    /** The interactive variant. */
    ModuleTourPage (const juce::String& title, const juce::String& subtitle, const std::vector<ControlSpec>& specs);

    /** The static variant: a faded mock frame of the given width under the text. */
    ModuleTourPage (const juce::String& title, const juce::String& subtitle, const std::vector<ControlSpec>& specs,
                    const juce::String& text, int mockWidth);

    ~ModuleTourPage() override;

    void paint (juce::Graphics&) override;
    void resized() override;

    /** The widget built for the control with this name (the first, if several), or null. */
    juce::Component* findControl (const juce::String& name) const;

    /** The eight pages of the tour, in step order. */
    static std::vector<std::unique_ptr<ModuleTourPage>> makeTourPages();

    juce::Label titleLabel, subtitleLabel, textLabel, hintLabel, infoLabel;
    juce::Component mockFrame;

    bool isStatic() const noexcept    { return staticVariant; }

    static constexpr juce::uint32 backgroundColour = 0xFF0D0E12;

    /** The palette for texts drawn straight on the tour's dark background: the current
        theme's, or the first theme's where the current one has dark text made for light
        panels, which would vanish there. */
    static const ThemePalette& textPalette();

    /** The colour the tour draws values and its arrow in: the current theme's accent
        where it shows on the dark background, else one of its colours that does. */
    static juce::Colour accentColour();

    /** Gives the mock controls the current theme's colours for the dark background. */
    void lookAndFeelChanged() override;

    /** How opaque the static variant's mock is drawn in the current theme: faded so
        that the text over it reads. */
    static float staticMockFade();

    /** Where the arrow that points at the mock frame is drawn (empty in the static variant). */
    juce::Rectangle<int> getArrowArea() const   { return arrow.getBounds().getSmallestIntegerContainer(); }

private:
    ModuleTourPage (const juce::String& title, const juce::String& subtitle, bool isStaticVariant, int mockWidth);
    void buildControls (const std::vector<ControlSpec>& specs, bool interactive);
    std::unique_ptr<juce::Component> makeWidget (const ControlSpec& spec) const;

    const bool staticVariant;
    const int mockWidth;
    float mockFade = 0.35f;
    juce::Path arrow;
    std::vector<std::pair<ControlSpec, std::unique_ptr<juce::Component>>> controls;
    juce::OwnedArray<ClickForwarder> clickForwarders;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (ModuleTourPage)
};
