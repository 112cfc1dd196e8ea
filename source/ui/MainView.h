#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "BottomBar.h"
#include "ModuleFrame.h"
#include "TopBar.h"
#include "AtmosphereContent.h"
#include "CharacterContent.h"
#include "ControlContent.h"
#include "MotionContent.h"
#include "TextureContent.h"
#include "InstrumentEqView.h"
#include "MasterPresetControls.h"
#include "welcome/WelcomeScreen.h"
#include "StageView.h"
#include "presets/ModulePresetTables.h"

#include <array>
#include <functional>

class ZorvikAudioProcessor;
class SoundboardEngine;

/** Everything the editor shows: the top and bottom bars, the five module frames with
    their pages, the stage view and the instrument-EQ view. It lays them out, attaches
    each frame's gain knob and bypass button to its module, switches between the
    modules, the stage view and the instrument-EQ view, gives the modules their own
    accents in the theme that has them, and keeps each module-preset selector in step
    with its parameter. It paints nothing itself. Opening it changes no parameter.
    Message thread only. */
class MainView : public juce::Component,
                 private juce::Timer
{
public:
    using LevelSource = BottomBar::LevelSource;

private:
    // Built first: the frames list the tables' entry names.
    juce::AudioProcessorValueTreeState& apvts;
    ZorvikAudioProcessor& processor;
    std::array<std::vector<ModulePreset>, 5> presetTables;

public:

    MainView (juce::AudioProcessorValueTreeState& tree, LevelSource inputLevelDb, LevelSource outputLevelDb,
              SoundboardEngine& soundboard, ZorvikAudioProcessor& processor);
    ~MainView() override;

    /** The voice modules, in the order they appear everywhere. */
    enum Module { control, character, atmosphere, texture, motion, numModules };

    ModuleFrame& getFrame (int module) noexcept;
    const std::vector<ModulePreset>& getPresetTable (int module) const noexcept;

    /** The module's selector changed: applies the selected entry of its table (an
        Atmosphere entry sets the reverb decay too). No selection applies nothing. */
    void onModulePresetChosen (int module);
    /** Right-click reset of a bypass button: the module on. */
    void resetModuleActive (int module);

    /** The Stage button was clicked (it has toggled itself already). */
    void onStageButtonClicked();
    /** The Instrument page's "EQ" button: the instrument-EQ view in place of the stage view. */
    void openInstrumentEq();
    void setStageMode (bool on);
    void showInstrumentEq (bool show);

    bool isInStageMode() const noexcept   { return atmosphereFrame.getParentComponent() == &stageView; }

    /** Shows on each module-preset selector the entry its parameter now holds, without
        announcing it, wherever the parameter was changed from (automation, a binding,
        a preset, a restored state). Runs from the view's timer. */
    void showParameterChoicesInSelectors();

    void resized() override;

    TopBar topBar;
    BottomBar bottomBar;

    ControlContent controlContent;
    ModuleFrame controlFrame;
    CharacterContent characterContent;
    ModuleFrame characterFrame;
    AtmosphereContent atmosphereContent;
    ModuleFrame atmosphereFrame;
    TextureContent textureContent;
    ModuleFrame textureFrame;
    MotionContent motionContent;
    ModuleFrame motionFrame;

    StageView stageView;
    InstrumentEqView instrumentEqView;

    // After the top bar, whose preset buttons it drives, so it goes first.
    MasterPresetControls masterPresets { topBar, apvts };

    /** The first-run overlay, over everything else; hidden once the tour ends. */
    WelcomeScreen welcomeScreen { processor };

private:
    void lookAndFeelChanged() override;
    void timerCallback() override;
    void reapplyCurrentPreset();
    juce::RangedAudioParameter* getChoiceParameter (int module) const;

    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::SliderAttachment>, numModules> gainAttachments;
    std::array<std::unique_ptr<juce::AudioProcessorValueTreeState::ButtonAttachment>, numModules> bypassAttachments;

    // The choice each selector last took from its parameter; a selector is moved only
    // when its parameter changes, so a choice the user just made is never undone
    // before its change message has applied it.
    std::array<int, numModules> lastShownChoice { -1, -1, -1, -1, -1 };

    // Right-click handlers are declared last so they go before every control they
    // listen to (the bypass buttons in the frames, the preset-name button in the bar).
    juce::OwnedArray<RightClickReset> rightClickResets;
    std::unique_ptr<RightClickReset> presetNameReset;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (MainView)
};
