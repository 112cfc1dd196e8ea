#include "StageView.h"

#include "Themes.h"
#include "ZorvikLookAndFeel.h"
#include "engine/ParamIDs.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "widgets/PopupLaunch.h"
#include "widgets/RightClickReset.h"

namespace
{
    constexpr juce::uint32 stageBackground = 0xFF0D0E12;

    // The space a call-out box keeps around its content for its outline and arrow.
    constexpr int callOutBorder = 20;

    juce::String padFileName (const juce::String& path)
    {
        return juce::File::isAbsolutePath (path) ? juce::File (path).getFileNameWithoutExtension() : path;
    }
} // namespace

StageView::StageView (juce::AudioProcessorValueTreeState& tree, HoverInfoTarget& hoverTarget,
                      SoundboardEngine& engine, MidiLearnEngine& midi, HotkeyLearnEngine& hotkeys,
                      PadFileLoader* sharedLoader)
    : soundboard (engine), midiLearnEngine (midi), hotkeyLearnEngine (hotkeys),
      ownLoader (sharedLoader == nullptr ? std::make_unique<PadFileLoader> (engine) : nullptr),
      padFileLoader (sharedLoader != nullptr ? *sharedLoader : *ownLoader),
      vocalEffectsContent (hoverTarget, tree, midi, hotkeys),
      vocalEffectsFrame ("Vocal Effects", "Macros", {}, vocalEffectsContent, hoverTarget, false, false, false),
      instrumentContent (hoverTarget, tree, midi),
      instrumentFrame ("Instrument", "Channel", {}, instrumentContent, hoverTarget, true, true, false)
{
    for (int i = 0; i < SoundboardEngine::numPads; ++i)
    {
        auto* pad = pads.add (new SoundboardPad (i));
        addAndMakeVisible (pad);

        // The view owns its pads, so their callbacks cannot outlive it.
        pad->onClickEmpty   = [this, i] { importFileForPad (i); };
        pad->onFilesDropped = [this, i] (const juce::StringArray& paths) { assignDroppedFilesToPad (i, paths); };
        pad->onPress        = [this, i] { soundboard.triggerPad (i); };
        pad->onRelease      = [this, i] { soundboard.releasePad (i); };
        pad->onRightClick   = [this, i] { showPadOptions (i); };
    }

    refreshPadStates();
    startTimer (timerPeriodMs);

    // The frames' panels lie on the stage's own background, not the editor's.
    setColour (ZorvikLookAndFeel::panelBackdropColourId, juce::Colour (stageBackground));
    addAndMakeVisible (vocalEffectsFrame);
    addAndMakeVisible (instrumentFrame);

    auto& volumeSlider = instrumentFrame.gainKnob.slider;
    volumeSlider.setRange (-12.0, 12.0);
    instrumentVolumeAttachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (
        tree, ParamIDs::instrument_volume, volumeSlider);

    auto& bypassButton = instrumentFrame.bypassButton;
    instrumentOnAttachment = std::make_unique<juce::AudioProcessorValueTreeState::ButtonAttachment> (
        tree, ParamIDs::instrument_on, bypassButton);

    // RESET returns the channel to the parameter's own default, which is off.
    auto* instrumentOn = tree.getParameter (ParamIDs::instrument_on);
    const auto defaultOn = instrumentOn != nullptr && instrumentOn->getDefaultValue() >= 0.5f;
    juce::Component::SafePointer<juce::Button> safeBypass (&bypassButton);

    rightClickResets.add (new RightClickReset (bypassButton, [safeBypass, defaultOn]
    {
        if (auto* button = safeBypass.getComponent())
            button->setToggleState (defaultOn, juce::sendNotificationAsync);
    }, &midi, &hotkeys, ParamIDs::instrument_on));
}

StageView::~StageView()
{
    stopTimer();
    closePadOptions();

    // The handlers close their own popups; they go before the controls they watch.
    rightClickResets.clear();
    instrumentOnAttachment.reset();
    instrumentVolumeAttachment.reset();
    fileChooser.close();
    // The frames, pages and pads follow as members; a loader of the view's own goes
    // last and finishes any load still running before it does (a shared one belongs
    // to the processor and finishes its loads when the processor goes).
}

//==============================================================================
void StageView::paint (juce::Graphics& g)
{
    g.fillAll (juce::Colour (stageBackground));
}

void StageView::resized()
{
    const auto inner = getLocalBounds().reduced (12);
    const auto unit = inner.getWidth() / 5;

    auto columns = inner;
    auto padColumn = columns.removeFromLeft (2 * unit);
    const auto effectsColumn = columns.removeFromLeft (unit);
    const auto atmosphereColumn = columns.removeFromLeft (unit);
    const auto instrumentColumn = columns;

    vocalEffectsFrame.setBounds (effectsColumn.reduced (4));
    atmosphereSlot = atmosphereColumn.reduced (4);
    instrumentFrame.setBounds (instrumentColumn.reduced (4));

    const auto grid = padColumn.reduced (6);
    const auto cellWidth = grid.getWidth() / 3;
    const auto cellHeight = grid.getHeight() / 4;

    for (int i = 0; i < pads.size(); ++i)
    {
        const auto column = i % 3;
        const auto row = i / 3;
        pads[i]->setBounds (grid.getX() + cellWidth * column + 4, grid.getY() + cellHeight * row + 4,
                            juce::jmax (0, cellWidth - 8), juce::jmax (0, cellHeight - 8));
    }
}

//==============================================================================
void StageView::timerCallback()
{
    refreshPadStates();
}

void StageView::refreshPadStates()
{
    for (int i = 0; i < pads.size(); ++i)
    {
        auto& pad = *pads[i];
        pad.setPlaying (soundboard.isPadPlaying (i));

        // While a file is read into the pad its path belongs to the loader.
        const auto loading = padFileLoader.isLoading (i) || soundboard.isPadLoading (i);
        pad.setLoading (loading);

        if (loading)
            continue;

        const auto hasSample = soundboard.padHasSample (i);
        pad.setLoaded (hasSample);
        pad.setDisplayName (hasSample ? padFileName (soundboard.getPadPath (i)) : juce::String());

        const auto problem = hasSample ? juce::String() : soundboard.getPadProblem (i);
        pad.setNotLoaded (problem.isNotEmpty() ? padFileName (soundboard.getPadUnloadedPath (i)) : juce::String(), problem);
    }
}

//==============================================================================
void StageView::importFileForPad (int pad)
{
    juce::Component::SafePointer<StageView> safeThis (this);
    fileChooser.open (*this, "Choose an audio file for Pad " + juce::String (pad + 1), juce::File(), SoundboardPad::filePatterns,
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      [safeThis, pad] (const juce::FileChooser& chooser)
    {
        const auto file = chooser.getResult();

        if (auto* view = safeThis.getComponent())
            // The loader's reader looks at the file; a look here could hold the window.
            if (file != juce::File())
                view->assignFileToPad (pad, file);
    });
}

void StageView::assignFileToPad (int pad, const juce::File& file)
{
    assignDroppedFilesToPad (pad, juce::StringArray (file.getFullPathName()));
}

void StageView::assignDroppedFilesToPad (int pad, const juce::StringArray& paths)
{
    // A pad still reading a file takes no second one until the view has shown the
    // result, and a pad whose options are open takes none at all: its "Clear Pad"
    // must not meet a load.
    if (! juce::isPositiveAndBelow (pad, pads.size()) || isPadBusy (pad)
        || (openOptionsPanel != nullptr && openOptionsPad == pad))
        return;

    juce::Array<juce::File> candidates;

    for (const auto& path : paths)
        if (juce::File::isAbsolutePath (path))
            candidates.add (juce::File (path));

    if (padFileLoader.loadFirstReadable (pad, candidates))
        pads[pad]->setLoading (true);
}

bool StageView::isPadBusy (int pad) const noexcept
{
    // The tile keeps showing "Loading..." until the next tick has seen the load
    // finish, so the pad stays busy until then even if the loader is already done.
    return padFileLoader.isLoading (pad) || soundboard.isPadLoading (pad) || pads[pad]->isLoading();
}

//==============================================================================
juce::String StageView::describePadForTitle (int pad) const
{
    const auto number = "Pad " + juce::String (pad + 1);

    if (soundboard.padHasSample (pad))
        return number + ": " + padFileName (soundboard.getPadPath (pad));

    if (soundboard.getPadProblem (pad).isNotEmpty())
        return number + ": " + padFileName (soundboard.getPadUnloadedPath (pad)) + " (not loaded)";

    return number + " (empty)";
}

std::unique_ptr<juce::Component> StageView::fitPadOptionsToHeight (std::unique_ptr<SoundboardPadOptionsPanel> panel,
                                                                   int availableHeight)
{
    const auto maxContentHeight = availableHeight - 2 * callOutBorder;

    if (panel->getHeight() <= maxContentHeight)
        return panel;

    auto viewport = std::make_unique<juce::Viewport>();
    viewport->setScrollBarsShown (true, false);
    viewport->getVerticalScrollBar().setColour (juce::ScrollBar::thumbColourId,
                                                getCurrentThemePalette().accent.withAlpha (0.6f));
    const auto panelWidth = panel->getWidth();
    viewport->setViewedComponent (panel.release(), true);
    viewport->setSize (panelWidth + viewport->getScrollBarThickness(), juce::jmax (100, maxContentHeight));
    return viewport;
}

void StageView::showPadOptions (int pad)
{
    if (! juce::isPositiveAndBelow (pad, pads.size()) || isPadBusy (pad))
        return;

    closePadOptions();

    auto panel = std::make_unique<SoundboardPadOptionsPanel>();
    panel->setPad (pad, describePadForTitle (pad), &soundboard, &midiLearnEngine, &hotkeyLearnEngine);

    openOptionsPanel = panel.get();
    openOptionsPad = pad;

    const auto target = pads[pad]->getScreenBounds();
    const auto* display = juce::Desktop::getInstance().getDisplays().getDisplayForRect (target);
    const auto screenHeight = display != nullptr ? display->userArea.getHeight() : SoundboardPadOptionsPanel::panelHeight;

    openOptionsBox = &PopupLaunch::openCallOutBox (fitPadOptionsToHeight (std::move (panel), screenHeight), *pads[pad], target);
}

void StageView::closePadOptions()
{
    if (auto* panel = openOptionsPanel.getComponent())
        panel->detach();

    // The box belongs to JUCE's modal manager, which deletes it (and the panel)
    // once it has left the modal state.
    if (auto* box = openOptionsBox.getComponent())
        PopupLaunch::closeBox (*box);

    openOptionsPanel = nullptr;
    openOptionsBox = nullptr;
}
