/*
 * Tests for DragValueBox driven by real mouse and key input: each case builds a BoxOnDesktop
 * fixture that puts a fresh box in its own desktop window and counts its onChange calls, then
 * sends drags, wheel moves, clicks and keys through the Input helpers. The cases cover drags that
 * snap to the step and clamp to the range, choice mode moving by whole items, wheel steps, typed
 * text committed by Return or focus loss and discarded by Escape, rejected characters, and
 * destroying the box during or just after editing. pumpMessages runs after any input the box
 * answers asynchronously, so its results are in place before the checks.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "ui/widgets/DragValueBox.h"

using namespace testsupport;

namespace
{
    /** A box in a window of its own on the desktop, for real mouse and key input. */
    struct BoxOnDesktop
    {
        explicit BoxOnDesktop (bool choiceMode) : box (choiceMode)
        {
            // The desktop is claimed before the window is set up and shown; the box sits at (50,
            // 80) and is 120 by 24, so every point the helpers below use is relative to that
            // rectangle.
            claimDesktop();
            window.setBounds (200, 300, 300, 200);
            window.addAndMakeVisible (box);
            box.setBounds (50, 80, 120, 24);
            // Each notification bumps the counter, so tests can tell a quiet setter from one that
            // notified, and a clamped drag from no change at all.
            box.onChange = [this] { ++changes; };
            window.addToDesktop (0);
            window.setVisible (true);

            // The window's focus must have arrived before any typing starts: a late
            // focus note would end the typing half-way.
            focusWindowOf (window);
        }

        ~BoxOnDesktop()
        {
            // The window leaves the desktop here, while the box is still its child; the members
            // themselves are destroyed afterwards.
            window.removeFromDesktop();
        }

        void dragUp (float pixels)
        {
            // (60, 12) lies inside the 120 by 24 box; subtracting the pixels from y moves the
            // pointer up, so a negative count drags downward.
            const juce::Point<float> start (60.0f, 12.0f);
            Input::drag (box, start, start.translated (0.0f, -pixels));
        }

        void typeAndPress (const juce::String& text, const juce::KeyPress& finalKey)
        {
            Input::doubleClick (box);
            pumpMessages (20);
            ASSERT_TRUE (box.isEditingText());
            auto* editor = box.getTextEditor();
            // Selecting all first means the typed characters replace the shown value instead of
            // being added to it.
            editor->selectAll();

            // With nothing to type, a backspace deletes the selection, so Return commits an empty
            // field.
            if (text.isEmpty())
                Input::key (box, juce::KeyPress (juce::KeyPress::backspaceKey));

            // Each character goes in as its own key press, with the character as both key code and
            // text.
            for (auto c : text)
                Input::key (box, juce::KeyPress ((int) c, {}, c));

            Input::key (box, finalKey);
            pumpMessages (20);   // the text editor reports Return and Escape asynchronously
        }

        juce::Component window;
        // Declared after window, so it is destroyed before the window that holds it.
        DragValueBox box;
        int changes = 0;
    };
} // namespace

TEST (DragValueBox, DragsSnapToTheStepAndStayInTheRange)
{
    struct Case { double min, max, step, start; float pixelsUp; double expected; const char* shown; };
    // The expected values follow 150 pixels for the whole range: 75 px of 200 is 100, so 120
    // becomes 220; 300 px would pass 240 and clamps there; 30 px of 1.0 is 0.2, so 0.5 becomes 0.7
    // with no step to snap to.
    const Case cases[] {
        { 40.0, 240.0, 1.0, 120.0, 75.0f, 220.0, "220 BPM" },
        { 40.0, 240.0, 1.0, 120.0, 300.0f, 240.0, "240 BPM" },
        { 40.0, 240.0, 1.0, 120.0, -300.0f, 40.0, "40 BPM" },
        { 0.1, 10.0, 0.1, 1.2, 4.0f, 1.5, "1.5 BPM" },   // 4 px of 150 is 0.264, snapped to 0.3
        { 0.0, 1.0, 0.0, 0.5, 30.0f, 0.7, "0.7 BPM" },   // no step: no snapping
    };

    for (const auto& c : cases)
    {
        // A fresh fixture per case, so the change counter and any editing state start over.
        BoxOnDesktop fixture (false);
        fixture.box.setSuffix (" BPM");
        fixture.box.setRange (c.min, c.max, c.step);
        fixture.box.setValue (c.start, false);
        fixture.dragUp (c.pixelsUp);

        EXPECT_NEAR (fixture.box.getValue(), c.expected, 1.0e-9) << c.start << " dragged " << c.pixelsUp;
        EXPECT_EQ (fixture.box.getDisplayText(), juce::String (c.shown));
        // Clamped drags must still notify, since the value moved to the limit.
        EXPECT_GT (fixture.changes, 0);
    }
}

TEST (DragValueBox, ChoiceDragsMoveOneItemPerTwentyPixels)
{
    struct Case { int start; float pixelsUp; int expected; };
    // Items move by the drag over 20 px, rounded to the nearest: -45 is about -2 items, from 2 to
    // 0; 30 is 1.5, giving 2; 9 is under half an item and leaves 1; 200 is 10 items and stops at
    // the last, 3.
    const Case cases[] { { 2, -45.0f, 0 }, { 2, 200.0f, 3 }, { 0, 30.0f, 2 }, { 1, 9.0f, 1 } };

    for (const auto& c : cases)
    {
        BoxOnDesktop fixture (true);
        fixture.box.setChoices ({ "Room", "Hall", "Plate", "Cave" });
        fixture.box.setSelectedIndex (c.start, false);
        fixture.dragUp (c.pixelsUp);
        EXPECT_EQ (fixture.box.getSelectedIndex(), c.expected) << c.start << " dragged " << c.pixelsUp;
    }

    // With no choices set, a drag keeps index 0 and shows nothing.
    BoxOnDesktop empty (true);
    empty.dragUp (60.0f);
    EXPECT_EQ (empty.box.getSelectedIndex(), 0);
    EXPECT_EQ (empty.box.getDisplayText(), "");
}

TEST (DragValueBox, WheelStepsOnceWithoutSnappingAndIgnoresSidewaysScrolling)
{
    BoxOnDesktop fixture (false);
    fixture.box.setSuffix (" s");
    fixture.box.setRange (0.1, 10.0, 0.1);
    fixture.box.setValue (1.2, false);

    // A wheel delta of 0.2 moves by exactly one 0.1 step, not by a distance scaled from the delta.
    Input::wheel (fixture.box, 0.2f);
    EXPECT_NEAR (fixture.box.getValue(), 1.3, 1.0e-9);
    EXPECT_EQ (fixture.box.getDisplayText(), "1.3 s");

    Input::wheel (fixture.box, -0.2f);
    Input::wheel (fixture.box, -0.2f);
    EXPECT_NEAR (fixture.box.getValue(), 1.1, 1.0e-9);

    const auto changesBefore = fixture.changes;
    // A zero vertical delta moves nothing and must not call onChange.
    Input::wheel (fixture.box, 0.0f);
    EXPECT_NEAR (fixture.box.getValue(), 1.1, 1.0e-9);
    EXPECT_EQ (fixture.changes, changesBefore);
}

TEST (DragValueBox, RightButtonAndChoiceDoubleClicksChangeNothing)
{
    BoxOnDesktop numeric (false);
    numeric.box.setRange (0.0, 100.0, 1.0);
    numeric.box.setValue (50.0, false);
    // A right-button drag far upward, which with the left button would move the value a long way.
    Input::drag (numeric.box, { 60.0f, 12.0f }, { 60.0f, -100.0f }, juce::ModifierKeys::rightButtonModifier);
    EXPECT_DOUBLE_EQ (numeric.box.getValue(), 50.0);
    EXPECT_EQ (numeric.changes, 0);

    BoxOnDesktop choice (true);
    choice.box.setChoices ({ "A", "B" });
    // In choice mode a double-click does not open the text editor.
    Input::doubleClick (choice.box);
    EXPECT_FALSE (choice.box.isEditingText());
}

TEST (DragValueBox, TypedNumbersCommitWithReturnOrFocusLossAndEscapeDiscards)
{
    {
        BoxOnDesktop fixture (false);
        fixture.box.setSuffix (" dB");
        fixture.box.setRange (0.0, 10.0, 0.1);
        fixture.box.setValue (2.0, false);
        // The typed 7.26 is kept as is, though the display shows one decimal, and Return closes
        // the editor with one notification.
        fixture.typeAndPress ("7.26", juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_FALSE (fixture.box.isEditingText());
        EXPECT_DOUBLE_EQ (fixture.box.getValue(), 7.26);
        EXPECT_EQ (fixture.box.getDisplayText(), "7.3 dB");
        EXPECT_EQ (fixture.changes, 1);
    }
    {
        BoxOnDesktop fixture (false);
        fixture.box.setRange (0.0, 10.0, 0.1);
        fixture.box.setValue (2.0, false);
        // Escape leaves the value at 2.0 with no notification.
        fixture.typeAndPress ("7.26", juce::KeyPress (juce::KeyPress::escapeKey));
        EXPECT_FALSE (fixture.box.isEditingText());
        EXPECT_DOUBLE_EQ (fixture.box.getValue(), 2.0);
        EXPECT_EQ (fixture.changes, 0);
    }
    {
        // Clicking elsewhere takes the focus away and commits.
        BoxOnDesktop fixture (false);
        // A second focusable editor in the same window, for the click that takes focus away from
        // the box.
        juce::TextEditor elsewhere;
        fixture.window.addAndMakeVisible (elsewhere);
        elsewhere.setBounds (50, 150, 100, 24);
        fixture.box.setRange (0.0, 10.0, 0.1);
        Input::doubleClick (fixture.box);
        ASSERT_TRUE (fixture.box.isEditingText());
        // The text is set directly, so only the focus change decides the commit.
        fixture.box.getTextEditor()->setText ("4.5", false);
        Input::click (elsewhere);
        pumpMessages (20);
        EXPECT_FALSE (fixture.box.isEditingText());
        EXPECT_DOUBLE_EQ (fixture.box.getValue(), 4.5);
    }
}

TEST (DragValueBox, EmptyOrUnreadableTextCancelsInsteadOfCommittingTheMinimum)
{
    struct Case { const char* typed; double expected; };
    // Text with no readable number keeps 120 instead of committing the minimum; readable numbers
    // outside 40 to 240 are clamped to the nearer end.
    const Case cases[] {
        { "", 120.0 },
        { ".", 120.0 },
        { "..", 120.0 },
        { "1.2.3", 120.0 },
        { "300", 240.0 },       // above the range: the maximum
        { "5", 40.0 },          // below the range: the minimum
        { "96", 96.0 },
    };

    for (const auto& c : cases)
    {
        BoxOnDesktop fixture (false);
        fixture.box.setRange (40.0, 240.0, 1.0);
        fixture.box.setValue (120.0, false);
        fixture.typeAndPress (c.typed, juce::KeyPress (juce::KeyPress::returnKey));
        EXPECT_FALSE (fixture.box.isEditingText()) << "\"" << c.typed << "\"";
        EXPECT_DOUBLE_EQ (fixture.box.getValue(), c.expected) << "\"" << c.typed << "\"";
    }

    double parsed = 0.0;
    // parseTypedNumber fails on empty text and accepts a number with no digit before the point.
    EXPECT_FALSE (DragValueBox::parseTypedNumber ("", parsed));
    EXPECT_TRUE (DragValueBox::parseTypedNumber (".5", parsed));
    EXPECT_DOUBLE_EQ (parsed, 0.5);
}

TEST (DragValueBox, OnlyDigitsAndThePointCanBeTyped)
{
    BoxOnDesktop fixture (false);
    fixture.box.setRange (0.0, 1000.0, 1.0);
    // The letter and the minus are dropped as typed, so the field reads 123.
    fixture.typeAndPress ("1a2-3", juce::KeyPress (juce::KeyPress::returnKey));
    EXPECT_DOUBLE_EQ (fixture.box.getValue(), 123.0);
}

TEST (DragValueBox, BoxDestroyedWhileTypingOrJustAfterLeavesNothingBehind)
{
    {
        // Closed from its own Return key, then destroyed before the deferred clean-up runs.
        auto fixture = std::make_unique<BoxOnDesktop> (false);
        // The reset comes right after Return, before the messages that finish the edit are pumped;
        // pumping afterwards runs them with the box gone, and the test passes if nothing fails.
        fixture->typeAndPress ("3", juce::KeyPress (juce::KeyPress::returnKey));
        fixture.reset();
        pumpMessages (20);
    }
    {
        // Destroyed with typed text still open: nothing is committed to the owner.
        int ownerCalls = 0;
        auto fixture = std::make_unique<BoxOnDesktop> (false);
        fixture->box.setRange (0.0, 10.0, 0.1);
        // Replaces the fixture's counter with one that outlives the fixture, so it can still be
        // read after the reset.
        fixture->box.onChange = [&ownerCalls] { ++ownerCalls; };
        Input::doubleClick (fixture->box);
        ASSERT_TRUE (fixture->box.isEditingText());
        fixture->box.getTextEditor()->setText ("9", false);
        fixture.reset();
        pumpMessages (20);
        EXPECT_EQ (ownerCalls, 0);
    }
}

TEST (DragValueBox, SettersClampAndNotifyOnlyWhenAsked)
{
    // A box never shown on the desktop: setters need no window.
    DragValueBox box (false);
    int changes = 0;
    box.onChange = [&changes] { ++changes; };
    box.setRange (0.0, 5.0, 0.5);
    // 9 clamps to the maximum 5 without notifying; -1 with notification clamps to 0 and notifies
    // once.
    box.setValue (9.0, false);
    EXPECT_DOUBLE_EQ (box.getValue(), 5.0);
    EXPECT_EQ (changes, 0);
    box.setValue (-1.0, true);
    EXPECT_DOUBLE_EQ (box.getValue(), 0.0);
    EXPECT_EQ (changes, 1);

    DragValueBox choice (true);
    choice.setChoices ({ "A", "B", "C" });
    // An index past the end is clamped to the last item, 2; shrinking the list to one item brings
    // the selection down to 0.
    choice.setSelectedIndex (7, false);
    EXPECT_EQ (choice.getSelectedIndex(), 2);
    choice.setChoices ({ "A" });
    EXPECT_EQ (choice.getSelectedIndex(), 0);
}
