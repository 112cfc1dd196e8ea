/*
 * Tests the hot-key engine through a fixture that plays the part of the editor and the keyboard.
 * The fixture keeps a set of held key codes, normalised with KeyState, and the engine asks about
 * them through setKeyDownQuery. Every press or lift first calls releaseHeldPads, and a press is
 * then passed to handleKeyPress. The tests cover learning a key, matching its modifiers, pads that
 * play while their key is held, and the "hotkeyBindings.json" file in the settings folder. The
 * engine reads that file when it is built, so a test that writes the file must call makeEngine
 * again.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/KeyState.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"

#include <set>

// Hot-keys: learning a key press, toggling parameters, pads held while their key is
// down, and the "hotkeyBindings.json" file.

namespace
{
    // The two toggle targets. Their values are read back from the host as 0 or 1.
    const char* const megaphoneOn = ParamIDs::stage_megaphone_on;
    const char* const telephoneOn = ParamIDs::stage_telephone_on;

    // A default-built ModifierKeys has no flags set, so it only matches a binding learned without
    // modifiers.
    const juce::ModifierKeys noModifiers;
    const juce::ModifierKeys ctrl (juce::ModifierKeys::ctrlModifier);
    const juce::ModifierKeys shift (juce::ModifierKeys::shiftModifier);

    /** A key press as the editor receives it on this platform: letters arrive as the
        character typed, so "a" without shift is 97. */
    juce::KeyPress key (int code, juce::ModifierKeys modifiers = {})
    {
        // The typed character is set to the code itself, so key('a') carries 97 both as its code
        // and as its text.
        return juce::KeyPress (code, modifiers, (juce::juce_wchar) code);
    }

    // The test constructor clears this folder, so each test starts with no file unless it writes
    // one.
    juce::File bindingsFile()   { return testsupport::settingsFolder().getChildFile ("hotkeyBindings.json"); }

    juce::File writeTestSample()
    {
        // Each test writes one sample, and every pad that preparePads fills loads that same file.
        return testsupport::writeConstantToneWav ("hotkey.wav", 44100.0, 44100, 0.25f);
    }

    class Hotkeys : public ::testing::Test
    {
    protected:
        Hotkeys()
        {
            // The folder is cleared before the engine exists, so the engine cannot read a file
            // left behind by an earlier test.
            testsupport::clearSettingsFolder();
            // soundboard is still null at this point, so the engine has no soundboard until
            // preparePads is called.
            makeEngine();
        }

        /** A new engine reading the file, with a keyboard the test holds keys on. */
        void makeEngine()
        {
            // make_unique builds the new engine before the assignment destroys the old one. The
            // new engine therefore reads the file before anything the old one writes as it goes. A
            // test that relies on that write must reset the engine first.
            engine = std::make_unique<HotkeyLearnEngine>();
            // The lambda captures this and looks the code up in keysDown. Codes are stored in
            // normalised form, so the engine sees 'a' and 'A' as the same key.
            engine->setKeyDownQuery ([this] (int code) { return keysDown.count (code) > 0; });
            engine->soundboard = soundboard.get();
        }

        /** Loads a sample into each pad and puts it in the mode given. */
        void preparePads (std::initializer_list<std::pair<int, int>> padsAndModes)
        {
            soundboard = std::make_unique<SoundboardEngine>();
            soundboard->prepareToPlay (44100.0, 512);
            const auto sample = writeTestSample();

            for (const auto& [pad, mode] : padsAndModes)
            {
                // Inside a helper, ASSERT_TRUE returns only from this function. Pads after a
                // failed load are left unprepared.
                ASSERT_TRUE (soundboard->loadPad (pad, sample));
                soundboard->setPadMode (pad, mode);
            }

            engine->soundboard = soundboard.get();
        }

        /** The key goes down (with auto-repeat, press again) or comes up, as the editor reports it. */
        bool press (int code, juce::ModifierKeys modifiers = {})
        {
            // The key is recorded before the engine is asked anything, so the held-pad check
            // already sees it as down. With auto-repeat the set simply keeps a single entry.
            keysDown.insert (KeyState::normaliseKeyCode (code));
            // This runs on every key-state change, before the press is handled, in the same order
            // the editor uses.
            engine->releaseHeldPads();
            // Returns true when the engine consumed the key, and false when the key is left to the
            // editor.
            return engine->handleKeyPress (key (code, modifiers), host.apvts);
        }

        void lift (int code)
        {
            // Uses the same normalisation as press, so a lift removes the entry that its press
            // added.
            keysDown.erase (KeyState::normaliseKeyCode (code));
            // A lift sends no key event. The engine only learns that the key is up by querying the
            // keyboard here.
            engine->releaseHeldPads();
        }

        float value (const char* id) const   { return host.valueOf (id); }

        // Members are destroyed in reverse order, so the engine goes first while keysDown and the
        // soundboard it points at still exist.
        testsupport::ParameterHost host;
        std::set<int> keysDown;
        std::unique_ptr<SoundboardEngine> soundboard;
        std::unique_ptr<HotkeyLearnEngine> engine;
    };
} // namespace

//==============================================================================
TEST_F (Hotkeys, LearnedKeyTogglesItsParameterOnEveryPressAndRepeat)
{
    engine->startLearningParameter (megaphoneOn);
    // The learning press is consumed, and it ends learning.
    EXPECT_TRUE (press ('m'));
    EXPECT_FALSE (engine->isLearning());
    EXPECT_EQ (value (megaphoneOn), 0.0f) << "the learning press does nothing else";
    lift ('m');

    // Every press toggles the parameter, auto-repeat included. Held pads behave differently, as
    // later tests show.
    EXPECT_TRUE (press ('m'));
    EXPECT_EQ (value (megaphoneOn), 1.0f);
    EXPECT_TRUE (press ('m'));   // auto-repeat
    EXPECT_EQ (value (megaphoneOn), 0.0f);
    lift ('m');

    EXPECT_FALSE (press ('n')) << "an unbound key is left to the editor";
}

TEST_F (Hotkeys, ModifiersMustMatchExactly)
{
    // After these two learns, plain 'a' drives the megaphone and ctrl+a drives the telephone.
    engine->startLearningParameter (megaphoneOn);
    press ('a');
    engine->startLearningParameter (telephoneOn);
    press ('a', ctrl);

    struct Case { int code; juce::ModifierKeys modifiers; float megaphone; float telephone; };

    // The expected values build on each other. Row 1 turns the megaphone on (0 to 1). Row 2 turns
    // the telephone on while the megaphone stays at 1. Shift+'A' and ctrl+shift+'a' match neither
    // binding, so both values stay at 1.
    for (const auto& c : { Case { 'a', noModifiers, 1.0f, 0.0f }, Case { 'a', ctrl, 1.0f, 1.0f },
                           Case { 'A', shift, 1.0f, 1.0f },
                           Case { 'a', juce::ModifierKeys (juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier), 1.0f, 1.0f } })
    {
        press (c.code, c.modifiers);
        lift (c.code);
        EXPECT_EQ (value (megaphoneOn), c.megaphone) << "key " << c.code << " modifiers " << c.modifiers.getRawFlags();
        EXPECT_EQ (value (telephoneOn), c.telephone) << "key " << c.code << " modifiers " << c.modifiers.getRawFlags();
    }
}

TEST_F (Hotkeys, LettersAreStoredAndMatchedByTheirUpperCaseCode)
{
    // A file written where "A" is reported as 65 must work where it is typed as 97.
    testsupport::writeFile (bindingsFile(), R"([ { "type": "parameter", "keyCode": 65, "modifiers": 0, "paramID": "stage_megaphone_on", "padIndex": -1 },
                                                  { "type": "parameter", "keyCode": 98, "modifiers": 0, "paramID": "stage_telephone_on", "padIndex": -1 } ])");
    makeEngine();

    EXPECT_TRUE (press ('a'));
    EXPECT_EQ (value (megaphoneOn), 1.0f);
    EXPECT_TRUE (press ('b'));
    EXPECT_EQ (value (telephoneOn), 1.0f);

    // ctrl+q is learned as a third record. The loaded records keep their places ahead of it, which
    // is why it is read back at index 2.
    engine->startLearningPad (4);
    press ('q', ctrl);
    ASSERT_TRUE (engine->saveBindings());
    const auto records = juce::JSON::parse (bindingsFile().loadFileAsString());
    // The letter is stored by its upper-case code, 'Q', even though it was typed as 'q'.
    EXPECT_EQ (records[2]["keyCode"], juce::var ((int) 'Q'));
    EXPECT_EQ (records[2]["modifiers"], juce::var (juce::ModifierKeys::ctrlModifier));
}

TEST_F (Hotkeys, LearningTakesAnyKeyAndThatPressDoesNothingElse)
{
    engine->startLearningParameter (megaphoneOn);
    press (juce::KeyPress::spaceKey);

    engine->startLearningParameter (telephoneOn);
    EXPECT_TRUE (press (juce::KeyPress::spaceKey)) << "learning accepts a key that is already bound";
    EXPECT_EQ (value (megaphoneOn), 0.0f) << "and the key's other binding does not act";

    engine->startLearningPad (0);
    // Arming again only moves the pending target, so pad 0 ends up with no key at all.
    engine->startLearningPad (1);   // arming again changes the target
    EXPECT_TRUE (press (juce::KeyPress::escapeKey));
    EXPECT_EQ (engine->describePadBinding (0), "");
    EXPECT_EQ (engine->describePadBinding (1), "Key: escape");

    // Learning again for the same target replaces its key.
    engine->startLearningPad (1);
    press (juce::KeyPress::F5Key, shift);
    EXPECT_EQ (engine->describePadBinding (1), "Key: shift + F5");
    // After the relearn, escape belongs to nothing and goes back to the editor.
    EXPECT_FALSE (press (juce::KeyPress::escapeKey));

    // Space now toggles both parameters from 0 to 1 in a single press.
    press (juce::KeyPress::spaceKey);
    EXPECT_EQ (value (megaphoneOn), 1.0f) << "one key drives every target bound to it";
    EXPECT_EQ (value (telephoneOn), 1.0f);
}

TEST_F (Hotkeys, DescriptionsNameTheKeyAndItsModifiers)
{
    struct Case { int code; int modifiers; const char* text; };

    // Letters are described in upper case. Modifiers come first, in the order ctrl, shift, alt,
    // joined by " + ".
    for (const auto& c : { Case { 'A', 0, "Key: A" }, Case { 'a', 0, "Key: A" },
                           Case { 'A', juce::ModifierKeys::ctrlModifier | juce::ModifierKeys::shiftModifier, "Key: ctrl + shift + A" },
                           Case { juce::KeyPress::spaceKey, juce::ModifierKeys::altModifier, "Key: alt + spacebar" },
                           Case { juce::KeyPress::F5Key, 0, "Key: F5" }, Case { '7', 0, "Key: 7" } })
    {
        HotkeyBinding binding;
        binding.keyCode = c.code;
        binding.modifiers = c.modifiers;
        EXPECT_EQ (HotkeyLearnEngine::describe (binding), c.text);
    }

    // An unbound target is described by an empty string.
    EXPECT_EQ (engine->describeParameterBinding (megaphoneOn), "");
}

//==============================================================================
// Pads held while their key is down.
TEST_F (Hotkeys, AHeldKeyStartsItsPadOnceAndLiftingItStopsAHoldPad)
{
    preparePads ({ { 0, PlaybackMode::hold } });
    engine->startLearningPad (0);
    // The learning press must not start the pad.
    press ('p');
    lift ('p');
    EXPECT_FALSE (soundboard->isPadPlaying (0));

    EXPECT_TRUE (press ('p'));
    EXPECT_TRUE (soundboard->isPadPlaying (0));
    // Each of these presses calls releaseHeldPads. 'p' is still in keysDown, so the pad is kept.
    press ('p');   // auto-repeat
    press ('x');   // another key going down is a key-state change too
    EXPECT_TRUE (soundboard->isPadPlaying (0)) << "the pad stays while its key is down";

    // Now the key query reports 'p' as up, so releaseHeldPads stops the hold pad.
    lift ('p');
    EXPECT_FALSE (soundboard->isPadPlaying (0));
}

TEST_F (Hotkeys, AutoRepeatNeverTriggersAToggledPadAgain)
{
    preparePads ({ { 3, PlaybackMode::toggle } });
    engine->startLearningPad (3);
    press ('t');
    lift ('t');

    press ('t');
    // The engine treats the pad as already held, so these repeats never toggle it again.
    for (int repeat = 0; repeat < 5; ++repeat)
        press ('t');
    EXPECT_TRUE (soundboard->isPadPlaying (3)) << "the repeats did not toggle it off";

    lift ('t');
    EXPECT_TRUE (soundboard->isPadPlaying (3)) << "lifting does not stop a TOGGLE pad";
    // A fresh press after the lift toggles the pad off.
    press ('t');
    EXPECT_FALSE (soundboard->isPadPlaying (3));
}

TEST_F (Hotkeys, PadsSharingAKeyStartAndStopTogether)
{
    preparePads ({ { 1, PlaybackMode::hold }, { 2, PlaybackMode::hold } });
    engine->startLearningPad (1);
    press ('k');
    engine->startLearningPad (2);
    // Learning a key for a second pad adds a binding; it does not move the first one.
    press ('k');
    lift ('k');

    press ('k');
    EXPECT_TRUE (soundboard->isPadPlaying (1));
    EXPECT_TRUE (soundboard->isPadPlaying (2));
    lift ('k');
    EXPECT_FALSE (soundboard->isPadPlaying (1));
    EXPECT_FALSE (soundboard->isPadPlaying (2));
}

TEST_F (Hotkeys, ClearingAHeldPadsBindingReleasesItAtTheNextKeyChange)
{
    preparePads ({ { 5, PlaybackMode::hold } });
    engine->startLearningPad (5);
    press ('h');
    lift ('h');

    press ('h');
    // Clearing the binding does not stop the pad right away.
    engine->clearPadBinding (5);
    EXPECT_TRUE (soundboard->isPadPlaying (5));
    // The next key-state change checks the held pads again. Pad 5 no longer has a binding, so it
    // is released even though 'h' is still down.
    press ('z');
    EXPECT_FALSE (soundboard->isPadPlaying (5)) << "the key is still down, but the pad has no binding any more";
    EXPECT_FALSE (press ('h'));
}

TEST_F (Hotkeys, PadNumbersOutsideTheBoardDoNothingAndStillLeaveTheHeldList)
{
    // Both records use 'G' (71) with pad numbers 12 and -1. Pads 0 and 11 are loaded so that an
    // index that was clamped or wrapped would make one of them play.
    testsupport::writeFile (bindingsFile(), R"([ { "type": "pad", "keyCode": 71, "modifiers": 0, "paramID": "", "padIndex": 12 },
                                                  { "type": "pad", "keyCode": 71, "modifiers": 0, "paramID": "", "padIndex": -1 } ])");
    preparePads ({ { 0, PlaybackMode::oneShot }, { 11, PlaybackMode::oneShot } });
    makeEngine();

    // The key is still consumed, even though no real pad plays.
    EXPECT_TRUE (press ('g'));
    EXPECT_FALSE (soundboard->isPadPlaying (0));
    EXPECT_FALSE (soundboard->isPadPlaying (11));
    // The lift must remove the out-of-range entries from the held list without touching any real
    // pad.
    lift ('g');

    // The same key still plays a real pad bound to it as well.
    soundboard->setPadMode (0, PlaybackMode::hold);
    engine->startLearningPad (0);
    press ('g');
    lift ('g');
    press ('g');
    EXPECT_TRUE (soundboard->isPadPlaying (0));
}

//==============================================================================
// The file.
TEST_F (Hotkeys, EveryChangeIsWrittenAtOnceInTheFixedShape)
{
    engine->startLearningParameter (megaphoneOn);
    press ('1', ctrl);
    // The file is rewritten at once after learning. Expected: CRLF line ends, two-space indent,
    // fields in a fixed order, '1' as 49, ctrl as 2, and padIndex -1 on a parameter record.
    EXPECT_EQ (bindingsFile().loadFileAsString(),
               "[\r\n"
               "  {\r\n"
               "    \"type\": \"parameter\",\r\n"
               "    \"keyCode\": 49,\r\n"
               "    \"modifiers\": 2,\r\n"
               "    \"paramID\": \"stage_megaphone_on\",\r\n"
               "    \"padIndex\": -1\r\n"
               "  }\r\n"
               "]");

    engine->startLearningPad (7);
    press (juce::KeyPress::F2Key);
    // A fresh engine reads both bindings back from the file.
    makeEngine();
    EXPECT_EQ (engine->describePadBinding (7), "Key: F2");
    EXPECT_EQ (engine->describeParameterBinding (megaphoneOn), "Key: ctrl + 1");

    engine->clearParameterBinding (megaphoneOn);
    engine->clearPadBinding (7);
    // Once every binding is cleared, the file holds an empty array with no line breaks.
    EXPECT_EQ (bindingsFile().loadFileAsString(), "[]");
}

TEST_F (Hotkeys, ReadsRecordsAsWrittenAndIgnoresUnusableFiles)
{
    // The first record keeps values no board or key uses. The second has only keyCode, given as
    // text. The third entry is not an object at all.
    testsupport::writeFile (bindingsFile(), R"([ { "type": "pad", "keyCode": 65601, "modifiers": 4, "paramID": "kept", "padIndex": 30 },
                                                  { "keyCode": "65" },
                                                  7 ])");
    makeEngine();
    ASSERT_TRUE (engine->saveBindings());
    const auto records = juce::JSON::parse (bindingsFile().loadFileAsString());
    // No entry is dropped. Fields that are missing or unusable fall back to type parameter, code
    // 0, modifiers 0, an empty paramID and padIndex -1.
    ASSERT_EQ (records.size(), 3);
    EXPECT_EQ (juce::JSON::toString (records[0], true), R"({"type": "pad", "keyCode": 65601, "modifiers": 4, "paramID": "kept", "padIndex": 30})");
    EXPECT_EQ (juce::JSON::toString (records[1], true), R"({"type": "parameter", "keyCode": 65, "modifiers": 0, "paramID": "", "padIndex": -1})")
        << "a number in text is that number";
    EXPECT_EQ (juce::JSON::toString (records[2], true), R"({"type": "parameter", "keyCode": 0, "modifiers": 0, "paramID": "", "padIndex": -1})");

    // Nests arrays and objects 100000 levels deep. The engine must reject this file like the other
    // unusable ones, without failing.
    const auto deep = juce::String::repeatedString ("[{\"a\":", 100000);

    // Covers a non-array, truncated text, null, and the deep nesting. Each of them must load as no
    // bindings at all.
    for (const auto& text : { juce::String ("{}"), juce::String ("[ {"), juce::String ("null"), deep })
    {
        testsupport::writeFile (bindingsFile(), text);
        makeEngine();
        EXPECT_EQ (engine->describePadBinding (30), "") << text.substring (0, 20);
        EXPECT_FALSE (press ('a'));
    }
}

TEST_F (Hotkeys, AFailedWriteKeepsTheBindingInMemory)
{
    const auto folder = testsupport::settingsFolder();
    // A plain file now sits where the settings folder should be, so the bindings file cannot be
    // written.
    testsupport::writeFile (folder, "in the way");

    engine->startLearningParameter (megaphoneOn);
    press ('w');
    EXPECT_EQ (engine->describeParameterBinding (megaphoneOn), "Key: W");
    // The failed write did not drop the binding: 'w' still toggles the parameter.
    EXPECT_TRUE (press ('w'));
    EXPECT_EQ (value (megaphoneOn), 1.0f);

    // Once the file can be written again, the engine writes it when it goes.
    ASSERT_TRUE (folder.deleteFile());
    // The old engine must write its file before the new one reads it, so it is destroyed first
    // rather than inside makeEngine.
    engine.reset();
    makeEngine();
    EXPECT_EQ (engine->describeParameterBinding (megaphoneOn), "Key: W");
}
