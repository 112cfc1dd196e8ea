/*
 * Tests of the right-click handlers and the hover help attachment, run against a real editor shown
 * on the desktop through EditorHarness. Simulated presses, drags and keys from Input reach
 * controls the way a user's would, and pumpMessages or runMessageLoopUntil let asynchronous popups
 * open and close before each check. Popup rows are read back from the CallOutBox the handler
 * reports, and HostWrites counts every parameter change and gesture begin the processor announces.
 * The tests that check binding rows write the binding files before the harness is built, and every
 * handler is destroyed before the control it watches.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "engine/ParamIDs.h"
#include "ui/MainView.h"
#include "ui/widgets/AirCharacterSwitch.h"
#include "ui/widgets/ControlButton.h"
#include "ui/widgets/ControlSlider.h"
#include "ui/widgets/DragValueBox.h"
#include "ui/widgets/HoverInfoAttachment.h"
#include "ui/widgets/PowerButton.h"
#include "ui/widgets/RangeSliderRightClickReset.h"
#include "ui/widgets/RightClickReset.h"
#include "ui/widgets/RotaryKnob.h"

using namespace testsupport;
using Attachment = juce::AudioProcessorValueTreeState::SliderAttachment;

namespace
{
    // boundParam is the only parameter the binding files below tie to anything (CC 7 on channel 3,
    // key code 65). freeParam has no entry in either file. gainParam is continuous, so a drag can
    // visibly move it.
    const juce::String boundParam = ParamIDs::control_active;
    const juce::String freeParam = ParamIDs::character_active;
    const juce::String gainParam = ParamIDs::global_output_gain_db;

    /** Binding files as a user who bound the Control switch would have them. */
    void writeBindingFiles()
    {
        // Clearing first means no file left by an earlier test can add bindings. Both files name
        // control_active, which is what makes boundParam show its rows as bound.
        clearSettingsFolder();
        writeFile (settingsFolder().getChildFile ("midiBindings.json"),
                   R"([{"type":"parameter","channel":3,"isNoteOn":false,"ccOrNote":7,"paramID":"control_active","padIndex":-1}])");
        writeFile (settingsFolder().getChildFile ("hotkeyBindings.json"),
                   R"([{"type":"parameter","keyCode":65,"modifiers":0,"paramID":"control_active","padIndex":-1}])");
    }

    /** A page inside the editor: controls attached to parameters, each with its reset
        handler, deleted in the order owners follow (handlers before controls). */
    struct TestPage : juce::Component
    {
        // Three sliders share gainParam, each with its own attachment and its own handler. All
        // three handlers bump the single resets counter, so a test can check that no control of
        // the page reset anything.
        TestPage (ZorvikAudioProcessor& p, juce::Component& editor)
            : processor (p)
        {
            for (auto* s : { &horizontal, &vertical })
                addAndMakeVisible (s);

            horizontal.setSliderStyle (juce::Slider::LinearHorizontal);
            vertical.setSliderStyle (juce::Slider::LinearVertical);
            addAndMakeVisible (knob);

            // Because all three attach the same parameter, a value change made through any one of
            // them shows in plainValue (gainParam).
            attachments.push_back (std::make_unique<Attachment> (p.apvts, gainParam, horizontal));
            attachments.push_back (std::make_unique<Attachment> (p.apvts, gainParam, vertical));
            attachments.push_back (std::make_unique<Attachment> (p.apvts, gainParam, knob.slider));

            // The lambda captures this, so every handler must be destroyed before the page is. The
            // destructor guarantees that.
            auto reset = [this] { ++resets; };
            handlers.push_back (std::make_unique<RightClickReset> (horizontal, reset, &p.midiLearnEngine, &p.hotkeyLearnEngine, gainParam));
            handlers.push_back (std::make_unique<RightClickReset> (vertical, reset, &p.midiLearnEngine, &p.hotkeyLearnEngine, gainParam));
            handlers.push_back (std::make_unique<RightClickReset> (knob.slider, reset, &p.midiLearnEngine, &p.hotkeyLearnEngine, gainParam));

            editor.addAndMakeVisible (this);
            setBounds (20, 20, 600, 300);
            horizontal.setBounds (10, 10, 300, 24);
            vertical.setBounds (10, 50, 24, 200);
            knob.setBounds (100, 60, 60, 76);
        }

        // Handlers go first, then attachments, and both before the sliders, which as members die
        // only after this body. Writing the order here keeps it even if the member declarations
        // are reordered.
        ~TestPage() override
        {
            handlers.clear();
            attachments.clear();
        }

        ZorvikAudioProcessor& processor;
        ControlSlider horizontal, vertical;
        RotaryKnob knob { "Gain", false };
        std::vector<std::unique_ptr<Attachment>> attachments;
        std::vector<std::unique_ptr<RightClickReset>> handlers;
        int resets = 0;
    };

    // Shows the harness as soon as it is built, so each test that uses it starts with an editor
    // that is on screen.
    struct ShownEditor
    {
        ShownEditor()  { harness.showOnDesktop(); }

        EditorHarness harness;
    };

    // Returns the open CallOutBox's first child, which the tests treat as the panel of rows. It
    // returns nullptr when no popup is open or the box has no children yet.
    juce::Component* popupContent (RightClickReset& handler)
    {
        auto* box = handler.getOpenPopup();
        return box != nullptr && box->getNumChildComponents() > 0 ? box->getChildComponent (0) : nullptr;
    }

    // Collects row captions in child order. Hidden children are skipped, so rows a handler only
    // hides don't count. A child is tested as a Button before it is tested as a Label, and any
    // other component type is ignored.
    std::vector<juce::String> rowTexts (juce::Component& content)
    {
        std::vector<juce::String> texts;

        for (auto* child : content.getChildren())
        {
            if (! child->isVisible())
                continue;

            if (auto* button = dynamic_cast<juce::Button*> (child))
                texts.push_back (button->getButtonText());
            else if (auto* label = dynamic_cast<juce::Label*> (child))
                texts.push_back (label->getText());
        }

        return texts;
    }

    // An empty shown string means hidden, because hideHoverInfo clears it. The two counters let a
    // test prove that no call happened at all.
    struct RecordingHoverTarget : HoverInfoTarget
    {
        void showHoverInfo (const juce::String& text) override   { shown = text; ++shows; }
        void hideHoverInfo() override                             { shown = {}; ++hides; }
        juce::String shown;
        int shows = 0, hides = 0;
    };

    /** Every parameter write and gesture that reaches the host. */
    struct HostWrites : juce::AudioProcessorListener
    {
        // Registers on construction and unregisters on destruction, so only writes made during the
        // object's life are counted. Value changes and gesture begins add to the same count. count
        // is atomic because JUCE may deliver parameter callbacks on threads other than the message
        // thread.
        explicit HostWrites (juce::AudioProcessor& p) : processor (p)  { processor.addListener (this); }
        ~HostWrites() override                                        { processor.removeListener (this); }

        void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override      { ++count; }
        void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int) override  { ++count; }
        void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override     {}

        juce::AudioProcessor& processor;
        std::atomic<int> count { 0 };
    };
} // namespace

// Each case builds a handler through a different constructor form and checks the popup's fixed
// width of 175, its height and its visible rows. The height grows with the engines present: 40 for
// RESET alone, 96 with one engine and 152 with two. That is 56 more per engine, for its label and
// button.
TEST (RightClickReset, PopupRowsAndLabelsComeFromTheBindingFiles)
{
    writeBindingFiles();
    ShownEditor shown;
    auto& processor = shown.harness.processor();
    auto& editor = shown.harness.editor();

    juce::TextButton target ("target");
    editor.addAndMakeVisible (target);
    target.setBounds (300, 300, 80, 24);

    using Texts = std::vector<juce::String>;
    struct Case
    {
        const char* what;
        std::function<std::unique_ptr<RightClickReset>()> make;
        int height;
        Texts rows;
    };

    auto& midi = processor.midiLearnEngine;
    auto& keys = processor.hotkeyLearnEngine;
    // The "engines without a parameter" case passes both engines but an empty ID, and expects the
    // same single-row popup as passing no engines at all.
    const Case cases[] {
        { "both engines, bound", [&] { return std::make_unique<RightClickReset> (target, nullptr, &midi, &keys, boundParam); }, 152,
          Texts { "RESET", "CC 7 (Ch 3)", "Remove MIDI Learn", "Key: A", "Remove Hotkey" } },
        { "both engines, unbound", [&] { return std::make_unique<RightClickReset> (target, nullptr, &midi, &keys, freeParam); }, 152,
          Texts { "RESET", "Not bound", "MIDI Learn", "Not bound", "Hotkey Learn" } },
        { "MIDI only", [&] { return std::make_unique<RightClickReset> (target, nullptr, &midi, boundParam); }, 96,
          Texts { "RESET", "CC 7 (Ch 3)", "Remove MIDI Learn" } },
        { "no engines", [&] { return std::make_unique<RightClickReset> (target, nullptr); }, 40,
          Texts { "RESET" } },
        { "engines without a parameter", [&] { return std::make_unique<RightClickReset> (target, nullptr, &midi, &keys, juce::String()); }, 40,
          Texts { "RESET" } },
    };

    for (const auto& c : cases)
    {
        auto handler = c.make();
        // Each case right-clicks the same target button, so the case's handler is the only one
        // attached to it at that moment.
        Input::rightClick (target);
        auto* content = popupContent (*handler);
        ASSERT_NE (content, nullptr) << c.what;
        EXPECT_EQ (content->getWidth(), 175) << c.what;
        EXPECT_EQ (content->getHeight(), c.height) << c.what;
        EXPECT_EQ (rowTexts (*content), c.rows) << c.what;
        EXPECT_EQ (&content->getLookAndFeel(), &editor.getLookAndFeel()) << "rows in the editor's colours";

        // A snapshot is written only for the two-engine cases, where all five rows are present.
        if (c.height == 152)
            writeSnapshot (snapshot (*handler->getOpenPopup()), "right-click-popup");

        // Destroying the handler must also close its popup. The pumped messages give any
        // asynchronous teardown time to finish before the desktop is searched.
        handler.reset();
        pumpMessages (20);
        EXPECT_EQ (findDesktopWindow<juce::CallOutBox>(), nullptr) << c.what << ": closed with its handler";
    }
}

TEST (RightClickReset, LeftClickOpensNothing)
{
    ShownEditor shown;
    juce::TextButton target ("target");
    shown.harness.editor().addAndMakeVisible (target);
    target.setBounds (300, 300, 80, 24);
    RightClickReset handler (target, nullptr);

    // A plain left click, with messages pumped, must leave the handler without a popup and the
    // desktop without a CallOutBox.
    Input::click (target);
    pumpMessages (20);
    EXPECT_EQ (handler.getOpenPopup(), nullptr);
    EXPECT_EQ (findDesktopWindow<juce::CallOutBox>(), nullptr);
}

TEST (RightClickReset, RightClicksNeverChangeAValue)
{
    ShownEditor shown;
    auto& processor = shown.harness.processor();
    TestPage page (processor, shown.harness.editor());
    const float before = shown.harness.plainValue (gainParam);

    struct Case { const char* what; juce::Component* control; juce::Point<float> at, dragTo; };
    // Each drag starts near an end of its control and heads past it, so a left drag from these
    // points would push the value to a limit. A right drag must leave gainParam exactly where it
    // was.
    const Case cases[] {
        { "horizontal slider, far right", &page.horizontal, { 290.0f, 12.0f }, { 295.0f, 12.0f } },
        { "horizontal slider, far left", &page.horizontal, { 4.0f, 12.0f }, { -80.0f, 12.0f } },
        { "vertical slider, top", &page.vertical, { 12.0f, 4.0f }, { 12.0f, -50.0f } },
        { "knob, dragged up", &page.knob.slider, { 30.0f, 30.0f }, { 30.0f, -200.0f } },
    };

    for (const auto& c : cases)
    {
        Input::drag (*c.control, c.at, c.dragTo, juce::ModifierKeys::rightButtonModifier);
        pumpMessages (30);
        EXPECT_FLOAT_EQ (shown.harness.plainValue (gainParam), before) << c.what;

        // Any popup the right press opened is closed before the next case, so each case starts
        // with none open.
        for (auto& handler : page.handlers)
            handler->closePopup();

        pumpMessages (20);
    }

    // The right presses may open popups, but none of them may reach the reset callback.
    EXPECT_EQ (page.resets, 0);

    // A left drag still moves the slider, so the right button is what was ignored.
    Input::drag (page.horizontal, { 150.0f, 12.0f }, { 290.0f, 12.0f });
    pumpMessages (20);
    // The same page with a left drag does move gainParam, which shows the earlier drags failed
    // only because of the button used.
    EXPECT_NE (shown.harness.plainValue (gainParam), before);
}

TEST (RightClickReset, RowsResetOrArmAndRemoveLearning)
{
    writeBindingFiles();
    ShownEditor shown;
    auto& processor = shown.harness.processor();
    auto& editor = shown.harness.editor();
    juce::TextButton target ("target");
    editor.addAndMakeVisible (target);
    target.setBounds (300, 300, 80, 24);
    int resets = 0;

    // Each call builds a fresh handler that is destroyed when the lambda returns, so every row is
    // tested from a newly opened popup. The resets counter lives outside, so it adds up across all
    // calls.
    auto clickRow = [&] (const juce::String& paramID, const juce::String& row)
    {
        RightClickReset handler (target, [&resets] { ++resets; }, &processor.midiLearnEngine, &processor.hotkeyLearnEngine, paramID);
        Input::rightClick (target);
        auto* content = popupContent (handler);
        ASSERT_NE (content, nullptr);
        auto* button = findButtonWithText (*content, row);
        ASSERT_NE (button, nullptr) << row;
        Input::click (*button);
        pumpMessages (40);
        EXPECT_EQ (handler.getOpenPopup(), nullptr) << row << " closes the popup";
    };

    // Only RESET should increment resets. The final check expecting 1 confirms that the learn and
    // remove rows never reset the value.
    clickRow (freeParam, "RESET");
    EXPECT_EQ (resets, 1);

    clickRow (freeParam, "MIDI Learn");
    EXPECT_TRUE (processor.midiLearnEngine.isLearning());

    clickRow (freeParam, "Hotkey Learn");
    EXPECT_TRUE (processor.hotkeyLearnEngine.isLearning());

    // The next key that reaches the editor becomes the binding.
    EXPECT_TRUE (Input::key (editor, juce::KeyPress ('q', {}, 'q')));
    EXPECT_FALSE (processor.hotkeyLearnEngine.describeParameterBinding (freeParam).isEmpty());

    // boundParam starts bound from the files written above. The remove rows must leave each engine
    // describing nothing for it.
    clickRow (boundParam, "Remove MIDI Learn");
    EXPECT_TRUE (processor.midiLearnEngine.describeParameterBinding (boundParam).isEmpty());

    clickRow (boundParam, "Remove Hotkey");
    EXPECT_TRUE (processor.hotkeyLearnEngine.describeParameterBinding (boundParam).isEmpty());
    EXPECT_EQ (resets, 1);
}

// Closes the editor and then the page while a popup is still open, the order in which a host
// closes its window.
TEST (RightClickReset, PopupLeftOpenWhileTheEditorCloses)
{
    EditorHarness harness;
    harness.showOnDesktop();
    auto page = std::make_unique<TestPage> (harness.processor(), harness.editor());

    Input::rightClick (page->knob.slider);
    ASSERT_NE (page->handlers[2]->getOpenPopup(), nullptr);
    // The SafePointer becomes null if the box is deleted, so the later check accepts either a
    // deleted box or one that is only hidden.
    juce::Component::SafePointer<juce::CallOutBox> box (page->handlers[2]->getOpenPopup());

    // The editor goes first, as a host closing its window does, then the page.
    harness.closeEditor();
    page.reset();
    EXPECT_TRUE (box == nullptr || ! box->isVisible());
    pumpMessages (50);
    EXPECT_EQ (findDesktopWindow<juce::CallOutBox>(), nullptr);

    // The processor, its engines and a new editor carry on.
    harness.openEditor();
    harness.runAudioBlock();
    EXPECT_FALSE (harness.processor().midiLearnEngine.isLearning());
}

// The slider is 200 wide over 0 to 100, so an x position maps to x / 2. The handler is built with
// defaults of 5 for the lower thumb and 95 for the upper.
TEST (RightClickReset, RangeSliderResetsTheNearerThumb)
{
    ShownEditor shown;
    ControlSlider range (juce::Slider::TwoValueHorizontal, juce::Slider::NoTextBox);
    shown.harness.editor().addAndMakeVisible (range);
    range.setBounds (100, 400, 200, 24);
    range.setRange (0.0, 100.0);
    RangeSliderRightClickReset reset (range, 5.0, 95.0);

    // Exact positions, delivered straight to the handler: x / width maps linearly
    // onto the range, whatever the slider's own margins.
    auto pressAt = [&] (float x, juce::ModifierKeys mods)
    {
        // The event is made by hand with the same position for the event and the mouse-down, and
        // sent straight to mouseDown, so no window or message loop is involved.
        const auto now = juce::Time::getCurrentTime();
        const juce::MouseEvent e (juce::Desktop::getInstance().getMainMouseSource(), { x, 12.0f }, mods,
                                  juce::MouseInputSource::defaultPressure, 0.0f, 0.0f, 0.0f, 0.0f,
                                  &range, &range, now, { x, 12.0f }, now, 1, false);
        reset.mouseDown (e);
    };

    struct Case { float x; juce::ModifierKeys mods; double lower, upper; };
    const auto right = juce::ModifierKeys (juce::ModifierKeys::rightButtonModifier);
    // With the thumbs at 20 and 60 the midpoint is 40. For example, x = 80 maps to 40, a tie,
    // which resets the lower thumb to 5; x = 81 maps to 40.5, which resets the upper one to 95.
    // The left-button case leaves both thumbs unchanged.
    const Case cases[] {
        { 80.0f, right, 5.0, 60.0 },     // 40: exactly half-way, the lower thumb
        { 81.0f, right, 20.0, 95.0 },    // 40.5: nearer the upper thumb
        { 120.0f, right, 20.0, 95.0 },   // 60: on the upper thumb
        { -30.0f, right, 5.0, 60.0 },    // left of the slider: clamped to its start
        { 900.0f, right, 20.0, 95.0 },   // right of it: clamped to its end
        { 40.0f, juce::ModifierKeys (juce::ModifierKeys::leftButtonModifier), 20.0, 60.0 },
    };

    for (const auto& c : cases)
    {
        // Restores 20 and 60 before every case without notification, so no case depends on the one
        // before it.
        range.setMinAndMaxValues (20.0, 60.0, juce::dontSendNotification);
        pressAt (c.x, c.mods);
        EXPECT_DOUBLE_EQ (range.getMinValue(), c.lower) << c.x;
        EXPECT_DOUBLE_EQ (range.getMaxValue(), c.upper) << c.x;
    }

    // Through the window: a right click on the slider leaves its other thumb alone.
    range.setMinAndMaxValues (20.0, 60.0, juce::dontSendNotification);
    // In slider coordinates 140 maps to 70, nearer the upper thumb at 60, so only the upper thumb
    // goes to 95 and the lower stays at 20.
    Input::rightClick (range, juce::Point<float> (140.0f, 12.0f));
    pumpMessages (20);
    EXPECT_DOUBLE_EQ (range.getMinValue(), 20.0);
    EXPECT_DOUBLE_EQ (range.getMaxValue(), 95.0);
}

TEST (HoverInfoAttachment, ShowsTheHelpTextWhileTheMouseIsOverTheControlOrItsChildren)
{
    ShownEditor shown;
    RotaryKnob knob ("Drive", false);
    shown.harness.editor().addAndMakeVisible (knob);
    knob.setBounds (200, 200, 60, 76);
    RecordingHoverTarget target;

    {
        // The attachment lives only in this block. Moving to the editor's corner first makes
        // entering the knob a fresh mouse-enter.
        HoverInfoAttachment hover (knob, target, "Drive -- how hard the saturator is pushed");
        Input::moveTo (shown.harness.editor(), juce::Point<float> (5.0f, 5.0f));
        Input::moveTo (knob.slider);
        EXPECT_EQ (target.shown, "Drive -- how hard the saturator is pushed");

        Input::moveTo (knob.label);   // the caption is a child too
        EXPECT_EQ (target.shown, "Drive -- how hard the saturator is pushed");

        // Leaving the knob must both clear the text and count at least one hide.
        Input::moveTo (shown.harness.editor(), juce::Point<float> (5.0f, 5.0f));
        EXPECT_TRUE (target.shown.isEmpty());
        EXPECT_GT (target.hides, 0);
    }

    // Once the attachment is gone the control reports nothing.
    const int shows = target.shows;
    // After the attachment is destroyed, hovering the knob must not add a single show.
    Input::moveTo (knob.slider);
    EXPECT_EQ (target.shows, shows);
}

// The switches' right click opens their popup and nothing else: JUCE's buttons would
// take a right click for a left one and flip the parameter behind them.
TEST (RightClickReset, RightClicksNeverToggleASwitch)
{
    ShownEditor shown;
    auto& processor = shown.harness.processor();
    auto& editor = shown.harness.editor();
    PowerButton power;
    AirCharacterSwitch air;
    ControlButton toggle ("On");
    toggle.setClickingTogglesState (true);

    struct Case { const char* what; juce::Button* button; juce::String paramID; };
    const Case cases[] {
        { "power button",  &power,  ParamIDs::character_active },
        { "air switch",    &air,    ParamIDs::character_air_vintage },
        { "toggle button", &toggle, ParamIDs::atmosphere_delay_stereo },
    };

    for (const auto& c : cases)
    {
        // Every switch is tried both bare and with a handler, because the right click must not
        // toggle it in either case.
        for (const bool withPopup : { false, true })
        {
            SCOPED_TRACE (juce::String (c.what) + (withPopup ? " with a reset popup" : " alone"));
            editor.addAndMakeVisible (c.button);
            c.button->setBounds (300, 300, 60, 24);
            // The attachment is scoped to one pass, so each pass binds the button to its parameter
            // again and unbinds it before the button is removed.
            juce::AudioProcessorValueTreeState::ButtonAttachment attachment (processor.apvts, c.paramID, *c.button);
            int resets = 0;
            std::unique_ptr<RightClickReset> handler;

            if (withPopup)
                handler = std::make_unique<RightClickReset> (*c.button, [&resets] { ++resets; }, &processor.midiLearnEngine,
                                                             &processor.hotkeyLearnEngine, c.paramID);

            // Messages are pumped before HostWrites is created, so writes caused by building the
            // attachment are not counted.
            pumpMessages (20);
            const float before = shown.harness.normalisedValue (c.paramID);
            HostWrites writes (processor);

            Input::rightClick (*c.button);
            pumpMessages (40);
            EXPECT_EQ (shown.harness.normalisedValue (c.paramID), before);
            // The toggle state must still agree with the parameter, with 0.5 and above reading as
            // on.
            EXPECT_EQ (c.button->getToggleState(), before >= 0.5f);
            EXPECT_EQ (writes.count, 0);
            EXPECT_EQ (resets, 0);

            if (handler != nullptr)
            {
                EXPECT_NE (handler->getOpenPopup(), nullptr) << "the popup still opens";
                handler->closePopup();
                pumpMessages (20);
            }

            // A left click still flips it.
            Input::click (*c.button);
            pumpMessages (40);
            // A left click flips the normalised value between 0 and 1, for example from 0.3 to 1,
            // and it must reach the host.
            EXPECT_EQ (shown.harness.normalisedValue (c.paramID), before >= 0.5f ? 0.0f : 1.0f);
            EXPECT_GT (writes.count, 0);

            // The handler goes before the button leaves the editor, so it never watches a detached
            // control.
            handler.reset();
            editor.removeChildComponent (c.button);
        }
    }
}

// Every slider, button and value box of the editor's three views, reached through the
// window as a user's right press followed by Escape: no parameter, view, preset or
// stored file changes, and whatever opened is closed again.
TEST (RightClickReset, RightPressAndEscapeOnEveryControlOfEveryViewChangeNothing)
{
    // Each view's open step runs after the previous view's, so the instrument EQ case starts from
    // the stage view that the second case opened.
    ShownEditor shown;
    auto& processor = shown.harness.processor();
    auto& editor = shown.harness.editor();
    auto* view = findComponent<MainView> (editor);
    ASSERT_NE (view, nullptr);

    // Summarises what a stray click could change: the mode, the EQ view, the stage button's text
    // and state, and the preset name.
    const auto describeView = [view]
    {
        return juce::String (view->isInStageMode() ? "stage" : "modules")
             + (view->instrumentEqView.isVisible() ? " + instrument EQ" : "")
             + ", stage button \"" + view->topBar.stageButton.getButtonText() + "\""
             + (view->topBar.stageButton.getToggleState() ? " on" : " off")
             + ", preset \"" + view->topBar.presetNameButton.getButtonText() + "\"";
    };

    // Concatenates the path and contents of every file under the settings folder, recursively, so
    // any file that is added, removed or edited changes the result.
    const auto storedFiles = []
    {
        juce::String all;

        for (const auto& file : settingsFolder().findChildFiles (juce::File::findFiles, true))
            all << file.getFullPathName() << "\n" << file.loadFileAsString() << "\n";

        return all;
    };

    struct ViewCase { const char* name; std::function<void()> open; };
    const ViewCase views[] {
        { "modules", [] {} },
        { "stage", [view] { Input::click (view->topBar.stageButton); } },
        { "instrument EQ", [view] { Input::click (view->stageView.instrumentContent.eqButton); } },
    };

    for (const auto& v : views)
    {
        v.open();
        pumpMessages (60);

        const auto controls = findComponents (editor, [] (juce::Component& c)
        {
            return c.isShowing() && (dynamic_cast<juce::Slider*> (&c) != nullptr || dynamic_cast<juce::Button*> (&c) != nullptr
                                     || dynamic_cast<DragValueBox*> (&c) != nullptr);
        });
        // Requiring more than 8 controls keeps the test from passing when the search finds almost
        // nothing.
        ASSERT_GT (controls.size(), 8u) << v.name;

        const auto stateBefore = processor.apvts.copyState().toXmlString();
        const auto viewBefore = describeView();
        const auto filesBefore = storedFiles();
        // Snapshots are taken once per view. The parameter state and stored files are compared
        // only after every control of that view has been pressed.
        HostWrites writes (processor);

        for (auto* control : controls)
        {
            const auto what = juce::String (v.name) + ": " + typeid (*control).name() + " \"" + control->getName()
                            + (dynamic_cast<juce::Button*> (control) != nullptr ? static_cast<juce::Button*> (control)->getButtonText() : juce::String())
                            + "\" at " + control->getScreenBounds().toString();
            // A right press and release followed by Escape, as a user would do to dismiss whatever
            // opened.
            Input::press (*control, juce::ModifierKeys::rightButtonModifier);
            Input::release (*control);
            pumpMessages (30);
            Input::key (editor, juce::KeyPress (juce::KeyPress::escapeKey));

            // On a loaded machine a popup can come up only after that Escape; a user
            // presses Escape on what is shown, so the test presses it again then.
            auto lastEscape = juce::Time::getMillisecondCounter();
            EXPECT_TRUE (runMessageLoopUntil ([&]
            {
                // A single desktop window means only the editor is left, so everything that opened
                // is closed.
                if (desktopWindows().size() == 1)
                    return true;

                // Escape is repeated at most once every 200 ms, for a popup that appeared only
                // after the previous Escape.
                if (juce::Time::getMillisecondCounter() - lastEscape > 200)
                {
                    Input::key (editor, juce::KeyPress (juce::KeyPress::escapeKey));
                    lastEscape = juce::Time::getMillisecondCounter();
                }

                return false;
            })) << what << " left a window open";
            pumpMessages (20);

            EXPECT_EQ (writes.count, 0) << what;
            EXPECT_EQ (describeView(), viewBefore) << what;

            // Hides any window still open after a timeout, so the next control starts from the
            // editor alone.
            for (auto* window : desktopWindows())
                if (window != &editor)
                    window->setVisible (false);
        }

        EXPECT_EQ (processor.apvts.copyState().toXmlString(), stateBefore) << v.name;
        EXPECT_EQ (storedFiles(), filesBefore) << v.name;
    }
}
