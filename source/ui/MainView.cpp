/*
 * Builds and lays out the whole editor: the top and bottom bars, five module frames, the stage
 * view, the instrument-EQ view and a first-run welcome overlay. The moduleInfos table and the five
 * preset tables are both indexed by the Module enum, so a module number picks the frame, its
 * parameter ids and its preset entries together. Each frame's gain knob and bypass button are
 * bound to their parameters through attachments. A 50 ms timer copies each module's choice
 * parameter into its preset selector without notification, while a selector change made by the
 * user applies the chosen table entry. Stage mode moves the Atmosphere frame into the stage view
 * and hides the other four frames.
 */
#include "MainView.h"

#include "Themes.h"
#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "presets/PresetParameters.h"
#include "widgets/PopupLaunch.h"

namespace
{
    /** What each module's frame shows and which parameters it drives. */
    struct ModuleInfo
    {
        const char* title;
        const char* subtitle;
        const char* gainId;
        const char* activeId;
        const char* choiceId;   // the curve or type that the module's preset table picks
    };

    // Rows must stay in Module enum order (control, character, atmosphere, texture, motion), since
    // every lookup indexes this array by module number.
    const ModuleInfo moduleInfos[] = {
        { "Control",    "Compressor", ParamIDs::control_gain_db,    ParamIDs::control_active,    ParamIDs::control_compressor_curve },
        { "Character",  "EQ",         ParamIDs::character_gain_db,  ParamIDs::character_active,  ParamIDs::character_eq_curve },
        { "Atmosphere", "Space",      ParamIDs::atmosphere_gain_db, ParamIDs::atmosphere_active, ParamIDs::atmosphere_reverb_curve },
        { "Texture",    "FX",         ParamIDs::power_gain_db,      ParamIDs::power_active,      ParamIDs::power_preset_type },
        { "Motion",     "FX",         ParamIDs::motion_gain_db,     ParamIDs::motion_active,     ParamIDs::motion_preset_type },
    };

    // Keeps table order, so a selector's item index equals the entry's position in its table; both
    // onModulePresetChosen and showParameterChoicesInSelectors rely on that.
    juce::StringArray entryNames (const std::vector<ModulePreset>& table)
    {
        juce::StringArray names;

        for (const auto& entry : table)
            names.add (entry.name);

        return names;
    }
}

MainView::MainView (juce::AudioProcessorValueTreeState& tree, LevelSource inputLevelDb, LevelSource outputLevelDb,
                    SoundboardEngine& soundboard, ZorvikAudioProcessor& owner)
    : apvts (tree),
      processor (owner),
      presetTables { makeControlModulePresets(), makeCharacterModulePresets(), makeAtmosphereModulePresets(),
                     makeTextureModulePresets(), makeMotionModulePresets() },
      topBar (tree, owner),
      bottomBar (topBar, tree, std::move (inputLevelDb), std::move (outputLevelDb),
                 owner.midiLearnEngine, owner.hotkeyLearnEngine),
      controlContent (topBar, tree),
      controlFrame (moduleInfos[control].title, moduleInfos[control].subtitle, entryNames (presetTables[control]), controlContent, topBar, true, true, true),
      characterContent (topBar, tree),
      characterFrame (moduleInfos[character].title, moduleInfos[character].subtitle, entryNames (presetTables[character]), characterContent, topBar, true, true, true),
      atmosphereContent (topBar, tree),
      atmosphereFrame (moduleInfos[atmosphere].title, moduleInfos[atmosphere].subtitle, entryNames (presetTables[atmosphere]), atmosphereContent, topBar, true, true, true),
      textureContent (topBar, tree),
      textureFrame (moduleInfos[texture].title, moduleInfos[texture].subtitle, entryNames (presetTables[texture]), textureContent, topBar, true, true, true),
      motionContent (topBar, tree),
      motionFrame (moduleInfos[motion].title, moduleInfos[motion].subtitle, entryNames (presetTables[motion]), motionContent, topBar, true, true, true),
      stageView (tree, topBar, soundboard, owner.midiLearnEngine, owner.hotkeyLearnEngine, &owner.padFileLoader),
      instrumentEqView (tree)
{
    addAndMakeVisible (topBar);
    addAndMakeVisible (bottomBar);

    for (int m = 0; m < numModules; ++m)
        addAndMakeVisible (getFrame (m));

    // Added hidden, so the editor opens on the module frames.
    addChildComponent (stageView);
    addChildComponent (instrumentEqView);

    for (int m = 0; m < numModules; ++m)
    {
        auto& frame = getFrame (m);
        const auto& info = moduleInfos[m];

        // The knob is set to -24 to +24 before its attachment is made.
        frame.gainKnob.slider.setRange (-24.0, 24.0);
        gainAttachments[(size_t) m] = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (apvts, info.gainId, frame.gainKnob.slider);
        bypassAttachments[(size_t) m] = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (apvts, info.activeId, frame.bypassButton);
        // Each bypass button gets a right-click handler that turns its module back on, and the
        // handler also receives the learn engines and the active parameter's id.
        rightClickResets.add (new RightClickReset (frame.bypassButton, [this, m] { resetModuleActive (m); },
                                                   &processor.midiLearnEngine, &processor.hotkeyLearnEngine,
                                                   juce::String (info.activeId)));
    }

    // The button toggles itself before onClick runs, so onStageButtonClicked reads the new state.
    topBar.stageButton.setClickingTogglesState (true);
    topBar.stageButton.onClick = [this] { onStageButtonClicked(); };
    stageView.instrumentContent.eqButton.onClick = [this] { openInstrumentEq(); };

    // Opening the editor must not change the sound: each selector shows the entry its
    // parameter holds (restored by the host or the standalone), without applying it.
    showParameterChoicesInSelectors();

    // Hooked up only after the first sync, so the constructor's selector updates can never reach
    // onModulePresetChosen.
    for (int m = 0; m < numModules; ++m)
        getFrame (m).presetSelector.onChange = [this, m] { onModulePresetChosen (m); };

    presetNameReset = std::make_unique<RightClickReset> (topBar.presetNameButton, [this] { reapplyCurrentPreset(); });

    // Hidden from its own button's click, never deleted there: the click is still running.
    addChildComponent (welcomeScreen);
    welcomeScreen.onFinished = [this]
    {
        ZorvikAudioProcessor::markWelcomeScreenSeen();
        welcomeScreen.setVisible (false);
    };
    welcomeScreen.setVisible (ZorvikAudioProcessor::shouldShowWelcomeScreen());

    // 50 ms, so selectors follow their parameters about 20 times a second.
    startTimer (50);
}

MainView::~MainView()
{
    // Stopped before the members go, so no poll runs against frames that are being destroyed.
    stopTimer();
}

ModuleFrame& MainView::getFrame (int module) noexcept
{
    ModuleFrame* frames[] = { &controlFrame, &characterFrame, &atmosphereFrame, &textureFrame, &motionFrame };
    // Out-of-range numbers are clamped, e.g. 7 gives the Motion frame and -1 the Control frame.
    return *frames[juce::jlimit (0, numModules - 1, module)];
}

const std::vector<ModulePreset>& MainView::getPresetTable (int module) const noexcept
{
    return presetTables[(size_t) juce::jlimit (0, numModules - 1, module)];
}

juce::RangedAudioParameter* MainView::getChoiceParameter (int module) const
{
    // Null when the tree has no parameter with that id; showParameterChoicesInSelectors skips such
    // modules.
    return apvts.getParameter (moduleInfos[module].choiceId);
}

void MainView::onModulePresetChosen (int module)
{
    const auto& table = getPresetTable (module);
    const auto position = getFrame (module).presetSelector.getSelectedItemIndex();

    // The index is -1 when nothing is selected, which applies nothing.
    if (position < 0 || position >= (int) table.size())
        return;

    applyModulePreset (apvts, table[(size_t) position]);
}

void MainView::resetModuleActive (int module)
{
    // Sent asynchronously so the bypass button's attachment passes the new state to the active
    // parameter.
    getFrame (module).bypassButton.setToggleState (true, juce::sendNotificationAsync);
}

void MainView::showParameterChoicesInSelectors()
{
    for (int m = 0; m < numModules; ++m)
    {
        auto* parameter = getChoiceParameter (m);

        if (parameter == nullptr)
            continue;

        // The plain value is rounded to an entry index, e.g. 2.0 gives the third entry.
        const auto choice = juce::roundToInt (getPlainParameterValue (*parameter));

        if (choice == lastShownChoice[(size_t) m])
            continue;

        lastShownChoice[(size_t) m] = choice;
        auto& selector = getFrame (m).presetSelector;

        // A choice outside the selector's items leaves it unchanged; dontSendNotification keeps
        // onChange, and so the preset, from firing.
        if (choice >= 0 && choice < selector.getNumItems() && selector.getSelectedItemIndex() != choice)
            selector.setSelectedItemIndex (choice, juce::dontSendNotification);
    }
}

void MainView::timerCallback()
{
    showParameterChoicesInSelectors();
}

void MainView::reapplyCurrentPreset()
{
    masterPresets.reapplyCurrent();
}

void MainView::lookAndFeelChanged()
{
    // Transparent, which clears the accents, in every theme but the one that has them.
    const auto themeIndex = getCurrentThemeIndex();

    for (int m = 0; m < numModules; ++m)
    {
        auto& frame = getFrame (m);
        // A colour for each theme and module number; outline and knob both take it.
        const auto accent = getModuleAccentColour (themeIndex, m);
        frame.setOutlineColour (accent);

        // The Motion knob keeps the palette accent even where the modules have their own.
        if (m != motion)
            frame.gainKnob.setAccentColour (accent);

        frame.gainKnob.repaint();
        frame.repaint();
    }

    repaint();
}

void MainView::onStageButtonClicked()
{
    auto& button = topBar.stageButton;

    // While the EQ view is up, the click has just toggled the button off, so it is forced back on
    // and the stage view returns without leaving stage mode.
    if (instrumentEqView.isVisible())
    {
        // Out of the instrument-EQ view the Stage button leads back to the stage view.
        button.setToggleState (true, juce::dontSendNotification);
        button.setButtonText ("Exit stage");
        showInstrumentEq (false);
        return;
    }

    const auto on = button.getToggleState();
    button.setButtonText (on ? "Exit stage" : "Stage");
    setStageMode (on);
}

void MainView::openInstrumentEq()
{
    topBar.stageButton.setButtonText ("Exit EQ");
    showInstrumentEq (true);

    // The view comes up under the pointer: the second press of a double-click on
    // "EQ" must not move the slider it put there.
    PopupLaunch::shieldFromOpeningClick (instrumentEqView);
}

void MainView::showInstrumentEq (bool show)
{
    instrumentEqView.setVisible (show);
    stageView.setVisible (! show);
}

void MainView::setStageMode (bool on)
{
    stageView.setVisible (on);

    // Atmosphere is not in this list: it stays visible in both modes and only changes parent.
    for (auto* frame : { &controlFrame, &characterFrame, &textureFrame, &motionFrame })
        frame->setVisible (! on);

    atmosphereFrame.setVisible (true);

    // addAndMakeVisible reparents the frame, which is what isInStageMode tests.
    if (on)
        stageView.addAndMakeVisible (atmosphereFrame);
    else
        addAndMakeVisible (atmosphereFrame);

    // Re-run so the Atmosphere frame lands in the stage slot or back in its column.
    resized();
}

void MainView::resized()
{
    // The overlay covers the whole editor, margins included.
    welcomeScreen.setBounds (getLocalBounds());

    // With a 1000 by 600 editor: a 12 px margin, 32 px top bar, 10 px gap, 56 px bottom bar and
    // another gap leave 976 by 466 for the modules.
    auto area = getLocalBounds().reduced (12);
    topBar.setBounds (area.removeFromTop (32));
    area.removeFromTop (10);
    bottomBar.setBounds (area.removeFromBottom (56));
    area.removeFromBottom (10);

    stageView.setBounds (area);
    instrumentEqView.setBounds (area);

    // Integer division, e.g. 976 / 5 = 195; the first four frames take 195 each and Motion takes
    // the rest, 196.
    const auto column = area.getWidth() / 5;

    for (int m = 0; m < numModules; ++m)
    {
        const auto bounds = (m < motion ? area.removeFromLeft (column) : area).reduced (4);

        // In stage mode Atmosphere's column is still removed from the area, but the frame goes to
        // the stage view's slot, in that view's coordinates.
        if (m == atmosphere && isInStageMode())
            atmosphereFrame.setBounds (stageView.atmosphereSlot);
        else
            getFrame (m).setBounds (bounds);
    }
}
