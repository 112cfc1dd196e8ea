/*
 * Builds the Character page: four vertical band sliders made from the bandRows table, a two-value
 * low/high cut slider, and the Air+ Modern/Vintage switch with its M and V captions. Each band
 * slider is bound through a PageSliderBinding, the cut slider through a CutRangeAttachment that
 * writes the two cut parameters, and the switch through a button attachment. resized gives the
 * band sliders all the height except a fixed 102 px strip at the bottom, which holds the switch
 * and the cut slider; paint draws only a short divider between M and V.
 */
#include "CharacterContent.h"

#include "PageStyle.h"
#include "Themes.h"
#include "ZorvikLookAndFeel.h"
#include "engine/ParamIDs.h"
#include "widgets/PercentagePopup.h"

namespace
{
    // One band's caption, parameter ID, slider range and hover text.
    struct BandRow
    {
        const char* caption;
        const char* paramID;
        double minimum, maximum;
        const char* helpText;
    };

    // Rows are indexed by the Band enum, so their order must stay low, mid, high, air; Air+ alone
    // runs 0..100 where the other three run -12..12.
    const BandRow bandRows[] =
    {
        { "Low",  ParamIDs::character_low_gain,  -12.0, 12.0,  "Low band -- boosts or cuts low frequencies" },
        { "Mid",  ParamIDs::character_mid_gain,  -12.0, 12.0,  "Mid band -- boosts or cuts midrange frequencies" },
        { "High", ParamIDs::character_high_gain, -12.0, 12.0,  "High band -- boosts or cuts high frequencies" },
        { "Air+", ParamIDs::character_air_gain,    0.0, 100.0, "Air+ -- blends in a compressed, isolated high-frequency layer for crisp sparkle; drag to bottom to turn off" },
    };
}

CharacterContent::CharacterContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& state)
{
    for (int band = 0; band < numBands; ++band)
    {
        const auto& row = bandRows[band];
        auto& slider = bandSliders[(size_t) band];

        slider.setSliderStyle (juce::Slider::LinearVertical);
        slider.setTextBoxStyle (juce::Slider::NoTextBox, false, 0, 0);
        slider.setRange (row.minimum, row.maximum);
        addAndMakeVisible (slider);

        auto& caption = bandCaptions[(size_t) band];
        caption.setText (row.caption, juce::dontSendNotification);
        PageStyle::styleCaption (caption, juce::Justification::centred);
        addAndMakeVisible (caption);

        // Every band resets to 0: 0 dB for the three bands, Air+ off.
        bandBindings[(size_t) band] = std::make_unique<PageSliderBinding> (state, row.paramID, slider, slider, hoverTarget, row.helpText, 0.0);
        enablePercentagePopup (slider);
    }

    // The cut slider spans 0..1, and its right-click reset puts the thumbs back at both ends of
    // that span.
    cutSlider.setRange (0.0, 1.0);
    addAndMakeVisible (cutSlider);
    enablePercentagePopup (cutSlider);
    // Both cut parameters must exist in the state, because getParameter's results are dereferenced
    // without a check.
    cutAttachment = std::make_unique<CutRangeAttachment> (*state.getParameter (ParamIDs::character_low_cut),
                                                          *state.getParameter (ParamIDs::character_high_cut),
                                                          cutSlider);
    hoverAttachments.add (new HoverInfoAttachment (cutSlider, hoverTarget, "Low/High cut -- filters everything outside this range"));
    cutReset = std::make_unique<RangeSliderRightClickReset> (cutSlider, 0.0, 1.0);

    PageStyle::styleCaption (lowCutCaption, juce::Justification::centredLeft);
    PageStyle::styleCaption (highCutCaption, juce::Justification::centredRight);
    addAndMakeVisible (lowCutCaption);
    addAndMakeVisible (highCutCaption);

    addAndMakeVisible (airSwitch);

    // Bold 13 pt, with no border, and a minimum horizontal scale of 1 so the single letters are
    // never squeezed.
    for (auto* caption : { &modernCaption, &vintageCaption })
    {
        PageStyle::styleCaption (*caption, juce::Justification::centred, 13.0f);
        caption->setFont (juce::Font (13.0f, juce::Font::bold));
        caption->setBorderSize ({});
        caption->setMinimumHorizontalScale (1.0f);
        addAndMakeVisible (*caption);
    }

    // The switch's toggle state follows character_air_vintage both ways.
    airSwitchAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (state, ParamIDs::character_air_vintage, airSwitch);
    hoverAttachments.add (new HoverInfoAttachment (airSwitch, hoverTarget,
        "Air+ character -- Modern: airier, isolates 12kHz+ with lighter compression. Vintage: crisper, isolates 8kHz+ with heavier compression"));
}

CharacterContent::~CharacterContent()
{
}

void CharacterContent::lookAndFeelChanged()
{
    // Only the four band sliders take the module accent; the switch is just repainted to show the
    // new look.
    PageStyle::applyModuleAccent (PageStyle::character, { &bandSliders[0], &bandSliders[1], &bandSliders[2], &bandSliders[3] });
    airSwitch.repaint();
}

void CharacterContent::paint (juce::Graphics& g)
{
    g.setColour (findColour (ZorvikLookAndFeel::themeDimTextColourId));
    g.drawLine (divider, 1.0f);
}

void CharacterContent::resized()
{
    const auto w = getWidth();
    const auto h = getHeight();
    // a is where the 102 px bottom strip starts. With h = 300, a = 198: captions at 184..198 under
    // sliders 0..184, M/V at 200, switch 223..249, cut captions at 262 and the cut slider
    // 276..300, ending exactly at h.
    const auto a = juce::jmax (0, h - 102);
    // The last column takes the remainder: with w = 403, columns are 100 px and the Air+ column is
    // 103.
    const auto columnWidth = w / 4;

    for (int band = 0; band < numBands; ++band)
    {
        const auto x = band * columnWidth;
        const auto width = band == numBands - 1 ? w - x : columnWidth;
        bandCaptions[(size_t) band].setBounds (x, juce::jmax (0, a - 14), width, 14);
        // Each slider is inset 8 px from both column edges.
        bandSliders[(size_t) band].setBounds (x + 8, 0, juce::jmax (0, width - 16), juce::jmax (0, a - 14));
    }

    // The switch sits under the Air+ column, 4 px in from each side: for w = 403 it starts at 304
    // and is 95 wide, split 47 for M and 48 for V.
    const auto switchX = 3 * columnWidth + 4;
    const auto switchWidth = juce::jmax (0, w - 3 * columnWidth - 8);
    modernCaption.setBounds (switchX, a + 2, switchWidth / 2, 16);
    vintageCaption.setBounds (switchX + switchWidth / 2, a + 2, switchWidth - switchWidth / 2, 16);
    airSwitch.setBounds (switchX, a + 25, switchWidth, 26);

    // The two captions meet at a seam, so the line runs from 4 px right of the seam back to 4 px
    // left of it: an 8 px dash centred between M and V, at y = a + 10.
    divider = { (float) (modernCaption.getRight() + 4), (float) (a + 10),
                (float) (vintageCaption.getX() - 4), (float) (a + 10) };

    // Low and High cut captions split the width, the right half taking any odd pixel.
    lowCutCaption.setBounds (0, a + 64, w / 2, 14);
    highCutCaption.setBounds (w / 2, a + 64, w - w / 2, 14);
    cutSlider.setBounds (0, a + 78, w, 24);
}
