#pragma once

#include <juce_gui_basics/juce_gui_basics.h>

/** A horizontal level bar fed by its owner's timer with a level in 0..1. Its colours
    are fixed and do not follow the theme. */
class LevelMeter : public juce::Component
{
public:
    LevelMeter();
    ~LevelMeter() override;

    /** Stores the level clamped to 0..1 and repaints. */
    void setLevel (float newLevel);
    float getLevel() const noexcept     { return level; }

    void paint (juce::Graphics&) override;

private:
    float level = 0.0f;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (LevelMeter)
};
