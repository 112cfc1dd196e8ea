#pragma once

#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"
#include "ui/widgets/HoverInfoTarget.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace testsupport
{
    /** A hover target that keeps the last text shown. */
    struct RecordingHoverTarget : HoverInfoTarget
    {
        void showHoverInfo (const juce::String& text) override  { shown = text; }
        void hideHoverInfo() override                            { shown.clear(); }
        juce::String shown;
    };

    /** A fresh settings folder, then the parameter tree and the three engines a stage
        view works with, wired as the processor wires them. */
    struct StageEngines
    {
        StageEngines()
        {
            midi.soundboard = &soundboard;
            hotkeys.soundboard = &soundboard;
            soundboard.prepareToPlay (sampleRate, blockSize);
        }

        /** Renders blocks until the pad has stopped (or a minute of audio has gone). */
        void playUntilStopped (int pad)
        {
            juce::AudioBuffer<float> block (2, blockSize);

            for (int i = 0; i < (int) (60.0 * sampleRate) / blockSize && soundboard.isPadPlaying (pad); ++i)
            {
                block.clear();
                soundboard.mixInto (block);
            }
        }

        static constexpr double sampleRate = 48000.0;
        static constexpr int blockSize = 256;

        struct ClearFirst { ClearFirst() { clearSettingsFolder(); } } clearFirst;
        ParameterHost host;
        SoundboardEngine soundboard;
        MidiLearnEngine midi;
        HotkeyLearnEngine hotkeys;
        RecordingHoverTarget hover;
    };

    /** A mouse press or release on a component, as JUCE would deliver it. */
    inline juce::MouseEvent mouseEventOn (juce::Component& component, juce::ModifierKeys mods)
    {
        const juce::Point<float> centre = component.getLocalBounds().getCentre().toFloat();
        const auto now = juce::Time::getCurrentTime();
        return juce::MouseEvent (juce::Desktop::getInstance().getMainMouseSource(), centre, mods,
                                 juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                 &component, &component, now, centre, now, 1, false);
    }

    inline const juce::ModifierKeys leftButton { juce::ModifierKeys::leftButtonModifier };
    inline const juce::ModifierKeys rightButton { juce::ModifierKeys::rightButtonModifier };
} // namespace testsupport
