/*
 * Tests MidiLearnEngine through its public calls: learning is armed with startLearningParameter or
 * startLearningPad, buffers go through processMidi against a ParameterHost's tree, and bindings
 * are read back with the describe calls and the saved file. Each fixture test starts from a
 * cleared settings folder and a new engine, and a test that writes a bindings file first creates
 * the engine again so that it loads that file. Later groups count allocations and locks on the
 * processMidi path, check the timed save and the save on destruction, use the engine from two
 * threads at once, and finally drive the whole processor block by block.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "engine/bindings/BindingJson.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/AllocationCounter.h"
#include "support/LockCounter.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"

#include <atomic>
#include <thread>

// MIDI learn: learning on the audio thread, dispatch of controllers and notes to
// parameters and pads, the "midiBindings.json" file and its timed save.

namespace
{
    using Message = juce::MidiMessage;

    // Each message gets its own sample position, 0, 1, 2 and so on, so the buffer keeps the order
    // in which the messages are given.
    juce::MidiBuffer midiOf (std::initializer_list<Message> messages)
    {
        juce::MidiBuffer buffer;
        int position = 0;

        for (const auto& message : messages)
            buffer.addEvent (message, position++);

        return buffer;
    }

    // Channels are 1 to 16, as JUCE's message factories take them.
    Message cc (int channel, int controller, int value)   { return Message::controllerEvent (channel, controller, value); }
    Message noteOn (int channel, int note, int velocity)  { return Message::noteOn (channel, note, (juce::uint8) velocity); }
    Message noteOff (int channel, int note)               { return Message::noteOff (channel, note); }

    Message sysex()
    {
        // A small system-exclusive message, used only as a message that must never be learned.
        const juce::uint8 data[] { 0x7d, 0x01, 0x02, 0x03 };
        return Message::createSysExMessage (data, (int) sizeof (data));
    }

    // The file in the settings folder that the tests read and write as the engine's bindings
    // table.
    juce::File bindingsFile()   { return testsupport::settingsFolder().getChildFile ("midiBindings.json"); }

    void writeBindingsFile (const juce::String& json)
    {
        testsupport::writeFile (bindingsFile(), json);
    }

    /** The records that saveBindings() writes, parsed back. */
    juce::var savedRecords (MidiLearnEngine& engine)
    {
        EXPECT_TRUE (engine.saveBindings());
        return juce::JSON::parse (bindingsFile().loadFileAsString());
    }

    /** A short mono file of constant level, for pads that must really play. */
    juce::File writeTestSample (const juce::String& name)
    {
        return testsupport::writeConstantToneWav (name, 44100.0, 44100, 0.25f);
    }

    class MidiLearn : public ::testing::Test
    {
    protected:
        // The folder is cleared before the engine is created, so each test starts with no bindings
        // file.
        MidiLearn()
        {
            testsupport::clearSettingsFolder();
            engine = std::make_unique<MidiLearnEngine>();
        }

        void send (std::initializer_list<Message> messages)
        {
            // Every buffer is run against the host's tree, whose values the tests read back with
            // value().
            engine->processMidi (midiOf (messages), host.apvts);
        }

        float value (const char* id) const   { return host.valueOf (id); }

        testsupport::ParameterHost host;
        std::unique_ptr<MidiLearnEngine> engine;
    };

    // The reverb amount is driven as a continuous value and the megaphone switch as a toggle.
    const char* const reverbAmount = ParamIDs::atmosphere_reverb_amount;
    const char* const megaphoneOn  = ParamIDs::stage_megaphone_on;
} // namespace

//==============================================================================
TEST_F (MidiLearn, ControllerSetsItsValueOver127)
{
    engine->startLearningParameter (reverbAmount);
    // The learned controller is channel 3, controller 21; the cases that follow send that
    // controller with different values.
    send ({ cc (3, 21, 10) });

    // The controller value maps to value / 127, so 64 gives about 0.504 and 1 gives about 0.0079.
    const std::initializer_list<std::pair<int, float>> cases { { 0, 0.0f }, { 64, 64.0f / 127.0f }, { 127, 1.0f }, { 1, 1.0f / 127.0f } };

    for (const auto& [controllerValue, expected] : cases)
    {
        send ({ cc (3, 21, controllerValue) });
        EXPECT_FLOAT_EQ (value (reverbAmount), expected) << "controller value " << controllerValue;
    }
}

TEST_F (MidiLearn, LearnsTheFirstControllerOrNoteOnAndNothingElse)
{
    host.setValue (reverbAmount, 0.3f);
    engine->startLearningParameter (reverbAmount);

    // None of these may be learned: note-on with velocity 0 is a note-off, and
    // program change, pitch bend, aftertouch and system messages never learn.
    send ({ noteOn (1, 60, 0), noteOff (1, 60), Message::programChange (1, 5), Message::pitchWheel (1, 9000),
            Message::channelPressureChange (1, 40), Message::aftertouchChange (1, 60, 40),
            Message::songPositionPointer (7), Message::midiClock(), sysex() });
    EXPECT_TRUE (engine->isLearning());
    EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "");

    // The controller is learned on its own channel and moves nothing itself; the
    // controller after it in the same block already acts.
    send ({ cc (14, 7, 100), cc (14, 7, 127) });
    EXPECT_FALSE (engine->isLearning());
    // A binding on one channel is described as "CC n (Ch c)".
    EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "CC 7 (Ch 14)");
    // The learned message itself sets nothing, so 1.0 comes from the second message, value 127.
    EXPECT_FLOAT_EQ (value (reverbAmount), 1.0f);
    EXPECT_TRUE (engine->isDirty());
}

TEST_F (MidiLearn, LearnedNoteTogglesAParameterOnEveryNoteOn)
{
    engine->startLearningParameter (megaphoneOn);
    // Learning consumes this note-on, so the parameter stays at 0 until the next one.
    send ({ noteOn (10, 36, 90) });
    EXPECT_EQ (engine->describeParameterBinding (megaphoneOn), "Note 36 (Ch 10)");
    EXPECT_EQ (value (megaphoneOn), 0.0f) << "the learned note-on acts on nothing";

    // Any non-zero velocity counts as a note-on, even 1, and each one flips the value, from 0 to 1
    // and back to 0 below.
    send ({ noteOn (10, 36, 1) });
    EXPECT_EQ (value (megaphoneOn), 1.0f);
    send ({ noteOff (10, 36), noteOn (10, 36, 0) });
    EXPECT_EQ (value (megaphoneOn), 1.0f) << "note-offs leave a parameter alone";
    send ({ noteOn (10, 36, 127) });
    EXPECT_EQ (value (megaphoneOn), 0.0f);
    // Note 37 and controller 36 match neither the note number nor the kind of the binding.
    send ({ noteOn (10, 37, 127), cc (10, 36, 127) });
    EXPECT_EQ (value (megaphoneOn), 0.0f) << "another note, or a controller of the same number, is not the binding";
}

TEST_F (MidiLearn, ChannelOfABindingDecidesWhichMessagesMatch)
{
    // Channel 0 comes only from the file and means any channel.
    writeBindingsFile (R"([ { "type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 11, "paramID": "atmosphere_reverb_amount", "padIndex": -1 },
                            { "type": "parameter", "channel": 5, "isNoteOn": false, "ccOrNote": 12, "paramID": "stage_megaphone_amount", "padIndex": -1 } ])");
    engine = std::make_unique<MidiLearnEngine>();
    // A binding with channel 0 is described without a channel.
    EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "CC 11");

    struct Case { int channel; int controller; const char* id; bool moves; };

    // Channels 1 and 16 both reach the any-channel binding; the channel 5 binding is reached only
    // on channel 5, not on channel 4 or 6.
    for (const auto& c : { Case { 1, 11, reverbAmount, true }, Case { 16, 11, reverbAmount, true },
                           Case { 5, 12, ParamIDs::stage_megaphone_amount, true },
                           Case { 4, 12, ParamIDs::stage_megaphone_amount, false },
                           Case { 6, 12, ParamIDs::stage_megaphone_amount, false } })
    {
        // Each case starts from 0, so a binding that acts shows as 1.
        host.setValue (c.id, 0.0f);
        send ({ cc (c.channel, c.controller, 127) });
        EXPECT_EQ (value (c.id), c.moves ? 1.0f : 0.0f) << "controller " << c.controller << " on channel " << c.channel;
    }
}

TEST_F (MidiLearn, LearningAgainReplacesTheTargetsBindingAndSharedMessagesDriveEveryTarget)
{
    engine->startLearningParameter (reverbAmount);
    send ({ cc (1, 7, 0) });
    // Learning the same target again must replace its binding with the channel 2, controller 8
    // one.
    engine->startLearningParameter (reverbAmount);
    send ({ cc (2, 8, 0) });
    EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "CC 8 (Ch 2)");

    send ({ cc (1, 7, 127) });
    EXPECT_EQ (value (reverbAmount), 0.0f) << "the first binding is gone";

    engine->startLearningParameter (ParamIDs::stage_megaphone_amount);
    // A second target learns the same controller, and one message then moves both targets.
    send ({ cc (2, 8, 0) });
    send ({ cc (2, 8, 127) });
    EXPECT_EQ (value (reverbAmount), 1.0f);
    EXPECT_EQ (value (ParamIDs::stage_megaphone_amount), 1.0f);

    // Re-arming before anything arrives changes the target; the old target keeps its binding.
    engine->startLearningParameter (megaphoneOn);
    // Arming control_gain_db right after megaphoneOn, before any MIDI, leaves megaphoneOn
    // unlearned.
    engine->startLearningParameter (ParamIDs::control_gain_db);
    send ({ cc (9, 1, 0) });
    EXPECT_EQ (engine->describeParameterBinding (megaphoneOn), "");
    EXPECT_EQ (engine->describeParameterBinding (ParamIDs::control_gain_db), "CC 1 (Ch 9)");
}

TEST_F (MidiLearn, ClearingATargetRemovesEveryOneOfItsBindingsAndNoOther)
{
    // Records without isNoteOn or padIndex take the defaults; reverb has two bindings and pad 3
    // has two, so each clear must remove both.
    writeBindingsFile (R"([ { "type": "parameter", "channel": 1, "ccOrNote": 1, "paramID": "atmosphere_reverb_amount" },
                            { "type": "pad", "channel": 1, "isNoteOn": true, "ccOrNote": 40, "paramID": "", "padIndex": 3 },
                            { "type": "parameter", "channel": 2, "ccOrNote": 2, "paramID": "atmosphere_reverb_amount" },
                            { "type": "parameter", "channel": 3, "ccOrNote": 3, "paramID": "stage_megaphone_amount" },
                            { "type": "pad", "channel": 4, "isNoteOn": true, "ccOrNote": 41, "paramID": "", "padIndex": 3 },
                            { "type": "pad", "channel": 5, "isNoteOn": true, "ccOrNote": 42, "paramID": "", "padIndex": 4 } ])");
    engine = std::make_unique<MidiLearnEngine>();
    // Loading a file does not count as a change.
    EXPECT_FALSE (engine->isDirty());

    engine->clearParameterBinding (reverbAmount);
    EXPECT_TRUE (engine->isDirty());
    EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "");
    EXPECT_EQ (engine->describeParameterBinding (ParamIDs::stage_megaphone_amount), "CC 3 (Ch 3)");

    engine->clearPadBinding (3);
    EXPECT_EQ (engine->describePadBinding (3), "");
    EXPECT_EQ (engine->describePadBinding (4), "Note 42 (Ch 5)");

    // Only the untouched records are saved, in file order: controller 3 and note 42.
    const auto records = savedRecords (*engine);
    ASSERT_EQ (records.size(), 2);
    EXPECT_EQ (records[0]["ccOrNote"], juce::var (3));
    EXPECT_EQ (records[1]["ccOrNote"], juce::var (42));
}

TEST_F (MidiLearn, LearningAParameterOnTheAudioThreadAllocatesNothing)
{
    // A table as the file leaves it, with the target bound twice.
    writeBindingsFile (R"([ { "type": "parameter", "channel": 1, "ccOrNote": 1, "paramID": "atmosphere_reverb_amount" },
                            { "type": "parameter", "channel": 3, "ccOrNote": 3, "paramID": "stage_megaphone_amount" },
                            { "type": "parameter", "channel": 2, "ccOrNote": 2, "paramID": "atmosphere_reverb_amount" } ])");
    // The file has two reverb bindings, on channels 1 and 2, and one megaphone binding on channel
    // 3.
    engine = std::make_unique<MidiLearnEngine>();

    // The first learn replaces the target's two bindings, the others add new ones
    // to a table that the file filled to the brim.
    const char* const targets[] { reverbAmount, ParamIDs::control_gain_db, ParamIDs::character_gain_db, ParamIDs::motion_gain_db };

    // Each round learns controller 20 + round on channel 1; the second controller, value 64, then
    // sets the target to 64 / 127, and the note pair after it must not be learned.
    for (int round = 0; round < 4; ++round)
    {
        engine->startLearningParameter (targets[round]);
        const auto midi = midiOf ({ cc (1, 20 + round, 5), cc (1, 20 + round, 64), noteOn (1, 50, 100), noteOff (1, 50) });

        {
            // The count covers only the processMidi call.
            testsupport::ScopedAllocationCount allocations;
            engine->processMidi (midi, host.apvts);
            EXPECT_EQ (allocations.get(), 0u) << "round " << round;
        }

        EXPECT_EQ (engine->describeParameterBinding (targets[round]), "CC " + juce::String (20 + round) + " (Ch 1)");
        EXPECT_FLOAT_EQ (value (targets[round]), 64.0f / 127.0f);
    }

    // Three records, minus reverb's two, plus four learned, makes five; the kept megaphone binding
    // stays first and reverb's new one comes after it.
    const auto records = savedRecords (*engine);
    ASSERT_EQ (records.size(), 5);
    EXPECT_EQ (records[0]["paramID"], juce::var (ParamIDs::stage_megaphone_amount)) << "the other target's binding stays in front";
    EXPECT_EQ (records[1]["paramID"], juce::var (reverbAmount));
}

// The audio thread never takes a lock the message thread may hold, whatever the
// message: learning, controllers, notes, with and without a learn still on its way to
// the table. (The targets here are unknown to the tree and there is no soundboard, so
// only the engine's own work is counted.)
TEST_F (MidiLearn, TheAudioThreadNeverLocks)
{
    // Without lock counting the zero below would prove nothing, so the test is skipped.
    if (! testsupport::countsLocks())
        GTEST_SKIP() << "locks are not counted in this build";

    {
        // Confirms that the counter sees a juce::CriticalSection being taken, so a zero later is
        // meaningful.
        juce::CriticalSection probe;
        testsupport::ScopedLockCount count;
        const juce::ScopedLock sl (probe);
        ASSERT_EQ (count.get(), 1u) << "the probe counts a lock";
    }

    // The parameter ID is unknown to the tree and the pad has no soundboard, so only the engine's
    // own work runs.
    writeBindingsFile (R"([ { "type": "parameter", "channel": 1, "ccOrNote": 1, "paramID": "unknown_a" },
                            { "type": "pad", "channel": 2, "isNoteOn": true, "ccOrNote": 40, "padIndex": 3 } ])");
    engine = std::make_unique<MidiLearnEngine>();

    struct Case { const char* name; bool arm; juce::MidiBuffer midi; };
    // The fourth case runs right after the third case's learn, with no message loop in between,
    // and sends the learned controller again together with the file's own binding.
    const Case cases[] = {
        { "a controller with bindings",    false, midiOf ({ cc (1, 1, 64), cc (3, 1, 64) }) },
        { "notes with a pad binding",      false, midiOf ({ noteOn (2, 40, 100), noteOff (2, 40), noteOn (2, 40, 0) }) },
        { "a learn and the events after",  true,  midiOf ({ cc (5, 9, 1), cc (5, 9, 127), noteOn (5, 9, 100) }) },
        { "a learn not yet in the table",  false, midiOf ({ cc (5, 9, 3), cc (1, 1, 5) }) },
        { "other messages",                false, midiOf ({ Message::pitchWheel (1, 9000), sysex(), Message::midiClock() }) },
    };

    for (const auto& c : cases)
    {
        // Only the third case arms learning, for unknown_b.
        if (c.arm)
            engine->startLearningParameter ("unknown_b");

        testsupport::ScopedLockCount count;
        engine->processMidi (c.midi, host.apvts);
        EXPECT_EQ (count.get(), 0u) << c.name;
    }

    // The learn from the third case has reached the table once all cases have run.
    EXPECT_EQ (engine->describeParameterBinding ("unknown_b"), "CC 9 (Ch 5)");
}

//==============================================================================
// Pads: a note plays its pad, and its note-off stops a HOLD pad.
TEST_F (MidiLearn, NotesTriggerAndReleaseTheirPad)
{
    SoundboardEngine soundboard;
    // Pad 2 is loaded with a real sample and set to HOLD, so a note-off must stop it.
    soundboard.prepareToPlay (44100.0, 512);
    ASSERT_TRUE (soundboard.loadPad (2, writeTestSample ("pad.wav")));
    soundboard.setPadMode (2, PlaybackMode::hold);
    engine->soundboard = &soundboard;

    engine->startLearningPad (2);
    send ({ noteOn (10, 38, 100) });
    EXPECT_EQ (engine->describePadBinding (2), "Note 38 (Ch 10)");
    // Learning consumes the note, so the pad stays silent until the next note-on.
    EXPECT_FALSE (soundboard.isPadPlaying (2)) << "the learned note-on plays nothing";

    send ({ noteOn (10, 38, 100) });
    EXPECT_TRUE (soundboard.isPadPlaying (2));
    // The binding is on channel 10, so this note-off on channel 9 must not release the pad.
    send ({ noteOff (9, 38) });
    EXPECT_TRUE (soundboard.isPadPlaying (2)) << "a note-off on another channel is not the binding";
    send ({ noteOn (10, 38, 0) });
    EXPECT_FALSE (soundboard.isPadPlaying (2)) << "velocity 0 releases like a note-off";

    send ({ cc (10, 38, 127) });
    EXPECT_FALSE (soundboard.isPadPlaying (2)) << "controllers never play pads";

    // In any other mode the release does nothing.
    soundboard.setPadMode (2, PlaybackMode::oneShot);
    // In one-shot mode the pad keeps playing after its note-off.
    send ({ noteOn (10, 38, 100), noteOff (10, 38) });
    EXPECT_TRUE (soundboard.isPadPlaying (2));
}

TEST_F (MidiLearn, BindingsToUnknownTargetsDoNothing)
{
    // All four records listen to note or controller 60 on any channel: pad 12, pad -1, an unknown
    // parameter ID and an empty one.
    writeBindingsFile (R"([ { "type": "pad", "channel": 0, "isNoteOn": true, "ccOrNote": 60, "padIndex": 12 },
                            { "type": "pad", "channel": 0, "isNoteOn": true, "ccOrNote": 60, "padIndex": -1 },
                            { "type": "parameter", "channel": 0, "isNoteOn": true, "ccOrNote": 60, "paramID": "no_such_parameter" },
                            { "type": "parameter", "channel": 0, "isNoteOn": false, "ccOrNote": 60, "paramID": "" } ])");
    engine = std::make_unique<MidiLearnEngine>();

    // The pads nearest to the bad numbers hold samples, so a number that was
    // clamped instead of ignored would be heard.
    SoundboardEngine soundboard;
    soundboard.prepareToPlay (44100.0, 512);
    const auto sample = writeTestSample ("edge.wav");
    ASSERT_TRUE (soundboard.loadPad (0, sample));
    ASSERT_TRUE (soundboard.loadPad (11, sample));
    engine->soundboard = &soundboard;

    // The whole tree is compared as XML, so a change to any parameter fails the test.
    const auto before = host.apvts.copyState().toXmlString();
    send ({ noteOn (1, 60, 100), cc (1, 60, 127), noteOff (1, 60) });

    EXPECT_FALSE (soundboard.isPadPlaying (0));
    EXPECT_FALSE (soundboard.isPadPlaying (11));
    EXPECT_EQ (host.apvts.copyState().toXmlString(), before);
}

//==============================================================================
// The file.
TEST_F (MidiLearn, WritesTheTableInItsFixedShape)
{
    engine->startLearningParameter (reverbAmount);
    // Channel 16, controller 74 for the parameter, and note 0 at velocity 1 for pad 11, so both
    // ends of the ranges are written.
    send ({ cc (16, 74, 0) });
    engine->startLearningPad (11);
    send ({ noteOn (1, 0, 1) });
    ASSERT_TRUE (engine->saveBindings());

    // The file has a fixed layout: CRLF line ends, two-space indents, members in this order, and
    // padIndex -1 or an empty paramID for the member that does not apply.
    EXPECT_EQ (bindingsFile().loadFileAsString(),
               "[\r\n"
               "  {\r\n"
               "    \"type\": \"parameter\",\r\n"
               "    \"channel\": 16,\r\n"
               "    \"isNoteOn\": false,\r\n"
               "    \"ccOrNote\": 74,\r\n"
               "    \"paramID\": \"atmosphere_reverb_amount\",\r\n"
               "    \"padIndex\": -1\r\n"
               "  },\r\n"
               "  {\r\n"
               "    \"type\": \"pad\",\r\n"
               "    \"channel\": 1,\r\n"
               "    \"isNoteOn\": true,\r\n"
               "    \"ccOrNote\": 0,\r\n"
               "    \"paramID\": \"\",\r\n"
               "    \"padIndex\": 11\r\n"
               "  }\r\n"
               "]");

    engine->clearParameterBinding (reverbAmount);
    engine->clearPadBinding (11);
    ASSERT_TRUE (engine->saveBindings());
    // An empty table is written as "[]".
    EXPECT_EQ (bindingsFile().loadFileAsString(), "[]");
}

TEST_F (MidiLearn, ReadsEveryRecordAsWrittenAndDefaultsMissingMembers)
{
    // Values are taken as they are, out of range or not, numbers and flags as JUCE
    // converts them ("4" is 4, "yes" is true, a number too large ends at the largest
    // int); only "pad" makes a pad binding.
    writeBindingsFile (R"([ { "type": "pad", "channel": 3, "isNoteOn": true, "ccOrNote": 200, "paramID": "x", "padIndex": 40 },
                            { "type": "PAD", "channel": 99, "ccOrNote": 5, "paramID": "unknown_id" },
                            {},
                            "not an object",
                            { "type": 1, "channel": "4", "isNoteOn": "yes", "ccOrNote": 1e300, "paramID": 7, "padIndex": 2.0 } ])");
    engine = std::make_unique<MidiLearnEngine>();
    const auto records = savedRecords (*engine);
    ASSERT_EQ (records.size(), 5);

    // The defaults come from a default MidiBinding, so an empty object and a non-object both load
    // as that binding.
    const auto defaults = MidiLearnEngine::bindingToVar (MidiBinding {});
    EXPECT_EQ (juce::JSON::toString (records[0], true),
               R"({"type": "pad", "channel": 3, "isNoteOn": true, "ccOrNote": 200, "paramID": "x", "padIndex": 40})");
    // "PAD" is not "pad", so the record becomes a parameter binding and padIndex takes its default
    // of -1.
    EXPECT_EQ (juce::JSON::toString (records[1], true),
               R"({"type": "parameter", "channel": 99, "isNoteOn": false, "ccOrNote": 5, "paramID": "unknown_id", "padIndex": -1})");
    EXPECT_EQ (juce::JSON::toString (records[2], true), juce::JSON::toString (defaults, true));
    EXPECT_EQ (juce::JSON::toString (records[3], true), juce::JSON::toString (defaults, true));
    // A type of 1 also makes a parameter binding, and the number 7 given as paramID becomes an
    // empty ID.
    EXPECT_EQ (juce::JSON::toString (records[4], true),
               R"({"type": "parameter", "channel": 4, "isNoteOn": true, "ccOrNote": 2147483647, "paramID": "", "padIndex": 2})");

    // Saved and read again, the table is the same.
    const auto text = bindingsFile().loadFileAsString();
    // A new engine loads the file it just saved and saves it again unchanged.
    engine = std::make_unique<MidiLearnEngine>();
    ASSERT_TRUE (engine->saveBindings());
    EXPECT_EQ (bindingsFile().loadFileAsString(), text);
}

TEST_F (MidiLearn, UnusableFilesGiveAnEmptyTable)
{
    // deep is 100,000 opening brackets; huge is 20,001 records.
    const auto deep = juce::String::repeatedString ("[", 100000);
    const auto huge = "[" + juce::String::repeatedString (R"({ "type": "parameter", "channel": 0, "ccOrNote": 1, "paramID": "atmosphere_reverb_amount" },)", 20000) + "{} ]";

    struct Case { const char* what; juce::String text; };

    for (const auto& c : { Case { "not JSON", "[ { \"type\": " }, Case { "an object", R"({ "type": "parameter", "ccOrNote": 1 })" },
                           Case { "a number", "42" }, Case { "empty", "" }, Case { "nested too deep", deep },
                           Case { "larger than any real table", huge },
                           Case { "brackets hidden behind a quote in single quotes", "['\"'," + juce::String::repeatedString ("[", 600 * 1024) + "]" } })
    {
        writeBindingsFile (c.text);
        engine = std::make_unique<MidiLearnEngine>();
        // Controller 1 on channel 1 would match the reverb records in huge, so a table that loaded
        // would move the parameter.
        send ({ cc (1, 1, 127) });
        EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "") << c.what;
        EXPECT_FALSE (engine->isDirty()) << c.what;
    }

    // A folder in the file's place.
    bindingsFile().deleteFile();
    // A folder at the file's path gives no table and no error.
    ASSERT_TRUE (bindingsFile().createDirectory());
    engine = std::make_unique<MidiLearnEngine>();
    EXPECT_EQ (engine->describeParameterBinding (reverbAmount), "");
}

TEST_F (MidiLearn, OneEventVisitsOnlyItsOwnBindingsHoweverLargeTheTable)
{
    // Short IDs and default members keep 32,767 records under the file's size limit.
    const char* targets[] = { ParamIDs::power_active, ParamIDs::power_amount, ParamIDs::instrument_on, ParamIDs::motion_active,
                              ParamIDs::motion_amount, ParamIDs::power_gain_db, ParamIDs::atmosphere_bpm,
                              ParamIDs::control_active, ParamIDs::motion_gain_db, ParamIDs::control_gain_db };

    // A record with only a paramID takes the default members for everything else, which the cases
    // below treat as controller 0 on any channel.
    auto toCc0 = [] (const std::string& target) { return R"({"paramID":")" + target + R"("},)"; };

    std::string ten, repeated, amongOthers, unknown;

    for (int i = 0; i < 10; ++i)
        ten += toCc0 (targets[i]);

    // The same ten repeated, the ten among records for every other controller and
    // channel, and CC 0 driving a thousand unknown targets.
    amongOthers = ten;

    // repeated cycles the ten targets 32,767 times, and unknown names targets u0 to u999;
    // amongOthers adds records up to maxBindings on channels i % 17 and controllers 1 + i % 127,
    // never controller 0, so i = 20 gives channel 3, controller 21.
    for (int i = 0; i < 32767; ++i)
    {
        repeated += toCc0 (targets[i % 10]);

        if (i < 1000)
            unknown += toCc0 ("u" + std::to_string (i));

        if (i >= 10 && i < MidiLearnEngine::maxBindings)
            amongOthers += R"({"channel":)" + std::to_string (i % 17) + R"(,"ccOrNote":)" + std::to_string (1 + i % 127) + "},";
    }

    auto fileOf = [] (const std::string& records)   // without the last comma
    {
        // Dropping the last byte removes the comma that toCc0 leaves after the final record.
        return "[" + juce::String::fromUTF8 (records.data(), (int) records.size() - 1) + "]";
    };

    // visited is the number of bindings that controller 0 on channel 1 must reach: the ten
    // targets, with repeats counted once, or the cap of maxBindingsPerSource for the unknown
    // targets.
    struct Case { const char* name; juce::String file; int visited; };
    const Case cases[] = {
        { "ten bindings",                     fileOf (ten),         10 },
        { "32,767 repeats of the ten",        fileOf (repeated),    10 },
        { "the ten in a full table",          fileOf (amongOthers), 10 },
        { "1,000 unknown targets on CC 0",    fileOf (unknown),     MidiLearnEngine::maxBindingsPerSource },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Every file stays within maxFileBytes so that it loads instead of being refused for its
        // size.
        ASSERT_LE ((size_t) c.file.getNumBytesAsUTF8(), BindingJson::maxFileBytes);
        writeBindingsFile (c.file);
        engine = std::make_unique<MidiLearnEngine>();
        EXPECT_EQ (engine->countDispatchedBindings (false, 1, 0), c.visited);

        // Only the cases with ten real targets send the controller, then set each target back to 0
        // so the next case starts from 0.
        if (c.visited == 10)
        {
            send ({ cc (1, 0, 127) });

            for (const auto* id : targets)
            {
                EXPECT_FLOAT_EQ (host.apvts.getParameter (id)->getValue(), 1.0f) << id;
                host.apvts.getParameter (id)->setValueNotifyingHost (0.0f);
            }
        }
    }

    // A learn on the audio thread brings the index up to date.
    engine->startLearningParameter (ParamIDs::control_gate_amount);
    send ({ cc (5, 99, 1) });
    // The new binding is on channel 5 only, so channel 6 reaches nothing.
    EXPECT_EQ (engine->countDispatchedBindings (false, 5, 99), 1);
    EXPECT_EQ (engine->countDispatchedBindings (false, 6, 99), 0);
}

//==============================================================================
// Saving.
TEST_F (MidiLearn, TimerSavesALearnedBindingAndTheEngineDoesNotRewriteAnUnchangedFile)
{
    engine->startLearningParameter (reverbAmount);
    send ({ cc (2, 7, 1) });

    // Both the file and a clean state come from the engine's save timer, since no save is called
    // here.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([] { return bindingsFile().existsAsFile(); }));
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! engine->isDirty(); }));
    EXPECT_TRUE (bindingsFile().loadFileAsString().contains ("\"ccOrNote\": 7"));

    // Loading and unloading leaves a file alone, whatever its layout.
    const juce::String handWritten = R"([{"type":"parameter","channel":2,"isNoteOn":false,"ccOrNote":7,"paramID":"atmosphere_reverb_amount","padIndex":-1}])";
    engine.reset();
    writeBindingsFile (handWritten);
    engine = std::make_unique<MidiLearnEngine>();
    // 1.2 seconds of message loop gives the timer its chance to write.
    testsupport::runMessageLoopUntil ([] { return false; }, 1200);
    engine.reset();
    EXPECT_EQ (bindingsFile().loadFileAsString(), handWritten);
}

TEST_F (MidiLearn, DestructionSavesAChangeTheTimerHasNotWrittenYet)
{
    engine->startLearningPad (5);
    send ({ noteOn (7, 61, 100) });
    // The engine is destroyed before any message loop runs, so only its destructor can have saved
    // the binding.
    engine.reset();

    engine = std::make_unique<MidiLearnEngine>();
    EXPECT_EQ (engine->describePadBinding (5), "Note 61 (Ch 7)");
}

TEST_F (MidiLearn, AFailedSaveKeepsTheChangeUntilItCanBeWritten)
{
    // The settings folder cannot be created while a plain file sits in its place.
    const auto folder = testsupport::settingsFolder();
    // A plain file at the folder's path.
    testsupport::writeFile (folder, "in the way");
    ASSERT_TRUE (folder.existsAsFile());

    engine->startLearningParameter (reverbAmount);
    send ({ cc (4, 9, 1) });
    // 1.2 seconds of failing saves must leave the change pending.
    testsupport::runMessageLoopUntil ([] { return false; }, 1200);
    EXPECT_TRUE (engine->isDirty()) << "the change is still waiting to be written";

    // Failed saves are tried again after a few seconds.
    ASSERT_TRUE (folder.deleteFile());
    // Once the blocking file is gone, a retry within 15 seconds writes the binding and clears the
    // dirty state.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! engine->isDirty(); }, 15000));
    EXPECT_TRUE (bindingsFile().loadFileAsString().contains ("\"ccOrNote\": 9"));
}

namespace
{
    /** Marks a file immutable, so that not even the superuser can replace it; false
        where the file system or the user's rights do not allow that. */
    struct ScopedImmutableFile
    {
        explicit ScopedImmutableFile (const juce::File& file) : path (file.getFullPathName())
        {
            // applied records whether the flag was set, so the destructor clears only a flag this
            // object set.
            applied = setImmutable (true);
        }

        ~ScopedImmutableFile()
        {
            if (applied)
                setImmutable (false);
        }

        bool setImmutable (bool immutable) const
        {
            // Uses the Linux FS_IOC flag ioctls, which need a descriptor; any failure along the
            // way returns false.
            const auto fd = ::open (path.toRawUTF8(), O_RDONLY | O_CLOEXEC);

            if (fd < 0)
                return false;

            int flags = 0;
            // The current flags are read first, so only the immutable bit changes.
            auto ok = ::ioctl (fd, FS_IOC_GETFLAGS, &flags) == 0;
            flags = immutable ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ok && ::ioctl (fd, FS_IOC_SETFLAGS, &flags) == 0;
            ::close (fd);
            return ok;
        }

        juce::String path;
        bool applied = false;
    };

    struct TickCounter : juce::Timer
    {
        // Counts ticks to show whether the message thread was stalled.
        void timerCallback() override   { ++ticks; }
        int ticks = 0;
    };
} // namespace

TEST_F (MidiLearn, AFileThatCannotBeReplacedDoesNotHoldUpATimerBesideIt)
{
    // The file exists and was loaded before it is made immutable, so the learn below can never be
    // written.
    writeBindingsFile ("[]");
    engine = std::make_unique<MidiLearnEngine>();
    const ScopedImmutableFile locked (bindingsFile());

    if (! locked.applied)
        GTEST_SKIP() << "files cannot be made immutable here";

    engine->startLearningParameter (reverbAmount);
    send ({ cc (1, 3, 1) });

    // A 10 ms timer beside the engine's saves ticks about 300 times in three seconds;
    // a save that stalled the message thread, or tried every half second, takes most
    // of them away.
    TickCounter beside;
    beside.startTimer (10);
    testsupport::runMessageLoopUntil ([] { return false; }, 3000);
    beside.stopTimer();

    EXPECT_TRUE (engine->isDirty()) << "the change still waits to be written";
    // More than 200 of about 300 possible ticks must arrive.
    EXPECT_GT (beside.ticks, 200);
    // The immutable file still holds its original contents.
    EXPECT_EQ (bindingsFile().loadFileAsString(), "[]");
}

//==============================================================================
// The engine used from the audio thread and the message thread at once. Run under
// ThreadSanitizer to see the races this would otherwise hide.
TEST_F (MidiLearn, AudioAndMessageThreadsShareTheTableSafely)
{
    SoundboardEngine soundboard;
    engine->soundboard = &soundboard;
    std::atomic<bool> running { true };

    // The audio thread runs the same buffer over and over until running is cleared; its
    // controllers and notes give any armed target something to learn.
    std::thread audio ([&]
    {
        const auto midi = midiOf ({ cc (1, 1, 64), cc (2, 2, 10), noteOn (1, 36, 100), noteOff (1, 36), noteOn (3, 40, 90), noteOff (3, 40) });

        while (running.load())
            engine->processMidi (midi, host.apvts);
    });

    // Each round arms a parameter or a pad, reads two descriptions and, on some rounds, clears or
    // saves, then runs the message loop for 1 ms.
    for (int round = 0; round < 200; ++round)
    {
        if (round % 2 == 0) engine->startLearningParameter (round % 4 == 0 ? reverbAmount : ParamIDs::stage_megaphone_amount);
        else                engine->startLearningPad (round % 12);

        engine->describeParameterBinding (reverbAmount);
        engine->describePadBinding (round % 12);

        if (round % 5 == 0) engine->clearParameterBinding (reverbAmount);
        if (round % 7 == 0) engine->clearPadBinding (round % 12);
        if (round % 10 == 0) engine->saveBindings();

        juce::MessageManager::getInstance()->runDispatchLoopUntil (1);
    }

    // The audio thread must still learn the last armed target before it is stopped.
    EXPECT_TRUE (testsupport::runMessageLoopUntil ([this] { return ! engine->isLearning(); }))
        << "the audio thread learns every armed target";
    running.store (false);
    audio.join();
}

TEST_F (MidiLearn, DestroyedOnAHostThreadWhileTheTimerSaves)
{
    // A plug-in host destroys the processor on its own thread while JUCE's message
    // thread runs the save timer. The last write must hold the newest table.
    for (int round = 0; round < 6; ++round)
    {
        // Each round learns controller round + 1 on channel 1, then the host thread learns
        // controller 100 + round on channel 2 and destroys the engine.
        auto shared = std::make_unique<MidiLearnEngine>();
        shared->startLearningParameter (reverbAmount);
        shared->processMidi (midiOf ({ cc (1, round + 1, 0) }), host.apvts);

        std::atomic<bool> destroyed { false };
        std::thread hostThread ([&]
        {
            // The delay grows by 10 ms a round, so the destruction lands at a different point of
            // the save timer each time.
            juce::Thread::sleep (480 + 10 * round);
            shared->startLearningParameter (reverbAmount);
            shared->processMidi (midiOf ({ cc (2, 100 + round, 0) }), host.apvts);
            shared.reset();
            destroyed.store (true);
        });

        testsupport::runMessageLoopUntil ([&] { return destroyed.load(); }, 5000);
        hostThread.join();
        // A short loop after the join lets any queued message-thread work finish before the file
        // is read.
        testsupport::runMessageLoopUntil ([] { return false; }, 20);

        MidiLearnEngine reloaded;
        // The reloaded table must hold the host thread's binding, not the first one.
        EXPECT_EQ (reloaded.describeParameterBinding (reverbAmount), "CC " + juce::String (100 + round) + " (Ch 2)") << "round " << round;
    }
}

//==============================================================================
// The processor as a host drives it: the MIDI of a block reaches the bindings before
// any audio, and no MIDI comes out.
TEST (MidiLearnInProcessor, BindingsFromTheFileActWithinTheSameBlock)
{
    testsupport::clearSettingsFolder();
    // Controller 7 on any channel drives global_voice_mute, and note 36 on channel 10 plays pad 0.
    const juce::String fileText = R"([{"type":"parameter","channel":0,"isNoteOn":false,"ccOrNote":7,"paramID":"global_voice_mute","padIndex":-1},)"
                                  R"({"type":"pad","channel":10,"isNoteOn":true,"ccOrNote":36,"paramID":"","padIndex":0}])";
    writeBindingsFile (fileText);

    {
        ZorvikAudioProcessor processor;
        processor.prepareToPlay (44100.0, 256);
        ASSERT_TRUE (processor.soundboardEngine.loadPad (0, writeTestSample ("processor.wav")));

        // A voice at the input; the returned peak is that of the block's last 32 samples
        // out (the mute fades the voice within a few milliseconds, well inside a block).
        juce::AudioBuffer<float> block (2, 256);
        // Each run fills both channels with 0.5 * sin(0.06 * i) and processes the block; it
        // returns the peak of the last 32 of its 256 samples.
        auto run = [&] (std::initializer_list<Message> messages)
        {
            for (int ch = 0; ch < 2; ++ch)
                for (int i = 0; i < block.getNumSamples(); ++i)
                    block.setSample (ch, i, 0.5f * std::sin (0.06f * (float) i));

            auto midi = midiOf (messages);
            processor.processBlock (block, midi);
            EXPECT_TRUE (midi.isEmpty()) << "the plug-in outputs no MIDI";
            return block.getMagnitude (0, block.getNumSamples() - 32, 32);
        };

        EXPECT_GT (run ({}), 0.01f);
        // The mute must act within the block that carries the controller.
        EXPECT_EQ (run ({ cc (3, 7, 127) }), 0.0f) << "the controller muted the voice in its own block";
        // Value 0 turns the mute off again.
        EXPECT_GT (run ({ cc (16, 7, 0) }), 0.01f);
        // Value 100 mutes again, and controller 8 has no binding, so it does not undo that.
        EXPECT_EQ (run ({ cc (16, 7, 100), cc (16, 8, 0) }), 0.0f);

        // The voice stays muted; the note's pad is heard on top.
        EXPECT_GT (run ({ noteOn (10, 36, 100) }), 0.01f);
        EXPECT_TRUE (processor.soundboardEngine.isPadPlaying (0));
        // Reading the raw parameter confirms that the voice is still muted while the pad plays.
        EXPECT_EQ (processor.apvts.getRawParameterValue (ParamIDs::global_voice_mute)->load(), 1.0f);
        processor.releaseResources();
    }

    // The processor only loaded the file, so its text is unchanged.
    EXPECT_EQ (bindingsFile().loadFileAsString(), fileText) << "loading and unloading rewrites nothing";
}
