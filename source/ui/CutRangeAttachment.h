#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

/** Ties the two thumbs of a two-value slider to a pair of parameters, a low cut and
    a high cut. Each thumb follows its own parameter wherever that is changed
    (automation, presets, bindings) without writing anything back; moving a thumb
    writes only that thumb's parameter, inside one host gesture per drag.

    While the parameters cross (a low cut above the high cut) the lower thumb is
    shown at the high cut, since the slider cannot show them crossed; that display
    never writes either parameter. */
class CutRangeAttachment : private juce::Slider::Listener
{
public:
    CutRangeAttachment (juce::RangedAudioParameter& lowerParameter,
                        juce::RangedAudioParameter& upperParameter,
                        juce::Slider& twoValueSlider);
    ~CutRangeAttachment() override;

private:
    void showParameters();
    void write (juce::ParameterAttachment& attachment, double value);
    /** Writes the parameter of each thumb that has moved since it was last shown or written. */
    void writeMovedThumbs();

    void sliderValueChanged (juce::Slider*) override;
    void sliderDragStarted (juce::Slider*) override;
    void sliderDragEnded (juce::Slider*) override;

    juce::Slider& slider;
    juce::RangedAudioParameter& lower;
    juce::RangedAudioParameter& upper;
    juce::ParameterAttachment lowerAttachment;
    juce::ParameterAttachment upperAttachment;

    double shownLower = 0.0;
    double shownUpper = 1.0;
    juce::ParameterAttachment* draggedAttachment = nullptr;
    bool writing = false;

    JUCE_DECLARE_NON_COPYABLE (CutRangeAttachment)
};
