/*
 * Tests of the plugin editor's main view and its parts: the placement of the top bar, bottom bar
 * and five module frames at the editor size, how a module frame lays out the controls it was built
 * with, the switch between modules, stage and instrument EQ, tap tempo and the tempo box, meters,
 * themes, right-click popups and hover help. Most tests build an EditorHarness, which owns the
 * processor and opens the editor, then find the MainView inside it. They drive the controls and
 * read parameters back in plain units, pumping the message loop so timers and async notifications
 * run. A ParameterChangeCounter attached to the processor shows whether the editor itself wrote
 * anything to the host while following its parameters.
 */
#include "support/EditorHarness.h"

#include "engine/ParamIDs.h"
#include "presets/PresetParameters.h"
#include "ui/MainView.h"
#include "ui/Themes.h"

#include <gtest/gtest.h>

using testsupport::EditorHarness;
using testsupport::pumpMessages;

namespace
{
    // Searches the harness's editor, so every caller opens the editor first; the EXPECT marks the
    // test as failed when no MainView is found.
    MainView& mainViewOf (EditorHarness& harness)
    {
        auto* view = testsupport::findComponent<MainView> (harness.editor());
        EXPECT_NE (view, nullptr);
        return *view;
    }

    // Writes in the parameter's own units, such as BPM or dB, not the normalised 0..1 range. A
    // failed ASSERT here returns from this helper only, and the calling test goes on.
    void setPlain (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        ASSERT_TRUE (setPlainParameterValue (processor.apvts, id, value));
    }

    // Reads the value back in plain units, so tests can compare against the numbers they wrote
    // with setPlain.
    float plain (ZorvikAudioProcessor& processor, const char* id)
    {
        return getPlainParameterValue (*processor.apvts.getParameter (id));
    }

    /** Counts every parameter change that reaches the host. */
    struct ParameterChangeCounter : juce::AudioProcessorListener
    {
        // Registers on construction and unregisters on destruction. Every test declares it after
        // the harness, so it is destroyed first and never outlives the processor it listens to.
        explicit ParameterChangeCounter (juce::AudioProcessor& p) : processor (p)   { processor.addListener (this); }
        ~ParameterChangeCounter() override                                          { processor.removeListener (this); }

        // Each notification that reaches the processor's listeners counts once. The count is
        // atomic so the test thread reads the increments wherever the parameter was set; the
        // indices say which parameters moved.
        void audioProcessorParameterChanged (juce::AudioProcessor*, int index, float) override
        {
            ++changes;
            changedIndices.add (index);
        }

        // Kept empty, so only parameter value changes are counted, not general processor changes.
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}

        juce::AudioProcessor& processor;
        std::atomic<int> changes { 0 };
        juce::Array<int> changedIndices;
    };

    // The serialised state as a host would save it; two results compare byte for byte with
    // MemoryBlock's equality.
    juce::MemoryBlock stateOf (juce::AudioProcessor& processor)
    {
        juce::MemoryBlock state;
        processor.getStateInformation (state);
        return state;
    }

    // The name labels a failure; the expected bounds are relative to the component's parent, as
    // getBounds reports them.
    struct Placement { const char* what; juce::Component* component; juce::Rectangle<int> expected; };

    // Each entry is an EXPECT, so one misplaced component does not hide the others.
    void expectPlacements (std::initializer_list<Placement> placements)
    {
        for (const auto& p : placements)
            EXPECT_EQ (p.component->getBounds(), p.expected) << p.what;
    }
}

//==============================================================================
TEST (MainView, LaysOutBarsAndFramesAtTheEditorSize)
{
    EditorHarness harness;
    harness.openEditor();
    auto& view = mainViewOf (harness);
    auto& top = view.topBar;
    auto& bottom = view.bottomBar;

    // The editor is 1200 x 540, and the main view fills it from the origin.
    EXPECT_EQ (view.getBounds(), juce::Rectangle<int> (0, 0, 1200, 540));

    // Worked layout: a 12 px margin gives bars 1176 wide (1200 - 2 * 12); the bottom bar starts at
    // 472 (540 - 12 - 56); the stage area starts at 54 (12 + 32 + 10) and is 408 high (472 - 10 -
    // 54). Inside it, inset by 4, 1168 px minus four gaps of 8 leaves 1136 for five frames, 227.2
    // each: four get 227, at 16, 251, 486 and 721, and the last takes the remainder, 228, ending
    // at 1184. Bar children are relative to their bar; the meters sit at y 23, which is (56 - 10)
    // / 2.
    expectPlacements ({
        { "top bar",      &top,                 { 12, 12, 1176, 32 } },
        { "bottom bar",   &bottom,              { 12, 472, 1176, 56 } },
        { "stage view",   &view.stageView,      { 12, 54, 1176, 408 } },
        { "EQ view",      &view.instrumentEqView, { 12, 54, 1176, 408 } },
        { "Control",      &view.controlFrame,   { 16, 58, 227, 400 } },
        { "Character",    &view.characterFrame, { 251, 58, 227, 400 } },
        { "Atmosphere",   &view.atmosphereFrame, { 486, 58, 227, 400 } },
        { "Texture",      &view.textureFrame,   { 721, 58, 227, 400 } },
        { "Motion",       &view.motionFrame,    { 956, 58, 228, 400 } },

        { "settings",     &top.settingsButton,       { 0, 0, 32, 32 } },
        { "THEMES",       &top.themesButton,         { 40, 0, 76, 32 } },
        { "<",            &top.previousPresetButton, { 124, 0, 24, 32 } },
        { "preset name",  &top.presetNameButton,     { 152, 0, 160, 32 } },
        { ">",            &top.nextPresetButton,     { 316, 0, 24, 32 } },
        { "+",            &top.savePresetButton,     { 348, 0, 36, 32 } },
        { "DELETE",       &top.deletePresetButton,   { 392, 0, 76, 32 } },
        { "Favorite",     &top.favoriteButton,       { 476, 0, 80, 32 } },
        { "hover label",  &top.hoverLabel,           { 566, 0, 402, 32 } },
        { "tempo box",    &top.bpmBox,               { 978, 0, 56, 32 } },
        { "Tap",          &top.tapButton,            { 1038, 0, 40, 32 } },
        { "Stage",        &top.stageButton,          { 1086, 0, 90, 32 } },

        { "input knob",   &bottom.inputKnob,   { 0, 0, 56, 56 } },
        { "input meter",  &bottom.inputMeter,  { 62, 23, 40, 10 } },
        { "output meter", &bottom.outputMeter, { 1018, 23, 40, 10 } },
        { "output knob",  &bottom.outputKnob,  { 1064, 0, 56, 56 } },
        { "MUTE",         &bottom.muteButton,  { 1126, 17, 50, 22 } },
    });

    // The logo takes the space between the input meter's right edge (62 + 40 = 102) and the output
    // meter's left edge at 1018, which is 916 wide.
    EXPECT_EQ (bottom.getLogoArea(), juce::Rectangle<int> (102, 0, 916, 56));
}

//==============================================================================
namespace
{
    // Lets frames and bars be built on their own, without a top bar to show hover text; it keeps
    // the last text shown and clears it on hide.
    struct NoHoverTarget : HoverInfoTarget
    {
        void showHoverInfo (const juce::String& text) override   { shown = text; }
        void hideHoverInfo() override                             { shown.clear(); }
        juce::String shown;
    };
}

TEST (ModuleFrame, PlacesItsControlsByTheOptionsItWasBuiltWith)
{
    struct Case
    {
        bool bypass, gain, presets;
        juce::Rectangle<int> bypassBounds, gainBounds, title, subtitle, selector, content;
    };

    // An empty rectangle, the expected value for a control the frame was built without; those
    // bounds are never checked.
    const juce::Rectangle<int> none;
    // Worked: the right edge of the inner area is 217, so the bypass button sits at 193 (217 -
    // 24), the gain knob at 143 (193 - 4 - 46), and the title fills 10..143. Without the bypass
    // the knob moves to 171 (217 - 46) and the title widens to 161. The preset row at y 72 pushes
    // the content to 102 (72 + 22 + 8), leaving 288 of the 390 inner height. Without it the
    // content starts at 74 (10 + 56 + 8) and is 316 high.
    const Case cases[] = {
        // A frame of 227 x 400: inner area (10, 10, 207, 380), header 56 high.
        { true,  true,  true,  { 193, 26, 24, 24 }, { 143, 10, 46, 56 }, { 10, 10, 133, 18 }, { 10, 28, 133, 14 }, { 36, 72, 155, 22 }, { 10, 102, 207, 288 } },
        { false, false, false, none,                none,                { 10, 10, 207, 18 }, { 10, 28, 207, 14 }, none,                { 10, 74, 207, 316 } },
        { false, true,  false, none,                { 171, 10, 46, 56 }, { 10, 10, 161, 18 }, { 10, 28, 161, 14 }, none,                { 10, 74, 207, 316 } },
        { true,  true,  false, { 193, 26, 24, 24 }, { 143, 10, 46, 56 }, { 10, 10, 133, 18 }, { 10, 28, 133, 14 }, none,                { 10, 74, 207, 316 } },
    };

    for (const auto& c : cases)
    {
        // Traces the three options as digits, for example "110" for bypass and gain without
        // presets.
        SCOPED_TRACE (juce::String (int (c.bypass)) + juce::String (int (c.gain)) + juce::String (int (c.presets)));
        NoHoverTarget hover;
        juce::Component page;
        ModuleFrame frame ("Texture", "FX", { "a", "b" }, page, hover, c.bypass, c.gain, c.presets);
        frame.setBounds (0, 0, 227, 400);

        // A control the frame was built without is never added as a child, rather than being added
        // and hidden.
        EXPECT_EQ (frame.bypassButton.getParentComponent() == &frame, c.bypass);
        EXPECT_EQ (frame.gainKnob.getParentComponent() == &frame, c.gain);
        EXPECT_EQ (frame.presetSelector.getParentComponent() == &frame, c.presets);
        EXPECT_EQ (frame.previousPresetButton.getParentComponent() == &frame, c.presets);

        if (c.bypass)   EXPECT_EQ (frame.bypassButton.getBounds(), c.bypassBounds);
        if (c.gain)     EXPECT_EQ (frame.gainKnob.getBounds(), c.gainBounds);
        if (c.presets)
        {
            EXPECT_EQ (frame.presetSelector.getBounds(), c.selector);
            // The selector lies between the arrow buttons with 4 px on each side: "<" at 10..32,
            // the selector at 36..191, ">" at 195..217.
            EXPECT_EQ (frame.previousPresetButton.getBounds(), juce::Rectangle<int> (10, 72, 22, 22));
            EXPECT_EQ (frame.nextPresetButton.getBounds(), juce::Rectangle<int> (195, 72, 22, 22));
        }

        EXPECT_EQ (frame.titleLabel.getBounds(), c.title);
        EXPECT_EQ (frame.subtitleLabel.getBounds(), c.subtitle);
        // The page passed in becomes the frame's child and gets the content area that is left
        // below the header and any preset row.
        EXPECT_EQ (page.getBounds(), c.content);
        EXPECT_EQ (page.getParentComponent(), &frame);
    }
}

TEST (ModuleFrame, StepsThePresetSelectionAroundTheList)
{
    // The expected values follow (selected + delta) wrapped into 0..count-1. For six items, 0 - 1
    // gives 5 and 5 + 1 gives 0. Nothing selected is -1, so a step back gives -2, which wraps to 4
    // for six items and to 0 for two; a step forward gives 0. An empty list always gives -1.
    struct Case { int numItems, selected, delta, expected; };
    const Case cases[] = {
        { 6, 0, -1, 5 }, { 6, 0, 1, 1 }, { 6, 5, 1, 0 },
        { 6, -1, -1, 4 }, { 6, -1, 1, 0 },   // nothing selected
        { 2, -1, -1, 0 }, { 1, -1, -1, 0 }, { 1, 0, 1, 0 },
        { 0, -1, 1, -1 },
    };

    for (const auto& c : cases)
        EXPECT_EQ (ModuleFrame::steppedIndex (c.numItems, c.selected, c.delta), c.expected)
            << c.numItems << " items, selected " << c.selected << ", step " << c.delta;
}

//==============================================================================
TEST (MainView, WalksBetweenModulesStageAndInstrumentEq)
{
    EditorHarness harness;
    harness.openEditor();
    auto& view = mainViewOf (harness);
    auto& stageButton = view.topBar.stageButton;

    // Which of the three views is showing, and which of the two buttons each step clicks; the EQ
    // button lives in the stage view's instrument content, so EQ is reached only from the stage.
    enum class Mode { modules, stage, eq };
    enum class Click { stageButton, eqButton };
    struct Step { Click click; Mode mode; const char* buttonText; bool toggled; };

    // Leaving EQ with the stage button goes back to the stage, and only a second press returns to
    // the modules. The button's text and toggle state show whether the stage or EQ is open.
    const Step steps[] = {
        { Click::stageButton, Mode::stage,   "Exit stage", true },
        { Click::eqButton,    Mode::eq,      "Exit EQ",    true },
        { Click::stageButton, Mode::stage,   "Exit stage", true },   // back to the stage, not the modules
        { Click::stageButton, Mode::modules, "Stage",      false },
        { Click::stageButton, Mode::stage,   "Exit stage", true },
        { Click::stageButton, Mode::modules, "Stage",      false },
    };

    // Taken in module mode, so that after returning the Atmosphere frame can be checked against
    // its original column.
    const auto atmosphereColumn = view.atmosphereFrame.getBounds();
    EXPECT_EQ (stageButton.getButtonText(), "Stage");

    int stepNumber = 0;

    for (const auto& step : steps)
    {
        // Numbers the steps from 1 for the trace and for the snapshot file names.
        SCOPED_TRACE (++stepNumber);
        (step.click == Click::stageButton ? static_cast<juce::Button&> (stageButton)
                                          : view.stageView.instrumentContent.eqButton).triggerClick();
        // Lets any work the click queued on the message thread run before the state is read.
        pumpMessages (20);

        EXPECT_EQ (stageButton.getButtonText(), juce::String (step.buttonText));
        EXPECT_EQ (stageButton.getToggleState(), step.toggled);
        EXPECT_EQ (view.stageView.isVisible(), step.mode == Mode::stage);
        EXPECT_EQ (view.instrumentEqView.isVisible(), step.mode == Mode::eq);

        // The other four frames show only in module mode; the Atmosphere frame stays visible in
        // every mode.
        for (auto* frame : { &view.controlFrame, &view.characterFrame, &view.textureFrame, &view.motionFrame })
            EXPECT_EQ (frame->isVisible(), step.mode == Mode::modules);

        EXPECT_TRUE (view.atmosphereFrame.isVisible());
        testsupport::writeSnapshot (harness.snapshot(), "main-view-walk-" + juce::String (stepNumber));

        if (step.mode == Mode::modules)
        {
            // In module mode the Atmosphere frame is back under the main view, in the column it
            // had before.
            EXPECT_EQ (view.atmosphereFrame.getParentComponent(), &view);
            EXPECT_EQ (view.atmosphereFrame.getBounds(), atmosphereColumn);
        }
        else
        {
            // In stage and EQ mode the same frame is moved into the stage view, in its fixed slot
            // of 222 x 376 at (706, 16), not copied.
            EXPECT_EQ (view.atmosphereFrame.getParentComponent(), &view.stageView);
            EXPECT_EQ (view.atmosphereFrame.getBounds(), view.stageView.atmosphereSlot);
            EXPECT_EQ (view.stageView.atmosphereSlot, juce::Rectangle<int> (706, 16, 222, 376));
        }
    }
}

//==============================================================================
TEST (TopBar, TapTempoAveragesTheLastFiveTapsWithinTwoSeconds)
{
    // Worked: a tap alone leaves the tempo unchanged. "only the last five": intervals of 1000 ms
    // give 60; 1000 and 500 give a mean of 750, so 80; then 666.7 gives 90 and 625 gives 96. At
    // the sixth tap only the last five taps count, four intervals of 500, so 120. A gap of 2100 ms
    // exceeds two seconds and starts over. 200 ms would be 300 BPM and is held at 240; 1900 ms
    // would be 31.6 and is held at 40. A zero interval changes nothing.
    struct Case { const char* what; std::vector<double> taps; std::vector<float> bpmAfterEachTap; };
    const Case cases[] = {
        { "steady 500 ms",           { 0, 500, 1000, 1500, 2000, 2500 }, { 90, 120, 120, 120, 120, 120 } },
        { "only the last five",      { 0, 1000, 1500, 2000, 2500, 3000 }, { 90, 60, 80, 90, 96, 120 } },
        { "a pause starts anew",     { 0, 2100, 2700 },                   { 90, 90, 100 } },
        { "uneven taps average",     { 0, 400, 1000 },                    { 90, 150, 120 } },
        { "too fast ends at 240",    { 0, 200 },                          { 90, 240 } },
        { "too slow ends at 40",     { 0, 1900 },                         { 90, 40 } },
        { "two taps at one instant", { 0, 0 },                            { 90, 90 } },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        EditorHarness harness;
        auto& processor = harness.processor();
        // Starting at 90 rather than the default 120 shows that a first tap leaves the value where
        // it was.
        setPlain (processor, ParamIDs::atmosphere_bpm, 90.0f);
        // Built on its own without an editor, so only the bar's own code touches the parameter.
        TopBar bar (processor.apvts, processor);

        for (size_t i = 0; i < c.taps.size(); ++i)
        {
            // The tap time is passed in milliseconds, so the averages do not depend on the test's
            // real timing.
            bar.tapAt (c.taps[i]);
            EXPECT_NEAR (plain (processor, ParamIDs::atmosphere_bpm), c.bpmAfterEachTap[i], 1.0e-3f) << "tap " << i;
            EXPECT_NEAR (bar.bpmBox.getValue(), c.bpmAfterEachTap[i], 1.0e-3) << "tap " << i;
        }
    }
}

TEST (TopBar, TempoBoxFollowsAutomationWithoutWritingBack)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    TopBar bar (processor.apvts, processor);
    // 120 is the tempo's default, as the reset below also gives.
    EXPECT_EQ (bar.bpmBox.getValue(), 120.0);

    ParameterChangeCounter counter (processor);
    // 0.5 of the 40 to 240 span seen in the tap tempo clamps is 140; this one host notification is
    // the baseline.
    processor.apvts.getParameter (ParamIDs::atmosphere_bpm)->setValueNotifyingHost (0.5f);   // 140 BPM
    ASSERT_EQ (counter.changes, 1);

    // Called directly rather than waiting for the timer. The box takes the new value, and the
    // count staying at 1 shows that this update is not sent back to the host.
    bar.timerCallback();
    EXPECT_NEAR (bar.bpmBox.getValue(), 140.0, 1.0e-4);
    EXPECT_EQ (counter.changes, 1);

    // The user's edits still reach the parameter, and "RESET" gives 120.
    bar.bpmBox.setValue (100.0, true);
    EXPECT_NEAR (plain (processor, ParamIDs::atmosphere_bpm), 100.0f, 1.0e-3f);
    bar.resetBpm();
    EXPECT_NEAR (plain (processor, ParamIDs::atmosphere_bpm), 120.0f, 1.0e-3f);
}

TEST (TopBar, ShowsTheUpdateHintWhenTheCheckReportsOne)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    // Declared before the bar, so it is destroyed after it and the bar never points at a destroyed
    // look-and-feel.
    ZorvikLookAndFeel lookAndFeel;   // the bar draws in its look-and-feel's theme colours, as in the editor
    TopBar bar (processor.apvts, processor);
    bar.setBounds (0, 0, 1176, 32);
    bar.setLookAndFeel (&lookAndFeel);
    // A first poll with no update reported leaves the hint off and the plain tooltip.
    bar.timerCallback();
    EXPECT_FALSE (bar.isUpdateHintShown());
    EXPECT_EQ (bar.settingsButton.getTooltip(), TopBar::getSettingsTooltip());

    // The flag is set on the processor directly, and the next poll shows both the hint and the
    // longer tooltip.
    processor.updateChecker.updateAvailable = true;
    bar.timerCallback();
    EXPECT_TRUE (bar.isUpdateHintShown());
    EXPECT_EQ (bar.settingsButton.getTooltip(), "Settings -- an update is available, see About");

    // The dot sits right of the settings button, in the accent.
    const auto image = testsupport::snapshot (bar);
    // The settings button is 32 wide, so x 36 is 4 px to its right, and y 16 is the middle of the
    // 32 px bar.
    EXPECT_EQ (testsupport::pixelAt (image, 36, 16), getCurrentThemePalette().accent);
    // Set back so the processor ends with the flag as it began.
    processor.updateChecker.updateAvailable = false;
}

//==============================================================================
TEST (MainView, OpeningTheEditorChangesNoParameterAndShowsTheRestoredChoices)
{
    EditorHarness harness;
    auto& processor = harness.processor();

    struct Choice { int module; const char* id; float value; };
    // The values are choice indices in plain units, and the same numbers are expected as the
    // selectors' item indices later on.
    const Choice restored[] = {
        { MainView::control,    ParamIDs::control_compressor_curve, 2 },
        { MainView::character,  ParamIDs::character_eq_curve,       4 },
        { MainView::atmosphere, ParamIDs::atmosphere_reverb_curve,  5 },
        { MainView::texture,    ParamIDs::power_preset_type,        3 },
        { MainView::motion,     ParamIDs::motion_preset_type,       1 },
    };

    for (const auto& c : restored)
        setPlain (processor, c.id, c.value);

    setPlain (processor, ParamIDs::atmosphere_reverb_decay, 3.0f);
    setPlain (processor, ParamIDs::atmosphere_bpm, 97.0f);

    // Through the state, as a host restores a project.
    const auto saved = stateOf (processor);
    processor.setStateInformation (saved.getData(), (int) saved.getSize());

    // Attached only after the restore, so any change it counts comes from opening the editor.
    ParameterChangeCounter counter (processor);
    harness.openEditor();
    auto& view = mainViewOf (harness);
    pumpMessages (250);   // every timer of the editor has run

    // No notification and byte-equal state mean the editor's selectors and timers only showed the
    // values. The decay of 3.0 surviving shows the Atmosphere selector did not apply its entry's
    // decay while following.
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (stateOf (processor), saved);
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::atmosphere_reverb_decay), 3.0f);
    EXPECT_NEAR (view.topBar.bpmBox.getValue(), 97.0, 1.0e-4);

    for (const auto& c : restored)
        EXPECT_EQ (view.getFrame (c.module).presetSelector.getSelectedItemIndex(), (int) c.value) << c.id;

    // Closing and opening again changes nothing either.
    harness.closeEditor();
    harness.openEditor();
    pumpMessages (100);
    EXPECT_EQ (counter.changes, 0);
    EXPECT_EQ (stateOf (processor), saved);
}

TEST (MainView, SelectorsFollowTheirParametersAndApplyWhatIsChosen)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    harness.openEditor();
    auto& view = mainViewOf (harness);

    struct Change { int module; const char* id; float value; };
    const Change changes[] = {
        { MainView::control,    ParamIDs::control_compressor_curve, 6 },
        { MainView::character,  ParamIDs::character_eq_curve,       7 },
        { MainView::atmosphere, ParamIDs::atmosphere_reverb_curve,  13 },
        { MainView::texture,    ParamIDs::power_preset_type,        3 },
        { MainView::motion,     ParamIDs::motion_preset_type,       2 },
    };

    // Automation (or a binding, or a preset) moves the parameters...
    const auto decay = plain (processor, ParamIDs::atmosphere_reverb_decay);
    // Attached before the sets, so their own notifications are counted and then taken as the
    // baseline below.
    ParameterChangeCounter counter (processor);

    for (const auto& c : changes)
        setPlain (processor, c.id, c.value);

    // Anything counted after this point would be the editor writing back while it follows the
    // parameters.
    const auto before = counter.changes.load();
    pumpMessages (250);

    // ...the selectors show it, and nothing is written back (the decay keeps its value).
    EXPECT_EQ (counter.changes, before);

    for (const auto& c : changes)
        EXPECT_EQ (view.getFrame (c.module).presetSelector.getSelectedItemIndex(), (int) c.value) << c.id;

    // The decay is unchanged because following a curve parameter does not apply the entry the way
    // a user's choice does, as the next step shows.
    EXPECT_EQ (plain (processor, ParamIDs::atmosphere_reverb_decay), decay);

    // Choosing an entry applies it, the Atmosphere decay included.
    view.atmosphereFrame.presetSelector.setSelectedItemIndex (8, juce::sendNotificationAsync);
    pumpMessages (50);
    EXPECT_EQ (plain (processor, ParamIDs::atmosphere_reverb_curve), 8.0f);
    EXPECT_FLOAT_EQ (plain (processor, ParamIDs::atmosphere_reverb_decay), 10.0f);

    // "<" and ">" step from the entry shown, which came from the parameter.
    view.textureFrame.nextPresetButton.triggerClick();
    pumpMessages (50);
    EXPECT_EQ (plain (processor, ParamIDs::power_preset_type), 4.0f);
    view.controlFrame.previousPresetButton.triggerClick();
    pumpMessages (50);
    EXPECT_EQ (plain (processor, ParamIDs::control_compressor_curve), 5.0f);

    // A choice whose change message is still on its way is not undone by the follower.
    view.characterFrame.presetSelector.setSelectedItemIndex (2, juce::sendNotificationAsync);
    view.showParameterChoicesInSelectors();
    pumpMessages (50);
    EXPECT_EQ (plain (processor, ParamIDs::character_eq_curve), 2.0f);
    EXPECT_EQ (view.characterFrame.presetSelector.getSelectedItemIndex(), 2);
}

TEST (MainView, StateSavedWithTheEditorOpenEqualsStateSavedWithItClosed)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    setPlain (processor, ParamIDs::atmosphere_reverb_curve, 9.0f);
    setPlain (processor, ParamIDs::atmosphere_reverb_decay, 4.5f);
    setPlain (processor, ParamIDs::global_voice_mute, 1.0f);
    setPlain (processor, ParamIDs::control_gain_db, -7.5f);
    setPlain (processor, ParamIDs::power_active, 0.0f);
    // Running an audio block before saving lets anything the audio pass writes to the state
    // already be in the state saved with the editor closed.
    harness.runAudioBlock();
    const auto closed = stateOf (processor);

    harness.openEditor();
    // Several rounds of audio and message pumping give the editor's timers and the audio path time
    // to touch the state, if they would.
    for (int i = 0; i < 5; ++i)
    {
        harness.runAudioBlock();
        pumpMessages (30);
    }

    EXPECT_EQ (stateOf (processor), closed);
}

//==============================================================================
TEST (MainView, BypassAndGainControlsDriveTheirModule)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    harness.openEditor();
    auto& view = mainViewOf (harness);

    struct Module { int module; const char* gainId; const char* activeId; };
    const Module modules[] = {
        { MainView::control,    ParamIDs::control_gain_db,    ParamIDs::control_active },
        { MainView::character,  ParamIDs::character_gain_db,  ParamIDs::character_active },
        { MainView::atmosphere, ParamIDs::atmosphere_gain_db, ParamIDs::atmosphere_active },
        { MainView::texture,    ParamIDs::power_gain_db,      ParamIDs::power_active },
        { MainView::motion,     ParamIDs::motion_gain_db,     ParamIDs::motion_active },
    };

    for (const auto& m : modules)
    {
        SCOPED_TRACE (m.gainId);
        auto& frame = view.getFrame (m.module);

        // Synchronous notification makes the parameter follow before the next line reads it.
        frame.gainKnob.slider.setValue (6.0, juce::sendNotificationSync);
        EXPECT_NEAR (plain (processor, m.gainId), 6.0f, 1.0e-4f);

        // The toggle shows the module as active, so turning it off writes 0 to the active
        // parameter.
        frame.bypassButton.setToggleState (false, juce::sendNotificationSync);
        EXPECT_EQ (plain (processor, m.activeId), 0.0f);

        // Restores the module to active, with the message loop pumped before the check.
        view.resetModuleActive (m.module);
        pumpMessages (20);
        EXPECT_EQ (plain (processor, m.activeId), 1.0f);
    }
}

//==============================================================================
TEST (BottomBar, MapsLevelsOntoTheMeter)
{
    struct Case { float db, fill; };
    // The expected values follow a linear map from -48 to 0 dBFS onto 0..1: -24 gives 0.5 and -6
    // gives 42 / 48 = 0.875. Levels at or below -48 give 0, and levels above 0 give 1.
    const Case cases[] = { { -100.0f, 0.0f }, { -48.0f, 0.0f }, { -24.0f, 0.5f }, { -6.0f, 0.875f }, { 0.0f, 1.0f }, { 3.0f, 1.0f } };

    for (const auto& c : cases)
        EXPECT_FLOAT_EQ (BottomBar::levelDbToMeter (c.db), c.fill) << c.db << " dBFS";
}

TEST (BottomBar, MetersShowASineAndAShortPeakBetweenTwoReads)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    // With every module switched off, the output carries the input, and both meters are expected
    // to read alike.
    for (auto* id : { ParamIDs::control_active, ParamIDs::character_active, ParamIDs::atmosphere_active,
                      ParamIDs::power_active, ParamIDs::motion_active })
        setPlain (processor, id, 0.0f);

    processor.prepareToPlay (48000.0, 32);

    NoHoverTarget hover;
    // The level sources are lambdas that call the processor, so the bar reads whatever the last
    // processBlock measured.
    BottomBar bar (hover, processor.apvts,
                   [&processor] { return processor.getInputLevelDb(); },
                   [&processor] { return processor.getOutputLevelDb(); },
                   processor.midiLearnEngine, processor.hotkeyLearnEngine);

    juce::MidiBuffer midi;
    juce::AudioBuffer<float> block (2, 32);
    double phase = 0.0;

    // A 0.5 sine (-6.02 dBFS) for a 33 ms meter period.
    for (int b = 0; b < 50; ++b)
    {
        for (int i = 0; i < 32; ++i, phase += juce::MathConstants<double>::twoPi * 1000.0 / 48000.0)
            for (int ch = 0; ch < 2; ++ch)
                block.setSample (ch, i, 0.5f * (float) std::sin (phase));

        processor.processBlock (block, midi);
    }

    bar.timerCallback();
    // 0.5 is -6.02 dBFS, which maps to (48 - 6.02) / 48, about 0.875.
    const auto sineFill = BottomBar::levelDbToMeter (juce::Decibels::gainToDecibels (0.5f));
    EXPECT_NEAR (bar.inputMeter.getLevel(), sineFill, 0.002f);
    EXPECT_NEAR (bar.outputMeter.getLevel(), sineFill, 0.002f);

    // A clickBlock of -1 matches no block, so such a call is all silence.
    const auto silentBlocks = [&] (int count, int clickBlock)
    {
        for (int b = 0; b < count; ++b)
        {
            block.clear();
            if (b == clickBlock)
                block.setSample (1, 7, 0.25f);
            processor.processBlock (block, midi);
        }
    };

    // Let the output's latency run out, then one click of -12 dBFS in the tenth of
    // fifty silent blocks still shows.
    silentBlocks (10, -1);
    bar.timerCallback();
    // The click comes in block 10 and is followed by forty silent blocks, yet the next read still
    // shows its peak, held since the previous read.
    silentBlocks (50, 10);
    bar.timerCallback();
    const auto clickFill = BottomBar::levelDbToMeter (juce::Decibels::gainToDecibels (0.25f));
    EXPECT_NEAR (bar.inputMeter.getLevel(), clickFill, 0.002f);
    EXPECT_NEAR (bar.outputMeter.getLevel(), clickFill, 0.002f);

    // Silence afterwards empties the meters at the next read.
    silentBlocks (10, -1);
    bar.timerCallback();
    EXPECT_EQ (bar.inputMeter.getLevel(), 0.0f);
    EXPECT_EQ (bar.outputMeter.getLevel(), 0.0f);
}

TEST (BottomBar, MuteAndGainKnobsDriveTheirParameters)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    harness.openEditor();
    auto& bar = mainViewOf (harness).bottomBar;

    bar.muteButton.triggerClick();
    pumpMessages (20);
    EXPECT_EQ (plain (processor, ParamIDs::global_voice_mute), 1.0f);
    // The mute button's on colour is checked against a fixed value.
    EXPECT_EQ (bar.muteButton.findColour (juce::TextButton::buttonOnColourId), juce::Colour (0xffe00000));

    bar.inputKnob.slider.setValue (-6.0, juce::sendNotificationSync);
    bar.outputKnob.slider.setValue (4.0, juce::sendNotificationSync);
    EXPECT_NEAR (plain (processor, ParamIDs::global_input_gain_db), -6.0f, 1.0e-4f);
    EXPECT_NEAR (plain (processor, ParamIDs::global_output_gain_db), 4.0f, 1.0e-4f);
}

//==============================================================================
TEST (MainView, ThemeNineGivesEachModuleItsAccentAndOtherThemesClearThem)
{
    EditorHarness harness;
    harness.openEditor();
    auto& view = mainViewOf (harness);

    // One value per module, in module index order, matching the frames' outlines under theme 9.
    const juce::uint32 accents[] = { 0xffa7e00b, 0xff25b0e9, 0xffee1489, 0xffcc823d, 0xff9b5de5 };

    {
        // The inner block keeps theme 9 to these checks; theme 2 is set after it.
        testsupport::ScopedTheme theme (9);

        for (int m = 0; m < MainView::numModules; ++m)
        {
            auto& slider = view.getFrame (m).gainKnob.slider;
            EXPECT_EQ (view.getFrame (m).getOutlineColour(), juce::Colour (accents[m])) << m;
            // Every module's gain knob except Motion's gets its own fill colour under theme 9.
            EXPECT_EQ (slider.isColourSpecified (juce::Slider::rotarySliderFillColourId), m != MainView::motion) << m;
        }

        // The input knob takes the first module's accent, and the output knob takes the third's.
        EXPECT_EQ (view.bottomBar.inputKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (accents[0]));
        EXPECT_EQ (view.bottomBar.outputKnob.slider.findColour (juce::Slider::rotarySliderFillColourId), juce::Colour (accents[2]));
    }

    testsupport::ScopedTheme other (2);

    for (int m = 0; m < MainView::numModules; ++m)
    {
        // Under another theme the outlines become fully transparent and the knob fill colours are
        // cleared, so the theme's own colours apply.
        EXPECT_EQ (view.getFrame (m).getOutlineColour().getAlpha(), 0) << m;
        EXPECT_FALSE (view.getFrame (m).gainKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId)) << m;
    }

    EXPECT_FALSE (view.bottomBar.inputKnob.slider.isColourSpecified (juce::Slider::rotarySliderFillColourId));
}

TEST (MainView, ThemeChosenFromTheMenuChangesTheFileAndThePixels)
{
    // Starting from theme 0 gives a known background to compare the later pixels with.
    testsupport::ScopedTheme start (0);
    EditorHarness harness;
    harness.openEditor();
    harness.showOnDesktop();
    auto& view = mainViewOf (harness);

    const auto before = harness.snapshot();
    view.topBar.themesButton.triggerClick();
    pumpMessages (100);

    // Item 4 of the menu is theme 3; the keyboard walks there and picks it.
    auto* menuWindow = [] () -> juce::Component*
    {
        for (auto* window : testsupport::desktopWindows())
            if (window->getName() == "menu" || dynamic_cast<juce::ResizableWindow*> (window) == nullptr)
                if (window->isShowing() && dynamic_cast<juce::AudioProcessorEditor*> (window) == nullptr)
                    return window;
        return nullptr;
    }();

    ASSERT_NE (menuWindow, nullptr);

    // Four down presses reach item 4, which is theme 3, and return picks it.
    for (int i = 0; i < 4; ++i)
        testsupport::Input::key (*menuWindow, juce::KeyPress (juce::KeyPress::downKey));

    testsupport::Input::key (*menuWindow, juce::KeyPress (juce::KeyPress::returnKey));
    pumpMessages (100);

    EXPECT_EQ (getCurrentThemeIndex(), 3);
    // The settings file holds the chosen index as plain text.
    EXPECT_EQ (getThemeSettingsFile().loadFileAsString(), "3");

    const auto after = harness.snapshot();
    // (2, 2) lies inside the 12 px margin around the bars, so it shows the view's background in
    // each theme.
    EXPECT_EQ (testsupport::pixelAt (before, 2, 2), getThemePalette (0).background);
    EXPECT_EQ (testsupport::pixelAt (after, 2, 2), getThemePalette (3).background);
}

TEST (MainView, SnapshotsInEveryTheme)
{
    EditorHarness harness;
    harness.openEditor();
    // Set so the update hint dot appears in every snapshot; cleared at the end of the test.
    harness.processor().updateChecker.updateAvailable = true;   // the hint dot shows too
    pumpMessages (100);

    juce::Image previous;

    for (int theme = 0; theme < numThemes; ++theme)
    {
        testsupport::ScopedTheme scoped (theme);
        const auto image = harness.snapshot();
        testsupport::writeSnapshot (image, "main-view-theme-" + juce::String (theme));

        // Each theme repaints the view: a frame's title and panel follow it.
        if (previous.isValid())
            EXPECT_NE (testsupport::pixelAt (image, 120, 300), testsupport::pixelAt (previous, 120, 300)) << theme;

        previous = image;
    }

    harness.processor().updateChecker.updateAvailable = false;
}

TEST (MainView, ClosingTheEditorWithAPopupOpenClosesIt)
{
    EditorHarness harness;
    harness.openEditor();
    harness.showOnDesktop();
    auto& view = mainViewOf (harness);

    // A right click on the bypass button opens a callout box on the desktop.
    testsupport::Input::rightClick (view.controlFrame.bypassButton);
    pumpMessages (50);
    ASSERT_NE (testsupport::findDesktopWindow<juce::CallOutBox>(), nullptr);

    // Closing the editor must dismiss the open box too, rather than leave it on the desktop.
    harness.closeEditor();
    pumpMessages (50);
    EXPECT_EQ (testsupport::findDesktopWindow<juce::CallOutBox>(), nullptr);
}

TEST (MainView, RightClickPopupsResetAndOfferLearningWhereTheControlIsBindable)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    harness.openEditor();
    harness.showOnDesktop();
    auto& view = mainViewOf (harness);

    struct Case
    {
        const char* what;
        juce::Component* target;
        const char* id;
        float before, afterReset;
        bool learnRows;
    };

    // Each value before the click differs from its reset value, so the reset is visible. Only the
    // toggles, bypass and MUTE, offer the learn rows.
    const Case cases[] = {
        { "module bypass", &view.controlFrame.bypassButton,   ParamIDs::control_active,        0.0f,  1.0f,   true },
        { "module gain",   &view.motionFrame.gainKnob.slider, ParamIDs::motion_gain_db,        6.0f,  0.0f,   false },
        { "MUTE",          &view.bottomBar.muteButton,        ParamIDs::global_voice_mute,     1.0f,  0.0f,   true },
        { "input gain",    &view.bottomBar.inputKnob.slider,  ParamIDs::global_input_gain_db,  -6.0f, 0.0f,   false },
        { "output gain",   &view.bottomBar.outputKnob.slider, ParamIDs::global_output_gain_db, 3.0f,  0.0f,   false },
        { "tempo box",     &view.topBar.bpmBox,               ParamIDs::atmosphere_bpm,        90.0f, 120.0f, false },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.what);
        setPlain (processor, c.id, c.before);
        // The tempo box takes new values from its timer, so messages are pumped long enough for it
        // to run.
        pumpMessages (120);   // the tempo box takes the value from its timer

        testsupport::Input::rightClick (*c.target);
        pumpMessages (50);
        auto* box = testsupport::findDesktopWindow<juce::CallOutBox>();
        ASSERT_NE (box, nullptr);

        auto* reset = testsupport::findButtonWithText (*box, "RESET");
        ASSERT_NE (reset, nullptr);
        // The RESET button's container is 152 high with the learn rows and 40 without them.
        EXPECT_EQ (reset->getParentComponent()->getHeight(), c.learnRows ? 152 : 40);
        // Learn rows, whether or not an earlier test left a binding for the parameter.
        const auto hasButton = [box] (const char* unbound, const char* bound)
        {
            return testsupport::findButtonWithText (*box, unbound) != nullptr
                || testsupport::findButtonWithText (*box, bound) != nullptr;
        };

        EXPECT_EQ (hasButton ("MIDI Learn", "Remove MIDI Learn"), c.learnRows);
        EXPECT_EQ (hasButton ("Hotkey Learn", "Remove Hotkey"), c.learnRows);

        // The right press itself moved nothing.
        EXPECT_NEAR (plain (processor, c.id), c.before, 1.0e-4f);

        // The reset writes the default and closes the box.
        reset->triggerClick();
        pumpMessages (50);
        EXPECT_NEAR (plain (processor, c.id), c.afterReset, 1.0e-4f);
        EXPECT_EQ (testsupport::findDesktopWindow<juce::CallOutBox>(), nullptr);
    }
}

TEST (MainView, HoverHelpShowsInTheTopBarWhileTheMouseIsOverAControl)
{
    EditorHarness harness;
    harness.openEditor();
    harness.showOnDesktop();
    auto& view = mainViewOf (harness);
    auto& label = view.topBar.hoverLabel;

    struct Case { juce::Component* control; const char* text; };
    const Case cases[] = {
        { &view.topBar.tapButton,        "Tap in rhythm (a few times) to set the BPM" },
        { &view.topBar.bpmBox,           "BPM -- tempo used to convert Delay's Rate into real time" },
        { &view.textureFrame.gainKnob,   "Texture gain -- post-effect trim, rarely needed" },
        { &view.motionFrame.bypassButton, "Bypass Motion" },
        { &view.bottomBar.outputKnob,    "Output gain -- trims level after the full chain" },
        { &view.controlContent,          nullptr },   // no help here: the line goes away
    };

    // The X server's own pointer is moved along, so that a window appearing or going
    // elsewhere cannot report the pointer somewhere else in between.
    const auto moveTo = [] (juce::Component& c)
    {
        juce::Desktop::setMousePosition (c.getScreenBounds().getCentre());
        testsupport::Input::moveTo (c);
        pumpMessages (20);
    };

    // Starting over the Character content makes the first case a real move onto the tap button.
    moveTo (view.characterContent);

    for (const auto& c : cases)
    {
        moveTo (*c.control);

        // The Control content has no help text, so the label is hidden there rather than left
        // showing the previous control's help.
        if (c.text == nullptr)
        {
            EXPECT_FALSE (label.isVisible());
            continue;
        }

        EXPECT_TRUE (label.isVisible()) << c.text;
        EXPECT_EQ (label.getText(), juce::String (c.text));
    }
}

TEST (ModuleFrame, PaintsItsPanelOutlineAndTitleIconByTheme)
{
    struct Case { int theme; juce::Colour fill; bool icon; };
    // Themes 4 and 6 draw a translucent black panel over the picture, and themes 7 and 9 draw
    // their panel at alpha 230. Only theme 6 draws the accent-coloured icon after the title.
    const Case cases[] = {
        { 0, getThemePalette (0).panel,                            false },
        { 3, getThemePalette (3).panel,                            false },
        { 4, juce::Colours::black.withAlpha ((juce::uint8) 140),   false },   // dark over the picture
        { 6, juce::Colours::black.withAlpha ((juce::uint8) 140),   true },
        { 7, getThemePalette (7).panel.withAlpha ((juce::uint8) 230), false },
        { 9, getThemePalette (9).panel.withAlpha ((juce::uint8) 230), false },
    };

    // Allows 1 in alpha and 2 in each colour channel, because a translucent fill over a background
    // may round differently.
    const auto near = [] (juce::Colour a, juce::Colour b)
    {
        return std::abs (a.getAlpha() - b.getAlpha()) <= 1 && std::abs (a.getRed() - b.getRed()) <= 2
            && std::abs (a.getGreen() - b.getGreen()) <= 2 && std::abs (a.getBlue() - b.getBlue()) <= 2;
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.theme);
        testsupport::ScopedTheme theme (c.theme);
        NoHoverTarget hover;
        juce::Component page;
        ZorvikLookAndFeel lookAndFeel;   // the frame draws in its look-and-feel's theme colours, as in the editor
        ModuleFrame frame ("Motion", "FX", { "a" }, page, hover, true, true, true);
        frame.setBounds (0, 0, 227, 400);
        frame.setLookAndFeel (&lookAndFeel);

        auto image = testsupport::snapshot (frame);
        // (100, 300) lies in the content area, 10..217 by 102..390, where the empty page lets the
        // frame's panel show through.
        const auto fill = testsupport::pixelAt (image, 100, 300);
        EXPECT_TRUE (near (fill, c.fill)) << fill.toDisplayString (true) << " instead of " << c.fill.toDisplayString (true);
        // The left edge at x 0 is the outline, in the theme's outline colour.
        EXPECT_EQ (testsupport::pixelAt (image, 0, 200), getThemePalette (c.theme).outline);

        // The icon sits 6 px after the title text, centred on the title's line.
        const auto iconX = frame.titleLabel.getX() + (int) frame.titleLabel.getFont().getStringWidthFloat ("Motion") + 6;
        const auto iconY = frame.titleLabel.getY() + frame.titleLabel.getHeight() / 2 - 7;
        bool accentInIconSquare = false;

        for (int y = iconY; y < iconY + 14; ++y)
            for (int x = iconX; x < iconX + 14; ++x)
                accentInIconSquare = accentInIconSquare || testsupport::pixelAt (image, x, y) == getThemePalette (c.theme).accent;

        EXPECT_EQ (accentInIconSquare, c.icon);

        // A colour set on the frame replaces the theme's outline on the next paint.
        frame.setOutlineColour (juce::Colour (0xff9b5de5));
        image = testsupport::snapshot (frame);
        EXPECT_EQ (testsupport::pixelAt (image, 0, 200), juce::Colour (0xff9b5de5));
    }
}

TEST (BottomBar, ANarrowBarLeavesTheLogoNoRoom)
{
    EditorHarness harness;
    auto& processor = harness.processor();
    NoHoverTarget hover;
    // Empty function objects stand for no level sources at all.
    BottomBar bar (hover, processor.apvts, {}, {}, processor.midiLearnEngine, processor.hotkeyLearnEngine);
    // At 200 px the two knobs and meters use up the width, and the logo area comes out empty.
    bar.setBounds (0, 0, 200, 56);

    EXPECT_TRUE (bar.getLogoArea().isEmpty());
    EXPECT_TRUE (testsupport::snapshot (bar).isValid());

    // Without level sources the meters simply stay empty.
    bar.timerCallback();
    // With no level sources, a poll leaves the meter at 0 rather than failing.
    EXPECT_EQ (bar.inputMeter.getLevel(), 0.0f);
}
