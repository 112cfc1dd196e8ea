/*
 * Builds the welcome tour's pages, each a mock of one module made from a list of ControlSpec
 * values. Each spec gives a widget kind, a position inside mockFrame, a caption and a description.
 * Interactive pages, with a 250-pixel frame, show the clicked control's name and description in
 * infoLabel through a ClickForwarder. Static pages (Stage, Instrument EQ) fade their mock, let
 * clicks pass through it, and lay a text over it. Text and accent colours come from textPalette
 * and accentColour, judged against the fixed backgroundColour. lookAndFeelChanged reapplies those
 * colours to widgets that were built earlier.
 */
#include "ModuleTourPage.h"

#include "ui/Themes.h"
#include "ui/widgets/ControlButton.h"
#include "ui/widgets/ControlComboBox.h"
#include "ui/widgets/ControlSlider.h"
#include "ui/widgets/PowerButton.h"
#include "ui/widgets/RotaryKnob.h"
#include "ui/ZorvikLookAndFeel.h"

namespace
{
    using Spec = ModuleTourPage::ControlSpec;

    // Toggle buttons use this on-colour in every theme, so lookAndFeelChanged leaves buttons
    // alone.
    constexpr juce::uint32 toggleOnColour = 0xFF1D9E75;

    // Unpacks the rectangle into ControlSpec's separate fields. The braced order follows
    // ControlSpec's members, which puts description before kind and text last, the reverse of this
    // function's parameters.
    Spec spec (int id, const char* name, int kind, juce::Rectangle<int> bounds, const char* text, const char* description,
               bool largeLabel = false)
    {
        return { id, name, description, kind, bounds.getX(), bounds.getY(), bounds.getWidth(), bounds.getHeight(),
                 largeLabel, text };
    }

    /** The preset selector, bypass and gain knob that every module frame begins with. */
    std::vector<Spec> frameHeader (const char* presetText, const char* presetDescription, const char* bypassDescription,
                                   const char* gainName)
    {
        // Ids 1 to 3 and these three positions are shared by every module frame that uses this
        // header, so the lists that build on it number their own controls from 4.
        return { spec (1, "Module Preset", ModuleTourPage::comboBox, { 0, 62, 175, 22 }, presetText, presetDescription),
                 spec (2, "Bypass Toggle", ModuleTourPage::powerButton, { 206, 4, 24, 24 }, "", bypassDescription),
                 spec (3, gainName, ModuleTourPage::knob, { 156, 0, 44, 44 }, "",
                       "Trims the module's own output level after everything else in the chain.") };
    }

    // The header is taken by value and the rest is appended, so the header controls always come
    // first in the list.
    std::vector<Spec> withHeader (std::vector<Spec> header, std::initializer_list<Spec> rest)
    {
        header.insert (header.end(), rest.begin(), rest.end());
        return header;
    }

    // Each of these texts is shared by more than one page.
    constexpr const char* cutDescription = "Trims off frequencies below and above your chosen range entirely.";
    constexpr const char* amountDescription = "Effect intensity -- what it controls depends on the selected preset.";

    // This list is written out in full rather than through frameHeader, because here the gain knob
    // is "Post Gain" with id 9 and id 3 belongs to the compressor knob.
    std::vector<Spec> controlSpecs()
    {
        using P = ModuleTourPage;
        return { spec (1, "Module Preset", P::comboBox, { 0, 62, 175, 22 }, "Polish",
                       "Pick a starting recipe for this module -- Polish, Warm, Bright, and more."),
                 spec (2, "Bypass Toggle", P::powerButton, { 206, 4, 24, 24 }, "", "Turns the whole Control module on or off."),
                 spec (9, "Post Gain", P::knob, { 156, 0, 44, 44 }, "",
                       "Trims the module's own output level after everything else in the chain."),
                 spec (4, "Gate Slider", P::verticalSlider, { 0, 92, 30, 210 }, "",
                       "Quiets your mic down between phrases, so background noise doesn't bleed through."),
                 spec (3, "Compressor Knob", P::knob, { 85, 92, 80, 80 }, "",
                       "Evens out your level -- quieter parts come up, louder parts come down."),
                 spec (5, "Color", P::valueLabel, { 85, 176, 80, 20 }, "",
                       "How strongly the Compressor's own curve character is applied."),
                 spec (6, "De-esser Knob", P::knob, { 85, 206, 80, 80 }, "",
                       "Tames harsh S and T sounds without dulling the rest of your voice."),
                 spec (7, "Frequency", P::valueLabel, { 85, 290, 80, 20 }, "",
                       "Which frequency the De-esser is actually listening for and targeting."),
                 spec (8, "L Toggle", P::toggleButton, { 171, 290, 26, 20 }, "L",
                       "Listen mode -- hear ONLY the frequency band being targeted, in isolation.") };
    }

    // Four vertical sliders, 62 pixels apart from x = 8, with the cut slider spanning the full
    // 250-pixel frame width.
    std::vector<Spec> characterSpecs()
    {
        using P = ModuleTourPage;
        return withHeader (frameHeader ("Natural Balance", "Pick a starting tonal recipe -- Natural Balance, Warm, Bright, and more.",
                                        "Turns the whole Character module on or off.", "Gain Knob"),
            { spec (4, "Low", P::verticalSlider, { 8, 92, 20, 126 }, "", "Boosts or cuts the low end of your voice."),
              spec (5, "Mid", P::verticalSlider, { 70, 92, 20, 126 }, "",
                    "Boosts or cuts the midrange -- where most of your voice's body lives."),
              spec (6, "High", P::verticalSlider, { 132, 92, 20, 126 }, "", "Boosts or cuts the top end -- clarity and presence."),
              spec (7, "Air+", P::verticalSlider, { 194, 92, 20, 126 }, "",
                    "Adds a compressed, isolated high-frequency layer for extra sparkle."),
              spec (8, "Air+ Character", P::toggleButton, { 186, 232, 60, 20 }, "M/V",
                    "Modern vs Vintage -- two different isolation/compression characters for Air+."),
              spec (9, "Low Cut / High Cut", P::horizontalSlider, { 0, 296, 250, 24 }, "", cutDescription) });
    }

    // The delay column repeats the reverb column 132 pixels to the right, for example the knobs at
    // x 30 and 166.
    std::vector<Spec> atmosphereSpecs()
    {
        using P = ModuleTourPage;
        return withHeader (frameHeader ("Close Quarters", "Pick a starting space -- Close Quarters, Big Hall, and more.",
                                        "Turns the whole Atmosphere module on or off.", "Gain Knob"),
            { spec (4, "Reverb On/Off", P::toggleButton, { 4, 92, 100, 18 }, "On", "Turns Reverb on or off independently of Delay."),
              spec (5, "Reverb Knob", P::knob, { 30, 114, 60, 60 }, "", "How much reverb is blended in."),
              spec (6, "Decay", P::valueLabel, { 4, 178, 100, 20 }, "1.2s", "How long the reverb's own tail takes to fade out."),
              spec (7, "Reverb Ducking", P::horizontalSlider, { 4, 202, 100, 10 }, "",
                    "Automatically pulls the reverb down while you're actively singing."),
              spec (8, "Delay On/Off", P::toggleButton, { 136, 92, 100, 18 }, "On", "Turns Delay on or off independently of Reverb."),
              spec (9, "Delay Knob", P::knob, { 166, 114, 60, 60 }, "", "How much delay is blended in."),
              spec (10, "Rate", P::valueLabel, { 136, 178, 70, 20 }, "1/16",
                    "How far apart each delay repeat lands, in musical note divisions."),
              spec (11, "Stereo", P::toggleButton, { 210, 178, 30, 20 }, "St", "Widens the delay repeats across the stereo field."),
              spec (12, "Low Cut / High Cut", P::horizontalSlider, { 0, 232, 250, 24 }, "", cutDescription) });
    }

    // The Amount knob alone passes largeLabel as true, and so does Motion's.
    std::vector<Spec> textureSpecs()
    {
        using P = ModuleTourPage;
        return withHeader (frameHeader ("Amber Drive",
                                        "Pick which effect the Amount knob currently controls -- Amber Drive, Telephone, and more.",
                                        "Turns the whole Texture module on or off.", "Gain Knob"),
            { spec (4, "Amount", P::knob, { 75, 92, 100, 100 }, "", amountDescription, true),
              spec (5, "Pre Atmosphere", P::toggleButton, { 40, 206, 85, 22 }, "Pre",
                    "Texture runs BEFORE Reverb/Delay -- its character gets swept up in the space too."),
              spec (6, "Post Atmosphere", P::toggleButton, { 125, 206, 85, 22 }, "Post",
                    "Texture runs AFTER Reverb/Delay -- stays crisp and separate from the space.") });
    }

    std::vector<Spec> motionSpecs()
    {
        return withHeader (frameHeader ("Twin Voice",
                                        "Pick which effect the Amount knob currently controls -- Twin Voice, Shimmer, and more.",
                                        "Turns the whole Motion module on or off.", "Gain Knob"),
            { spec (4, "Amount", ModuleTourPage::knob, { 75, 92, 100, 100 }, "", amountDescription, true) });
    }

    // The stage mock has empty descriptions because static pages install no click forwarders.
    std::vector<Spec> stageSpecs()
    {
        using P = ModuleTourPage;
        std::vector<Spec> specs;

        // This forms a 3-column grid. Pad 7 (index 6) lands at x = 155 * 0 = 0 and y = 72 * 2 =
        // 144, and the twelve pads fill four rows.
        for (int pad = 0; pad < 12; ++pad)
            specs.push_back (spec (pad + 1, "Pad", P::toggleButton, { 155 * (pad % 3), 72 * (pad / 3), 145, 64 }, "", ""));

        // Eight effect buttons stacked 36 pixels apart at x = 540, the last one at y = 252.
        for (int k = 0; k < 8; ++k)
            specs.push_back (spec (13 + k, "Effect", P::toggleButton, { 540, 36 * k, 190, 32 }, "", ""));

        specs.push_back (spec (21, "Reverb", P::knob, { 780, 10, 65, 65 }, "", ""));
        specs.push_back (spec (22, "Delay", P::knob, { 860, 10, 65, 65 }, "", ""));
        specs.push_back (spec (23, "Instrument", P::toggleButton, { 780, 100, 70, 24 }, "Inst", ""));
        specs.push_back (spec (24, "Volume", P::horizontalSlider, { 780, 134, 180, 16 }, "", ""));
        specs.push_back (spec (25, "Reverb Mix", P::horizontalSlider, { 780, 160, 180, 16 }, "", ""));
        return specs;
    }

    std::vector<Spec> instrumentSpecs()
    {
        using P = ModuleTourPage;
        return { spec (1, "Toggle", P::toggleButton, { 0, 0, 60, 24 }, "Inst", "Turns the Instrument channel on or off."),
                 spec (2, "EQ", P::toggleButton, { 70, 0, 60, 24 }, "EQ",
                       "Opens the dedicated Instrument EQ page -- pick a category, tune each band."),
                 spec (3, "Volume", P::horizontalSlider, { 0, 60, 130, 16 }, "",
                       "Overall output level for the Instrument channel, separate from Reverb."),
                 spec (4, "Reverb Mix", P::horizontalSlider, { 0, 100, 130, 16 }, "",
                       "How much reverb is blended into the Instrument's own signal.") };
    }

    std::vector<Spec> instrumentEqSpecs()
    {
        using P = ModuleTourPage;
        std::vector<Spec> specs { spec (1, "Category", P::comboBox, { 0, 0, 200, 26 }, "Guitar", "") };

        // The bands sit 140 pixels apart, so band six is at x = 700, and the output slider follows
        // at 840.
        for (int i = 0; i < 6; ++i)
            specs.push_back (spec (2 + i, "Band", P::verticalSlider, { 140 * i, 60, 24, 220 }, "", ""));

        specs.push_back (spec (8, "Output Volume", P::verticalSlider, { 840, 60, 24, 220 }, "", ""));
        return specs;
    }

    /** Gives a drop-down list the current theme's text colour for its box: the box is
        drawn in the theme's panel colour, and its text, kept by the box from when it
        was made, follows the theme with it. */
    void showThemeText (juce::ComboBox& box)
    {
        // The box keeps this colour until it is set again, so lookAndFeelChanged calls this for
        // every combo box.
        box.setColour (juce::ComboBox::textColourId, getCurrentThemePalette().comboText);
    }

    /** A mock value box in the current theme's inset and text colours. */
    void showThemeValue (juce::Label& value)
    {
        // Value labels sit on the theme's inset colour, unlike the knobs, which are measured
        // against backgroundColour.
        const auto& p = getCurrentThemePalette();
        value.setColour (juce::Label::backgroundColourId, p.panelInset);
        value.setColour (juce::Label::textColourId, p.text);
    }
} // namespace

//==============================================================================
std::vector<std::unique_ptr<ModuleTourPage>> ModuleTourPage::makeTourPages()
{
    // The frame width is jmin (available width, mockWidth), so 2000 lets a static mock take all
    // the room there is. On a 600-pixel page the frame is 568 wide.
    constexpr int staticMockWidth = 2000;

    std::vector<std::unique_ptr<ModuleTourPage>> pages;
    // The three-argument constructor makes an interactive page. The one that also takes a text and
    // a width makes a static page.
    pages.push_back (std::make_unique<ModuleTourPage> ("Control", "Compressor", controlSpecs()));
    pages.push_back (std::make_unique<ModuleTourPage> ("Character", "EQ", characterSpecs()));
    pages.push_back (std::make_unique<ModuleTourPage> ("Atmosphere", "Space", atmosphereSpecs()));
    pages.push_back (std::make_unique<ModuleTourPage> ("Texture", "FX", textureSpecs()));
    pages.push_back (std::make_unique<ModuleTourPage> ("Motion", "FX", motionSpecs()));
    pages.push_back (std::make_unique<ModuleTourPage> ("Stage", "Perform", stageSpecs(),
        "Stage is where you perform live -- soundboard pads, one-tap effect macros, and Atmosphere, all in one view.",
        staticMockWidth));
    pages.push_back (std::make_unique<ModuleTourPage> ("Instrument", "Second input", instrumentSpecs()));
    pages.push_back (std::make_unique<ModuleTourPage> ("Instrument EQ", "Per-category tuning", instrumentEqSpecs(),
        "A dedicated EQ for the Instrument channel -- pick a category, and each band's real frequency and Q are tuned "
        "specifically for that instrument.",
        staticMockWidth));
    return pages;
}

//==============================================================================
const ThemePalette& ModuleTourPage::textPalette()
{
    const auto& current = getCurrentThemePalette();
    // The tour's background does not follow the theme, so the current palette is used only when
    // its text is light (perceived brightness above 0.5). Otherwise palette 0 is used.
    return current.text.getPerceivedBrightness() > 0.5f ? current : getThemePalette (0);
}

juce::Colour ModuleTourPage::accentColour()
{
    const auto& p = getCurrentThemePalette();
    // Candidates, in order of preference: the theme's accent, the theme's toggle-on colour, and
    // the text palette's accent. Each is checked against backgroundColour with the controlContrast
    // threshold.
    return firstReadableColour (juce::Colour (backgroundColour), { p.accent, p.toggleOn, textPalette().accent }, controlContrast);
}

float ModuleTourPage::staticMockFade()
{
    // A text lies over the faded mock: it fades further where the theme's panels are
    // light, until the text reads over its lightest part (a panel-coloured control on
    // the panel-coloured frame), with room to spare for the text's thin strokes.
    const auto& p = getCurrentThemePalette();
    const auto text = textPalette().text;
    const auto behind = juce::Colour (backgroundColour);
    constexpr double margin = 0.3;
    // The loop steps the fade down by 0.01 from 0.35 until the contrast reaches textContrast +
    // 0.3. It stops once fade is no longer above 0.05, so on light panels it can end near 0.05
    // without meeting that target.
    auto fade = 0.35f;

    while (fade > 0.05f
           && contrastRatio (text, behind.overlaidWith (p.panel.withAlpha (fade)).overlaidWith (p.panel.withAlpha (fade))) < textContrast + margin)
        fade -= 0.01f;

    return fade;
}

void ModuleTourPage::lookAndFeelChanged()
{
    // Colours set at construction are kept by each widget, so every theme change has to set them
    // again here.
    const auto& palette = textPalette();
    titleLabel.setColour (juce::Label::textColourId, palette.text);
    subtitleLabel.setColour (juce::Label::textColourId, palette.textSecondary);
    hintLabel.setColour (juce::Label::textColourId, palette.text);
    infoLabel.setColour (juce::Label::textColourId, palette.textSecondary);
    textLabel.setColour (juce::Label::textColourId, palette.text);

    const auto accent = accentColour();

    for (const auto& entry : controls)
    {
        // A RotaryKnob takes its accent through its own setter, so it is matched before the plain
        // Slider case. Buttons and power buttons are skipped because their colours do not follow
        // the theme.
        if (auto* knobWidget = dynamic_cast<RotaryKnob*> (entry.second.get()))
            knobWidget->setAccentColour (accent);
        else if (auto* slider = dynamic_cast<juce::Slider*> (entry.second.get()))
            slider->setColour (juce::Slider::rotarySliderFillColourId, accent);
        else if (auto* box = dynamic_cast<juce::ComboBox*> (entry.second.get()))
            showThemeText (*box);
        else if (auto* value = dynamic_cast<juce::Label*> (entry.second.get()))
            showThemeValue (*value);
    }

    // Only static pages fade. Panel lightness differs between themes, so the fade is computed
    // again here.
    if (staticVariant)
    {
        mockFade = staticMockFade();
        mockFrame.setAlpha (mockFade);
    }

    repaint();
}

ModuleTourPage::ModuleTourPage (const juce::String& title, const juce::String& subtitle, bool isStaticVariant, int width)
    : staticVariant (isStaticVariant), mockWidth (width)
{
    const auto& palette = textPalette();

    titleLabel.setText (title, juce::dontSendNotification);
    titleLabel.setFont (juce::Font (18.0f, juce::Font::bold));
    titleLabel.setColour (juce::Label::textColourId, palette.text);
    addAndMakeVisible (titleLabel);

    subtitleLabel.setText (subtitle, juce::dontSendNotification);
    subtitleLabel.setFont (juce::Font (12.0f));
    subtitleLabel.setColour (juce::Label::textColourId, palette.textSecondary);
    addAndMakeVisible (subtitleLabel);

    // The hint and info labels exist only on interactive pages. Static pages use textLabel
    // instead.
    if (! staticVariant)
    {
        hintLabel.setText ("Try moving the knobs, sliders, and toggles below", juce::dontSendNotification);
        hintLabel.setFont (juce::Font (15.0f, juce::Font::bold));
        hintLabel.setColour (juce::Label::textColourId, palette.text);
        addAndMakeVisible (hintLabel);

        infoLabel.setFont (juce::Font (14.0f));
        infoLabel.setColour (juce::Label::textColourId, palette.textSecondary);
        // A scale of 1 keeps the descriptions at full width rather than squeezing them
        // horizontally.
        infoLabel.setMinimumHorizontalScale (1.0f);
        infoLabel.setJustificationType (juce::Justification::topLeft);
        addAndMakeVisible (infoLabel);
    }

    addAndMakeVisible (mockFrame);

    // The knobs' arcs stand out from the tour's dark background, not the theme's panel.
    setColour (ZorvikLookAndFeel::knobSurfaceColourId, juce::Colour (backgroundColour));
}

// The 250-pixel width matches the frames laid out in the spec lists, whose widest controls span x
// 0 to 250.
ModuleTourPage::ModuleTourPage (const juce::String& title, const juce::String& subtitle, const std::vector<ControlSpec>& specs)
    : ModuleTourPage (title, subtitle, false, 250)
{
    buildControls (specs, true);
}

ModuleTourPage::ModuleTourPage (const juce::String& title, const juce::String& subtitle, const std::vector<ControlSpec>& specs,
                                const juce::String& text, int width)
    : ModuleTourPage (title, subtitle, true, width)
{
    buildControls (specs, false);

    // This applies mockFade as it stands. lookAndFeelChanged recomputes it for the current theme.
    mockFrame.setAlpha (mockFade);
    // Clicks pass through the mock and the text, so nothing on a static page can be moved.
    mockFrame.setInterceptsMouseClicks (false, false);

    textLabel.setText (text, juce::dontSendNotification);
    textLabel.setJustificationType (juce::Justification::centred);
    textLabel.setFont (juce::Font (16.0f));
    textLabel.setColour (juce::Label::textColourId, textPalette().text);
    textLabel.setInterceptsMouseClicks (false, false);
    addAndMakeVisible (textLabel);
}

ModuleTourPage::~ModuleTourPage()
{
    // The forwarders go first: no widget may keep a listener that is gone.
    for (size_t i = 0; i < controls.size() && (int) i < clickForwarders.size(); ++i)
        controls[i].second->removeMouseListener (clickForwarders[(int) i]);

    clickForwarders.clear();
}

std::unique_ptr<juce::Component> ModuleTourPage::makeWidget (const ControlSpec& spec) const
{
    // A control with no text shows its name. For example, each stage pad button reads "Pad".
    const auto shownText = spec.text.isNotEmpty() ? spec.text : spec.name;

    switch (spec.kind)
    {
        case knob:
        {
            auto widget = std::make_unique<RotaryKnob> (spec.name, spec.largeLabel);
            widget->setCaptionColourSource ([] { return textPalette().textSecondary; });
            widget->setAccentColour (accentColour());
            // Every mock knob and slider runs from 0 to 100 and starts at the middle.
            widget->slider.setRange (0.0, 100.0);
            widget->slider.setValue (50.0, juce::dontSendNotification);
            return widget;
        }

        case verticalSlider:
        case horizontalSlider:
        {
            auto widget = std::make_unique<ControlSlider> (spec.kind == verticalSlider ? juce::Slider::LinearVertical
                                                                                         : juce::Slider::LinearHorizontal,
                                                            juce::Slider::NoTextBox);
            widget->setRange (0.0, 100.0);
            widget->setValue (50.0, juce::dontSendNotification);
            widget->setColour (juce::Slider::rotarySliderFillColourId, accentColour());
            return widget;
        }

        case toggleButton:
        {
            auto widget = std::make_unique<ControlButton> (shownText);
            widget->setClickingTogglesState (true);
            // A fixed on-colour, and no keyboard focus, so a click leaves no focus ring.
            widget->setColour (juce::TextButton::buttonOnColourId, juce::Colour (toggleOnColour));
            widget->setWantsKeyboardFocus (false);
            return widget;
        }

        case powerButton:
            return std::make_unique<PowerButton>();

        case comboBox:
        {
            auto widget = std::make_unique<ControlComboBox>();

            // The single item gets id 1, and selecting id 1 shows it. With no text there is no
            // item, and the box stays blank.
            if (shownText.isNotEmpty())
                widget->addItem (shownText, 1);

            widget->setSelectedId (1, juce::dontSendNotification);
            widget->setWantsKeyboardFocus (false);
            showThemeText (*widget);
            return widget;
        }

        case valueLabel:
        {
            // An empty text shows "100%". For example, Color shows "100%" while Decay shows its
            // own "1.2s".
            auto widget = std::make_unique<juce::Label> (spec.name, spec.text.isNotEmpty() ? spec.text : juce::String ("100%"));
            widget->setJustificationType (juce::Justification::centred);
            showThemeValue (*widget);
            return widget;
        }

        default:
            return {};   // no list of the tour holds another kind
    }
}

void ModuleTourPage::buildControls (const std::vector<ControlSpec>& specs, bool interactive)
{
    // Widgets become children of mockFrame but are owned by controls, which keeps them in spec
    // order.
    for (const auto& spec : specs)
    {
        auto widget = makeWidget (spec);

        if (widget == nullptr)
            continue;

        mockFrame.addAndMakeVisible (*widget);

        if (interactive)
        {
            // The lambda copies the spec, so a click shows something like "Gate Slider - Quiets
            // your mic down...".
            auto* forwarder = clickForwarders.add (new ClickForwarder ([this, spec]
            {
                infoLabel.setText (spec.name + " - " + spec.description, juce::dontSendNotification);
            }));

            // Passing true also delivers clicks on the widget's nested children, such as a knob's
            // inner slider, to the forwarder.
            widget->addMouseListener (forwarder, true);
        }

        // This is added after its forwarder so that the two lists stay index-aligned for the
        // destructor.
        controls.emplace_back (spec, std::move (widget));
    }
}

juce::Component* ModuleTourPage::findControl (const juce::String& name) const
{
    // The first match wins. On the stage page, "Pad" returns pad 1 of the twelve.
    for (const auto& [spec, widget] : controls)
        if (spec.name == name)
            return widget.get();

    return nullptr;
}

void ModuleTourPage::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (backgroundColour));
    const auto& palette = getCurrentThemePalette();

    // The frame is drawn here at the same alpha, because mockFrame's alpha fades only the widgets
    // it holds.
    if (staticVariant)
    {
        const auto frame = mockFrame.getBounds().toFloat();
        g.setColour (palette.panel.withAlpha (mockFade));
        g.fillRoundedRectangle (frame, 8.0f);
        g.setColour (palette.outline.withAlpha (mockFade));
        g.drawRoundedRectangle (frame, 8.0f, 1.0f);
    }
    else
    {
        // The arrow is built in resized, so it is only painted for interactive pages.
        g.setColour (accentColour());
        g.fillPath (arrow);
    }
}

void ModuleTourPage::resized()
{
    auto area = getLocalBounds().reduced (16);
    titleLabel.setBounds (area.removeFromTop (20));
    subtitleLabel.setBounds (area.removeFromTop (14));
    area.removeFromTop (8);

    const auto top = area.getY();
    const auto height = area.getHeight();
    // The frame always starts at x = 16 and takes the full remaining height.
    mockFrame.setBounds (16, top, juce::jmin (area.getWidth(), mockWidth), height);

    const auto right = mockFrame.getRight();
    const auto centre = top + height / 2;

    if (staticVariant)
    {
        textLabel.setBounds (mockFrame.getBounds().reduced (24));
    }
    else
    {
        // The hint and info labels sit to the right of the frame, after a gap of up to 24 pixels.
        area.removeFromLeft (mockFrame.getWidth());
        area.removeFromLeft (juce::jmin (24, area.getWidth()));
        hintLabel.setBounds (area.removeFromTop (juce::jmin (22, height)));
        area.removeFromTop (6);
        infoLabel.setBounds (area.removeFromTop (60));

        arrow.clear();
        // The tip is at right + 2 and the wings at right + 20, 5 pixels above and below centre.
        // The notch at right + 12 gives an arrowhead that points left at the frame from within
        // that gap.
        arrow.startNewSubPath ((float) right + 20.0f, (float) centre - 5.0f);
        arrow.lineTo ((float) right + 2.0f,  (float) centre);
        arrow.lineTo ((float) right + 20.0f, (float) centre + 5.0f);
        arrow.lineTo ((float) right + 17.0f, (float) centre + 3.0f);
        arrow.lineTo ((float) right + 12.0f, (float) centre);
        arrow.lineTo ((float) right + 17.0f, (float) centre - 3.0f);
        arrow.closeSubPath();
    }

    // Spec coordinates are relative to mockFrame and are not scaled, so a narrower frame clips
    // controls rather than shrinking them.
    for (const auto& [spec, widget] : controls)
        widget->setBounds (spec.x, spec.y, spec.width, spec.height);
}
