/*
 * Two ParameterAttachments call showParameters whenever either cut changes, which redraws both
 * thumbs from the parameters; the slider's listener calls writeMovedThumbs, which writes only a
 * thumb that differs from shownLower or shownUpper. The writing flag keeps the callbacks of its
 * own writes from redrawing mid-write, and draggedAttachment makes one thumb's drag a single host
 * gesture.
 */
#include "CutRangeAttachment.h"

CutRangeAttachment::CutRangeAttachment (juce::RangedAudioParameter& lowerParameter,
                                        juce::RangedAudioParameter& upperParameter,
                                        juce::Slider& twoValueSlider)
    : slider (twoValueSlider),
      lower (lowerParameter),
      upper (upperParameter),
      lowerAttachment (lowerParameter, [this] (float) { showParameters(); }),
      upperAttachment (upperParameter, [this] (float) { showParameters(); })
{
    showParameters();
    slider.addListener (this);
}

CutRangeAttachment::~CutRangeAttachment()
{
    slider.removeListener (this);

    // A drag still open at destruction ends its gesture here.
    if (draggedAttachment != nullptr)
        draggedAttachment->endGesture();
}

void CutRangeAttachment::showParameters()
{
    // Parameter callbacks raised by our own write are ignored; writeMovedThumbs redraws
    // afterwards.
    if (writing)
        return;

    const auto upperValue = (double) upper.convertFrom0to1 (upper.getValue());
    // The lower thumb is clamped to the upper: with lower 0.8 and upper 0.3, both thumbs show 0.3.
    const auto lowerValue = juce::jmin ((double) lower.convertFrom0to1 (lower.getValue()), upperValue);

    slider.setMinAndMaxValues (lowerValue, upperValue, juce::dontSendNotification);
    // Read back from the slider, which may snap or limit what was set, so later comparisons use
    // what is really on screen.
    shownLower = slider.getMinValue();
    shownUpper = slider.getMaxValue();
}

void CutRangeAttachment::write (juce::ParameterAttachment& attachment, double value)
{
    const juce::ScopedValueSetter<bool> guard (writing, true);

    if (draggedAttachment == &attachment)
        attachment.setValueAsPartOfGesture ((float) value);
    else
        attachment.setValueAsCompleteGesture ((float) value);
}

void CutRangeAttachment::sliderValueChanged (juce::Slider*)
{
    writeMovedThumbs();
}

void CutRangeAttachment::writeMovedThumbs()
{
    const auto lowerValue = slider.getMinValue();
    const auto upperValue = slider.getMaxValue();

    // Only a thumb that actually moved is written, so a lower thumb shown clamped at the high cut
    // never overwrites the real low cut.
    if (lowerValue != shownLower)
    {
        shownLower = lowerValue;
        write (lowerAttachment, lowerValue);
    }

    if (upperValue != shownUpper)
    {
        shownUpper = upperValue;
        write (upperAttachment, upperValue);
    }

    // The thumb just written may have uncovered the other cut's real position.
    showParameters();
}

void CutRangeAttachment::sliderDragStarted (juce::Slider*)
{
    const auto thumb = slider.getThumbBeingDragged();
    // Thumb 1 is the lower, 2 the upper; any other drag runs without a gesture.
    draggedAttachment = thumb == 1 ? &lowerAttachment : (thumb == 2 ? &upperAttachment : nullptr);

    if (draggedAttachment != nullptr)
        draggedAttachment->beginGesture();
}

void CutRangeAttachment::sliderDragEnded (juce::Slider*)
{
    // A two-value slider announces its drags asynchronously, so the last move may not
    // have been announced yet: it still belongs to this gesture.
    writeMovedThumbs();

    if (draggedAttachment != nullptr)
        draggedAttachment->endGesture();

    draggedAttachment = nullptr;
}
