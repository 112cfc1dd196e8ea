#include "PluginEditor.h"

#include "Themes.h"
#include "engine/PluginProcessor.h"
#include "widgets/FocusRules.h"

ZorvikAudioProcessorEditor::ZorvikAudioProcessorEditor (ZorvikAudioProcessor& processor)
    : juce::AudioProcessorEditor (processor),
      audioProcessor (processor),
      mainView (processor.apvts,
                [&processor] { return processor.getInputLevelDb(); },
                [&processor] { return processor.getOutputLevelDb(); },
                processor.soundboardEngine, processor)
{
    setLookAndFeel (&lookAndFeel);
    addAndMakeVisible (mainView);
    addThemeListener (this);

    keepControlsOffKeyboardFocus (*this);
    setWantsKeyboardFocus (true);
    grabKeyboardFocus();   // does nothing until the editor is on screen; see takeFocusWhenShowing

    setResizable (false, false);
    setSize (editorWidth, editorHeight);
    repaint();

    startTimer (250);
}

ZorvikAudioProcessorEditor::~ZorvikAudioProcessorEditor()
{
    removeThemeListener (this);
    setLookAndFeel (nullptr);
    updateDialog.reset();
}

void ZorvikAudioProcessorEditor::paint (juce::Graphics& g)
{
    const int theme = getCurrentThemeIndex();
    g.fillAll (getThemePalette (theme).background);

    // The picture is scaled to cover the editor once per theme and size, not at
    // every repaint.
    const auto background = getScaledThemeBackground (theme, getWidth(), getHeight());

    if (background.isValid())
        g.drawImageAt (background, 0, 0);
}

void ZorvikAudioProcessorEditor::resized()
{
    mainView.setBounds (getLocalBounds());
}

bool ZorvikAudioProcessorEditor::keyPressed (const juce::KeyPress& key)
{
    return audioProcessor.hotkeyLearnEngine.handleKeyPress (key, audioProcessor.apvts);
}

bool ZorvikAudioProcessorEditor::keyStateChanged (bool)
{
    audioProcessor.hotkeyLearnEngine.releaseHeldPads();
    return false;
}

void ZorvikAudioProcessorEditor::changeListenerCallback (juce::ChangeBroadcaster*)
{
    lookAndFeel.applyThemeColours();
    repaint();
}

void ZorvikAudioProcessorEditor::timerCallback()
{
    // The update-available dialog hooks in here.
}

void ZorvikAudioProcessorEditor::visibilityChanged()
{
    takeFocusWhenShowing();
}

void ZorvikAudioProcessorEditor::parentHierarchyChanged()
{
    takeFocusWhenShowing();
}

void ZorvikAudioProcessorEditor::takeFocusWhenShowing()
{
    if (! isShowing() || hasKeyboardFocus (true))
        return;

    keepControlsOffKeyboardFocus (*this);
    grabKeyboardFocus();
}
