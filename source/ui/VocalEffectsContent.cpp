/*
 * Builds one row for each entry of the static row table. Each row has a toggle button bound to the
 * row's on parameter and a 0-100 slider bound to its amount parameter. Both get hover help and a
 * right-click handler that resets them and offers learn. Owned arrays hold the widgets, their
 * attachments and the handlers. The destructor empties the helpers before the widgets, and resized
 * stacks the rows evenly down the component.
 */
#include "VocalEffectsContent.h"
#include "PageStyle.h"
#include "Themes.h"
#include "engine/ParamIDs.h"
#include "widgets/HoverInfoAttachment.h"
#include "widgets/PercentagePopup.h"
#include "widgets/RightClickReset.h"

namespace
{
    // The one on colour shared by every effect button. It is applied again on each look-and-feel
    // change.
    constexpr juce::uint32 effectOnColour = 0xFF1D9E75;
    // The value the right-click reset gives every amount slider, which is the top of the slider's
    // 0-100 range.
    constexpr double defaultAmount = 100.0;
}

// The order of this table sets the row order on screen and the order of the handlers returned by
// getRightClickResets.
const VocalEffectsContent::Row VocalEffectsContent::rows[numRows]
{
    { "Megaphone",      ParamIDs::stage_megaphone_on,      ParamIDs::stage_megaphone_amount,
      "Megaphone -- boxy, shouty bullhorn character" },
    { "Telephone",      ParamIDs::stage_telephone_on,      ParamIDs::stage_telephone_amount,
      "Telephone -- classic phone/PA-announcement character" },
    { "Super Reverb",   ParamIDs::stage_super_reverb_on,   ParamIDs::stage_super_reverb_amount,
      "Super Reverb -- maxed-out dramatic tail for big moments" },
    { "Pitch Stereo",   ParamIDs::stage_pitch_stereo_on,   ParamIDs::stage_pitch_stereo_amount,
      "Pitch Stereo -- subtle stereo widening" },
    { "Chipmunk",       ParamIDs::stage_chipmunk_on,       ParamIDs::stage_chipmunk_amount,
      "Chipmunk -- pitches your voice up" },
    { "Spooky",         ParamIDs::stage_spooky_on,         ParamIDs::stage_spooky_amount,
      "Spooky -- pitches down with a heavy reverb tail" },
    { "Male to Female", ParamIDs::stage_male_to_female_on, ParamIDs::stage_male_to_female_amount,
      "Male to Female -- pitches voice up (character effect, not full voice conversion)" },
    { "Female to Male", ParamIDs::stage_female_to_male_on, ParamIDs::stage_female_to_male_amount,
      "Female to Male -- pitches voice down (character effect, not full voice conversion)" },
};

VocalEffectsContent::VocalEffectsContent (HoverInfoTarget& hoverTarget, juce::AudioProcessorValueTreeState& parameters,
                                          MidiLearnEngine& midiLearnEngine, HotkeyLearnEngine& hotkeyLearnEngine)
{
    for (const auto& row : rows)
    {
        auto* button = buttons.add (new ControlButton (row.name));
        button->setClickingTogglesState (true);
        addAndMakeVisible (button);
        // The attachment keeps the toggle state and the on parameter in step, so a click that
        // toggles the button is written to the parameter.
        buttonAttachments.add (new juce::AudioProcessorValueTreeState::ButtonAttachment (parameters, row.onParameter, *button));
        hoverAttachments.add (new HoverInfoAttachment (*button, hoverTarget, row.help));

        // Safe pointers let the reset lambdas do nothing if the widget is already gone when they
        // run.
        juce::Component::SafePointer<juce::TextButton> safeButton (button);
        // Button handlers get both the MIDI and the hot-key learn engine; slider handlers below
        // get only the MIDI one.
        rightClickResets.add (new RightClickReset (*button, [safeButton]
        {
            if (auto* b = safeButton.getComponent())
                b->setToggleState (false, juce::sendNotificationAsync);
        }, &midiLearnEngine, &hotkeyLearnEngine, row.onParameter));

        auto* slider = sliders.add (new ControlSlider (juce::Slider::LinearHorizontal, juce::Slider::NoTextBox));
        slider->setRange (0.0, 100.0);
        enablePercentagePopup (*slider);
        addAndMakeVisible (slider);
        sliderAttachments.add (new juce::AudioProcessorValueTreeState::SliderAttachment (parameters, row.amountParameter, *slider));
        // The slider's help text is built from the row name.
        hoverAttachments.add (new HoverInfoAttachment (*slider, hoverTarget,
                                                       juce::String (row.name) + " amount -- wet/dry blend once toggled on"));

        juce::Component::SafePointer<juce::Slider> safeSlider (slider);
        rightClickResets.add (new RightClickReset (*slider, [safeSlider]
        {
            if (auto* s = safeSlider.getComponent())
                s->setValue (defaultAmount, juce::sendNotificationAsync);
        }, &midiLearnEngine, row.amountParameter));
    }
}

VocalEffectsContent::~VocalEffectsContent()
{
    // The attachments, handlers and hover helpers are cleared while the widgets they listen to
    // still exist; the widgets go last.
    sliderAttachments.clear();
    buttonAttachments.clear();
    rightClickResets.clear();
    hoverAttachments.clear();
    sliders.clear();
    buttons.clear();
}

void VocalEffectsContent::resized()
{
    // Integer division: a height of 410 px gives rows of 51 px, leaving 2 px unused at the bottom.
    const auto rowHeight = getHeight() / numRows;
    // Leaves a 4 px margin on each side, clamped at zero for very narrow layouts.
    const auto width = juce::jmax (0, getWidth() - 8);

    for (int i = 0; i < numRows; ++i)
    {
        const auto top = rowHeight * i;
        // The button runs from 3 px below the row's top to 17 px above its bottom, so a 51 px row
        // gives a button 31 px tall.
        buttons[i]->setBounds (4, top + 3, width, juce::jmax (0, rowHeight - 20));
        // The 12 px slider ends 3 px above the next row: in a 51 px row it spans 36 to 48, below
        // the button, which ends at 34.
        sliders[i]->setBounds (4, top + rowHeight - 15, width, 12);
    }
}

void VocalEffectsContent::lookAndFeelChanged()
{
    // Runs on every look-and-feel change, so the fixed on colour is set again after a theme
    // switch.
    for (auto* button : buttons)
        PageStyle::setOnColour (*button, juce::Colour (effectOnColour));
}
