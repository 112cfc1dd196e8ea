/*
 * Builds the Instrument page: the EQ button with a hover hint, and a horizontal reverb-mix slider
 * bound to its parameter through a slider attachment, with a right-click reset to
 * defaultReverbMix, a hover hint and a caption. The attachment, resets and hints are owned here
 * and refer to the public controls, so the destructor releases them explicitly, before those
 * controls go.
 */
#include "InstrumentContent.h"
#include "engine/ParamIDs.h"
#include "widgets/HoverInfoAttachment.h"
#include "widgets/PercentagePopup.h"
#include "widgets/RightClickReset.h"

InstrumentContent::InstrumentContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                      MidiLearnEngine& midiLearnEngine)
{
    addAndMakeVisible (eqButton);
    hoverAttachments.add (new HoverInfoAttachment (eqButton, hoverTarget,
                                                   "Open the Instrument EQ -- per-category bands and presets"));

    reverbSlider.setRange (0.0, 100.0);
    enablePercentagePopup (reverbSlider);
    addAndMakeVisible (reverbSlider);
    reverbAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        parameters, ParamIDs::instrument_reverb_mix, reverbSlider);

    juce::Component::SafePointer<juce::Slider> safeSlider (&reverbSlider);
    // The reset holds a SafePointer, so a reset that fires after the slider is gone does nothing;
    // the value change is sent asynchronously so the attachment passes it on to the parameter.
    rightClickResets.add (new RightClickReset (reverbSlider, [safeSlider]
    {
        if (auto* s = safeSlider.getComponent())
            s->setValue (defaultReverbMix, juce::sendNotificationAsync);
    }, &midiLearnEngine, ParamIDs::instrument_reverb_mix));
    hoverAttachments.add (new HoverInfoAttachment (reverbSlider, hoverTarget, "Instrument reverb -- wet/dry mix"));

    reverbCaption.setText ("Reverb", juce::dontSendNotification);
    reverbCaption.setFont (juce::Font (10.0f, juce::Font::plain));
    addAndMakeVisible (reverbCaption);
}

InstrumentContent::~InstrumentContent()
{
    // Resets first, then hover hints, then the attachment, so none of them outlives the slider or
    // button it is attached to.
    rightClickResets.clear();
    hoverAttachments.clear();
    reverbAttachment.reset();
}

void InstrumentContent::resized()
{
    const auto width = getWidth();
    const auto height = getHeight();

    // The button is inset 20 px on each side and at most 32 px tall; a width below 40 gives it
    // zero width rather than a negative one.
    eqButton.setBounds (20, 0, juce::jmax (0, width - 40), juce::jmin (height, 32));

    // With a width of 200 the caption takes 55 px and the slider starts at 61 with 139 px; with a
    // height of 60 the caption is jlimit (0, 20, 14) = 14 px tall.
    const auto captionWidth = juce::jmax (0, juce::jmin (width, 55));
    reverbCaption.setBounds (0, 46, captionWidth, juce::jlimit (0, 20, height - 46));
    reverbSlider.setBounds (captionWidth + 6, 48, juce::jmax (0, width - captionWidth - 6), 16);
}
