/*
 * Shows and edits one soundboard pad's settings: playback mode, retrigger option, gain, MIDI and
 * hotkey bindings, and clearing the pad. The constructor builds the controls with handlers that
 * write straight to the engines. setPad then stores the pad index and engine pointers and loads
 * the current values into the controls without firing those handlers. Every handler checks the
 * stored engine pointer and hasPad() first, so before setPad or after detach() the controls do
 * nothing. Learning a hotkey for a HOLD pad goes through a warning dialog, whose callback must
 * check that the panel and that exact window still exist.
 */
#include "SoundboardPadOptionsPanel.h"
#include "Themes.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "widgets/OwnedMessageBox.h"
#include "ZorvikLookAndFeel.h"
#include "widgets/PopupLaunch.h"

namespace
{
    // Gives a section heading its text and small bold font, and makes it a visible child of the
    // owner.
    void setUpCaption (juce::Component& owner, juce::Label& label, const juce::String& text)
    {
        label.setText (text, juce::dontSendNotification);
        label.setFont (juce::Font (10.0f, juce::Font::bold));
        owner.addAndMakeVisible (label);
    }
} // namespace

SoundboardPadOptionsPanel::SoundboardPadOptionsPanel()
{
    titleLabel.setFont (juce::Font (13.0f, juce::Font::bold));
    titleLabel.setJustificationType (juce::Justification::centredLeft);
    addAndMakeVisible (titleLabel);

    problemLabel.setFont (juce::Font (10.0f, juce::Font::plain));
    problemLabel.setJustificationType (juce::Justification::centredLeft);
    problemLabel.setMinimumHorizontalScale (0.8f);
    addChildComponent (problemLabel);

    setUpCaption (*this, playbackCaption, "PLAYBACK");

    for (int mode = 0; mode < PlaybackMode::count; ++mode)
    {
        // padOptionLabels holds the mode labels first; the retrigger labels follow them, starting
        // at index PlaybackMode::count.
        auto* button = modeButtons.add (new ControlButton (padOptionLabels[(size_t) mode]));
        button->setClickingTogglesState (true);
        // Radio group 1 keeps exactly one mode toggled. The retrigger buttons use group 2, so
        // choosing in one set never clears the other.
        button->setRadioGroupId (1);
        // The mode is captured by value, so each button reports its own index.
        button->onClick = [this, mode] { modeChosen (mode); };
        addAndMakeVisible (button);
    }

    setUpCaption (*this, retriggerCaption, "RETRIGGER BEHAVIOR");

    for (int option = 0; option < RetriggerBehavior::count; ++option)
    {
        auto* button = retriggerButtons.add (new ControlButton (padOptionLabels[(size_t) (PlaybackMode::count + option)]));
        button->setClickingTogglesState (true);
        button->setRadioGroupId (2);
        button->onClick = [this, option]
        {
            // Before setPad, or after detach(), a click only moves the toggle and does not reach
            // the engine.
            if (soundboard != nullptr && hasPad())
                soundboard->setPadRetrigger (padIndex, option);
        };
        addAndMakeVisible (button);
    }

    retriggerNote.setText ("Overlap/Queue currently behave like Restart -- true simultaneous playback isn't built yet.",
                           juce::dontSendNotification);
    retriggerNote.setFont (juce::Font (9.0f, juce::Font::plain));
    retriggerNote.setJustificationType (juce::Justification::topLeft);
    addAndMakeVisible (retriggerNote);

    setUpCaption (*this, volumeCaption, "VOLUME");
    volumeSlider.setSliderStyle (juce::Slider::LinearHorizontal);
    volumeSlider.setTextBoxStyle (juce::Slider::TextBoxRight, false, 60, 20);
    volumeSlider.setRange (-12.0, 12.0, 0.1);
    volumeSlider.setNumDecimalPlacesToDisplay (1);
    volumeSlider.setTextValueSuffix ("dB");
    // The slider starts at 0 dB, in the middle of its -12 to +12 dB range, until setPad gives it
    // the pad's gain.
    volumeSlider.setValue (0.0, juce::dontSendNotification);
    volumeSlider.onValueChange = [this]
    {
        // Each value change, including every step of a drag, is written to the engine at once.
        if (soundboard != nullptr && hasPad())
            soundboard->setPadGainDb (padIndex, (float) volumeSlider.getValue());
    };
    addAndMakeVisible (volumeSlider);

    midiRow.onLearn = [this]
    {
        if (midiLearnEngine == nullptr || ! hasPad())
            return;

        midiLearnEngine->startLearningPad (padIndex);
        midiRow.showWaiting();
    };
    midiRow.onClear = [this]
    {
        if (midiLearnEngine == nullptr || ! hasPad())
            return;

        midiLearnEngine->clearPadBinding (padIndex);
        // An empty description makes the row show that no binding is set.
        midiRow.showBinding ({});
    };
    addAndMakeVisible (midiRow);

    hotkeyRow.onLearn = [this] { learnHotkeyClicked(); };
    hotkeyRow.onClear = [this]
    {
        if (hotkeyLearnEngine == nullptr || ! hasPad())
            return;

        hotkeyLearnEngine->clearPadBinding (padIndex);
        hotkeyRow.showBinding ({});
    };
    addAndMakeVisible (hotkeyRow);

    clearPadButton.onClick = [this]
    {
        if (soundboard == nullptr || ! hasPad())
            return;

        // The box closes right after the pad is emptied, so the panel never has to show the
        // cleared state.
        soundboard->clearPad (padIndex);
        closeCallOutBox();
    };
    addAndMakeVisible (clearPadButton);

    doneButton.onClick = [this] { closeCallOutBox(); };
    addAndMakeVisible (doneButton);

    setSize (panelWidth, panelHeight);
}

SoundboardPadOptionsPanel::~SoundboardPadOptionsPanel()
{
    // Closes any open hold warning while the panel is still whole.
    holdWarning.reset();
}

//==============================================================================
bool SoundboardPadOptionsPanel::hasPad() const noexcept
{
    // padIndex starts at -1, so this is false until setPad gives an index in [0, numPads).
    return juce::isPositiveAndBelow (padIndex, SoundboardEngine::numPads);
}

void SoundboardPadOptionsPanel::setPad (int pad, const juce::String& title, SoundboardEngine* engine,
                                        MidiLearnEngine* midi, HotkeyLearnEngine* hotkeys)
{
    padIndex = pad;
    soundboard = engine;
    midiLearnEngine = midi;
    hotkeyLearnEngine = hotkeys;
    titleLabel.setText (title, juce::dontSendNotification);

    const auto known = soundboard != nullptr && hasPad();
    // A problem is shown only for a pad with no sample; a loaded pad always gets an empty text and
    // a hidden label.
    const auto problem = known && ! soundboard->padHasSample (pad) ? soundboard->getPadProblem (pad) : juce::String();
    problemLabel.setText (problem, juce::dontSendNotification);
    problemLabel.setVisible (problem.isNotEmpty());
    // The layout depends on whether the problem label is visible, so it is redone after that may
    // have changed.
    resized();
    // Without an engine or a valid pad, every value falls back to 0, so the first mode button, the
    // first retrigger button and 0 dB are selected.
    const auto mode = known ? soundboard->getPadMode (pad) : 0;
    const auto retrigger = known ? soundboard->getPadRetrigger (pad) : 0;
    const auto gainDb = known ? soundboard->getPadGainDb (pad) : 0.0f;

    // The toggles are set without notification, so filling the panel sends nothing back to the
    // engine.
    for (int i = 0; i < modeButtons.size(); ++i)
        modeButtons[i]->setToggleState (i == mode, juce::dontSendNotification);

    for (int i = 0; i < retriggerButtons.size(); ++i)
        retriggerButtons[i]->setToggleState (i == retrigger, juce::dontSendNotification);

    // dontSendNotification keeps onValueChange from writing the same gain back to the engine.
    volumeSlider.setValue (gainDb, juce::dontSendNotification);

    midiRow.showBinding (midi != nullptr ? midi->describePadBinding (pad) : juce::String());
    hotkeyRow.showBinding (hotkeys != nullptr ? hotkeys->describePadBinding (pad) : juce::String());

    updateRetriggerEnablement();
    repaint();
}

void SoundboardPadOptionsPanel::detach()
{
    // After this, the pointer checks in every handler fail, so a box still on screen cannot reach
    // a deleted engine.
    soundboard = nullptr;
    midiLearnEngine = nullptr;
    hotkeyLearnEngine = nullptr;
    holdWarning.reset();
}

void SoundboardPadOptionsPanel::closeCallOutBox()
{
    // Searches up the parent chain, so this also works when the panel sits inside a scrolling
    // Viewport in the box.
    if (auto* box = findParentComponentOfClass<juce::CallOutBox>())
        box->dismiss();
}

//==============================================================================
void SoundboardPadOptionsPanel::updateRetriggerEnablement()
{
    // The mode is read back from the engine rather than from the buttons. Retrigger options are
    // enabled only in retrigger mode.
    const auto enabled = soundboard != nullptr && hasPad()
                      && soundboard->getPadMode (padIndex) == PlaybackMode::retrigger;

    retriggerCaption.setEnabled (enabled);
    retriggerNote.setEnabled (enabled);

    for (auto* button : retriggerButtons)
        button->setEnabled (enabled);
}

void SoundboardPadOptionsPanel::modeChosen (int mode)
{
    if (soundboard == nullptr || ! hasPad())
        return;

    // The retrigger controls are updated after the mode change, because their enabled state
    // depends on the new mode.
    soundboard->setPadMode (padIndex, mode);
    updateRetriggerEnablement();
}

void SoundboardPadOptionsPanel::learnHotkeyClicked()
{
    if (hotkeyLearnEngine == nullptr || ! hasPad())
        return;

    // Letting go of a key is not always seen, so a HOLD pad asks first.
    if (soundboard != nullptr && soundboard->getPadMode (padIndex) == PlaybackMode::hold)
        showHoldWarning();
    else
        armHotkeyLearning();
}

void SoundboardPadOptionsPanel::armHotkeyLearning()
{
    if (hotkeyLearnEngine == nullptr || ! hasPad())
        return;

    hotkeyLearnEngine->startLearningPad (padIndex);
    hotkeyRow.showWaiting();

    // The box keeps the keyboard while it is open: the panel takes it, so that no
    // button left with the focus takes Return or the space bar, and Escape reaches
    // the box and closes it. The key is learned once the box has closed.
    takeKeys();
}

void SoundboardPadOptionsPanel::takeKeys()
{
    // grabKeyboardFocus only works on a component that wants keyboard focus, so this is turned on
    // first.
    setWantsKeyboardFocus (true);

    // The window holding the panel must have the focus before the panel can take it.
    if (auto* peer = getPeer(); peer != nullptr && ! peer->isFocused())
        peer->grabFocus();

    grabKeyboardFocus();
}

void SoundboardPadOptionsPanel::showHoldWarning()
{
    // Assigning here deletes any earlier warning. That warning's callback then finds a different
    // window stored and does nothing.
    holdWarning = std::make_unique<PopupLaunch::Dialog> (
        "Hotkey + Hold Mode",
        "This pad is set to Hold playback. Hotkeys can trigger a Hold-mode pad, but reliably releasing it by "
        "letting go of the key isn't guaranteed -- MIDI is the more reliable option for Hold-mode pads "
        "specifically.\n\nContinue binding a hotkey anyway?",
        juce::MessageBoxIconType::WarningIcon);

    // Result 1 (Continue, on Return) starts learning; result 0 (Cancel, on Escape) only gives the
    // keys back.
    holdWarning->addButton ("Continue", 1, juce::KeyPress (juce::KeyPress::returnKey));
    holdWarning->addButton ("Cancel", 0, juce::KeyPress (juce::KeyPress::escapeKey));

    // The window can be answered after the panel has gone (its box closed, the
    // editor destroyed); JUCE then still calls back, so the panel is checked first.
    // The window compared is the one this callback was made for: a newer warning
    // that replaced it is left alone.
    juce::Component::SafePointer<SoundboardPadOptionsPanel> safeThis (this);
    // This pointer is only compared with the stored warning, never dereferenced, to recognise
    // which window the callback belongs to.
    auto* window = holdWarning.get();

    // Drawn in the panel's (the editor's) look-and-feel; deleted with the panel or by
    // detach(), both before that look-and-feel goes.
    PopupLaunch::openDialog (*holdWarning, *this, [safeThis, window] (int result)
    {
        auto* panel = safeThis.getComponent();

        if (panel == nullptr || panel->holdWarning.get() != window)
            return;

        // From here on, getHoldWarning() returns null, before learning starts or the keys are
        // taken back.
        panel->holdWarning.reset();

        // The panel's box is still open: the keys come back to it, so Escape closes it.
        if (result == 1)
            panel->armHotkeyLearning();
        else
            panel->takeKeys();
    });
}

//==============================================================================
void SoundboardPadOptionsPanel::lookAndFeelChanged()
{
    // The colours are looked up again on every look-and-feel change, so a theme switch recolours
    // the labels and the slider's value box.
    titleLabel.setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeTextColourId));
    retriggerNote.setColour (juce::Label::textColourId, findColour (ZorvikLookAndFeel::themeReadableDimTextColourId));

    // The value box sits on the panel, light in some themes: its text follows the theme.
    volumeSlider.setColour (juce::Slider::textBoxTextColourId, findColour (ZorvikLookAndFeel::themeTextColourId));
    volumeSlider.setColour (juce::Slider::textBoxOutlineColourId, findColour (ZorvikLookAndFeel::themeOutlineColourId));
}

void SoundboardPadOptionsPanel::paint (juce::Graphics& g)
{
    g.fillAll (findColour (ZorvikLookAndFeel::themePanelColourId));
}

void SoundboardPadOptionsPanel::resized()
{
    // The 12-pixel margin is kept on all four sides.
    auto area = getLocalBounds().reduced (12);

    // Each row is clamped to the height still left, so it never goes negative. For example, with
    // 10 px left, row (16) gets 10 and every later row gets 0.
    const auto row = [&area] (int height) { return area.removeFromTop (juce::jmin (height, area.getHeight())); };
    // A gap takes a row's worth of space and throws it away.
    const auto gap = [&row] (int height) { row (height); };

    // The reason a file is not loaded goes under the title, in the rows the title and
    // its gap take otherwise.
    if (problemLabel.isVisible())
    {
        // 16 + 16 here and 24 + 8 below both take 32 px, so everything under the title sits at the
        // same height whether or not a problem is shown.
        titleLabel.setBounds (row (16));
        problemLabel.setBounds (row (16));
    }
    else
    {
        titleLabel.setBounds (row (24));
        gap (8);
    }

    playbackCaption.setBounds (row (16));

    for (auto* button : modeButtons)
    {
        button->setBounds (row (26));
        gap (4);
    }

    gap (12);
    retriggerCaption.setBounds (row (16));

    for (auto* button : retriggerButtons)
    {
        button->setBounds (row (26));
        gap (4);
    }

    retriggerNote.setBounds (row (28));
    gap (12);
    volumeCaption.setBounds (row (16));
    volumeSlider.setBounds (row (28));
    gap (12);
    // Both binding rows use the row height that PadBindingRow itself declares.
    midiRow.setBounds (row (PadBindingRow::rowHeight));
    gap (12);
    hotkeyRow.setBounds (row (PadBindingRow::rowHeight));
    gap (12);
    clearPadButton.setBounds (row (28));
    gap (6);
    doneButton.setBounds (row (28));
}
