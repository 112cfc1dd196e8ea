/*
 * Tests the shared data-file helpers: atomic text writes, size-capped JSON and text reads, strict
 * UTF-8 decoding, a parser guard on nesting and number length, and the typed member readers. The
 * fixture empties the settings folder before and after each test, so no file from one test reaches
 * the next. Writes are checked by reading the raw bytes back. On reads, an empty var or a false
 * result means the input was refused. The engine test shows that a damaged file is copied aside
 * before its owner writes it anew.
 */
#include <gtest/gtest.h>

#include "engine/DataFiles.h"
#include "engine/bindings/HotkeyLearnEngine.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "engine/soundboard/SoundboardEngine.h"
#include "support/TestSupport.h"

#include <csignal>
#include <functional>
#include <sys/resource.h>
#include <sys/stat.h>

// Every data file goes through these helpers, so their guarantees are the system's:
// a write replaces the whole file or leaves the old one, a read never trusts the disk.

namespace
{
    // Fixture shared by every test below. It gives each test an empty settings folder and clears
    // it again afterwards.
    class DataFiles : public ::testing::Test
    {
    protected:
        void SetUp() override    { testsupport::clearSettingsFolder(); }
        void TearDown() override { testsupport::clearSettingsFolder(); }

        // Taken from the test support at construction. The first test expects the write to create
        // it, and tests that write raw bytes call createDirectory themselves.
        juce::File folder = testsupport::settingsFolder();
    };
} // namespace

TEST_F (DataFiles, WritesUtf8WithCrLfAndCreatesTheFolder)
{
    const auto target = folder.getChildFile ("store.json");
    // The input has bare LF endings and a two-byte character. The bytes on disk must show CR LF
    // while the character's bytes stay unchanged.
    ASSERT_TRUE (writeTextFileAtomically (target, juce::String::fromUTF8 ("[\n  \"caf\xc3\xa9\"\n]")));

    juce::MemoryBlock bytes;
    ASSERT_TRUE (target.loadFileAsData (bytes));
    EXPECT_EQ (bytes.toString(), juce::String::fromUTF8 ("[\r\n  \"caf\xc3\xa9\"\r\n]"));
    // A first byte of 0xef would begin a UTF-8 byte-order mark, so checking that one byte is
    // enough.
    EXPECT_NE (static_cast<const unsigned char*> (bytes.getData())[0], 0xef) << "no byte-order mark";
    // Hidden files are ignored here, so the count is exactly one: the target itself.
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFilesAndDirectories | juce::File::ignoreHiddenFiles, "*"), 1);
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "no temporary file left behind";

    // With mixed endings only the bare LF are converted, so "a\r\nb\nc\n" becomes three CR LF
    // pairs and not "\r\r\n".
    ASSERT_TRUE (writeTextFileAtomically (target, "a\r\nb\nc\n"));
    EXPECT_EQ (target.loadFileAsString(), "a\r\nb\r\nc\r\n") << "existing CR LF is not doubled";
}

TEST_F (DataFiles, AFailedWriteLeavesTheOldFileWhole)
{
    const auto target = folder.getChildFile ("masterPresets.json");
    ASSERT_TRUE (writeTextFileAtomically (target, "old"));

    {
        // For this scope, files may grow to only 16 bytes, so the 3000-byte write must fail
        // partway through.
        testsupport::ScopedFileSizeLimit diskFull (16);
        EXPECT_FALSE (writeTextFileAtomically (target, juce::String::repeatedString ("new", 1000)));
    }

    // The target still reads "old", so the failed write never touched it.
    EXPECT_EQ (target.loadFileAsString(), "old");
    EXPECT_EQ (folder.getNumberOfChildFiles (juce::File::findFiles, ".*"), 0) << "the temporary file is removed";
}

TEST_F (DataFiles, WritesThatCannotLandReportFailure)
{
    testsupport::writeFile (folder.getChildFile ("notAFolder"), "x");
    const auto folderInPlace = folder.getChildFile ("qualityMode.settings");
    folderInPlace.createDirectory();

    EXPECT_FALSE (writeTextFileAtomically (folder.getChildFile ("notAFolder").getChildFile ("file.json"), "x"));
    EXPECT_FALSE (writeTextFileAtomically (folderInPlace, "1"));
    // The refused write must not have removed the directory that was in its way.
    EXPECT_TRUE (folderInPlace.isDirectory());
    // A default File has no path at all, and the write must report failure.
    EXPECT_FALSE (writeTextFileAtomically (juce::File(), "x"));
}

TEST_F (DataFiles, JsonReadsRefuseWhatCouldHurtTheParser)
{
    struct Case { const char* name; juce::String text; bool valid; };
    // Brackets inside strings, even after an escaped quote, must not count as nesting. Seventeen
    // real levels are refused with the same reader. Two hundred thousand unclosed brackets must be
    // refused and must not crash the parser.
    const Case cases[] = {
        { "array",                 "[1, 2, {\"a\": [3]}]",                                    true },
        { "brackets in strings",   "[\"" + juce::String::repeatedString ("[", 100) + "\"]",   true },
        { "escaped quote",         "[\"a\\\"[[[[[[[[[[[[[[[[[[[[\"]",                         true },
        { "deeply nested",         juce::String::repeatedString ("[", 200000),                false },
        { "nested past the limit", juce::String::repeatedString ("[", 17) + juce::String::repeatedString ("]", 17), false },
        { "malformed",             "[1, 2",                                                   false },
        { "not json",              "hello",                                                   false },
        { "empty",                 "",                                                        false },
        { "byte-order mark",       juce::String::fromUTF8 ("\xef\xbb\xbf[1]"),                  true },
    };

    for (const auto& c : cases)
    {
        const auto file = folder.getChildFile ("case.json");
        testsupport::writeFile (file, c.text);
        // 1 << 20 is a cap of 1,048,576 bytes, far above any case here, so only the content
        // decides.
        const auto parsed = readJsonFile (file, 1 << 20);
        EXPECT_EQ (! parsed.isVoid(), c.valid) << c.name;
    }
}

TEST_F (DataFiles, JsonReadsRefuseOversizedAndIrregularFiles)
{
    const auto big = folder.getChildFile ("big.json");
    testsupport::writeFile (big, "[" + juce::String::repeatedString ("1,", 1000) + "1]");
    EXPECT_TRUE (readJsonFile (big, 1 << 20).isArray());
    EXPECT_TRUE (readJsonFile (big, 100).isVoid());

    // A missing file reads as an empty var and raises no error.
    EXPECT_TRUE (readJsonFile (folder.getChildFile ("missing.json"), 1 << 20).isVoid());

    const auto dir = folder.getChildFile ("dir.json");
    // A directory with a .json name must also read as empty.
    dir.createDirectory();
    EXPECT_TRUE (readJsonFile (dir, 1 << 20).isVoid());

    // Opening a FIFO for reading would block until a writer appears.
    const auto fifo = folder.getChildFile ("fifo.json");
    // Permissions 0600. The test stops at once if the FIFO cannot be made, since the checks below
    // would be meaningless.
    ASSERT_EQ (::mkfifo (fifo.getFullPathName().toRawUTF8(), 0600), 0);
    EXPECT_FALSE (isRegularFile (fifo));
    EXPECT_TRUE (readJsonFile (fifo, 1 << 20).isVoid());
}

namespace
{
    // Copies exactly raw.size() bytes, so any embedded zero bytes stay in the block.
    juce::MemoryBlock bytesOf (const std::string& raw)   { return { raw.data(), raw.size() }; }

    // Decodes the literal as UTF-8 rather than through the default narrow-string conversion.
    juce::String utf8 (const char* raw)                   { return juce::String::fromUTF8 (raw); }
} // namespace

TEST_F (DataFiles, TextIsStrictUtf8OverItsExactLengthWithEveryLeadingByteOrderMarkDropped)
{
    // The bytes are held in a std::string so that lengths and embedded zeros are exact. The
    // expected text is empty on every invalid case.
    struct Case { const char* name; std::string bytes; bool valid; juce::String text; };
    const Case cases[] = {
        { "ascii",                    "[1]",                                     true,  "[1]" },
        { "two- to four-byte forms",  "caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4", true,  utf8 ("caf\xc3\xa9 \xe2\x82\xac \xf0\x9f\x8e\xa4") },
        { "one byte-order mark",      "\xef\xbb\xbf[1]",                         true,  "[1]" },
        { "two byte-order marks",     "\xef\xbb\xbf\xef\xbb\xbf[1]",             true,  "[1]" },
        { "mark inside the text",     "a\xef\xbb\xbf",                           true,  utf8 ("a\xef\xbb\xbf") },
        { "empty",                    "",                                        true,  "" },
        { "overlong nul",             "\xef\xbb\xbf\xef\xbb\xbfx\xc0\x80" "AAAAAAAA", false, "" },
        { "overlong byte-order mark", "\xf0\x8f\xbb\xbf[1]",                     false, "" },
        { "overlong slash",           "\xe0\x80\xaf",                            false, "" },
        { "lone lead byte c0",        "[\"\xc0\"]",                              false, "" },
        { "lone lead byte cd",        "1\xcd",                                   false, "" },
        { "cut-off sequence",         "\xe2\x82",                                false, "" },
        { "stray continuation",       "\x80",                                    false, "" },
        { "encoded surrogate half",   "\xed\xa0\xbc",                            false, "" },
        { "past the last code point", "\xf4\x90\x80\x80",                        false, "" },
        { "byte ff",                  "<S>\xff",                                 false, "" },
        { "zero byte",                std::string ("1\0" "2", 3),                false, "" },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        // Starting with "left over" shows that a failed decode empties the output rather than
        // leaving it as it was.
        juce::String text ("left over");
        // The exact byte count is passed, so the zero-byte case is judged on all three of its
        // bytes.
        EXPECT_EQ (decodeUtf8Text (c.bytes.data(), c.bytes.size(), text), c.valid);
        EXPECT_EQ (text, c.text);
        // Comparing the std::string forms checks the UTF-8 bytes one for one.
        EXPECT_EQ (text.toStdString(), c.text.toStdString()) << "byte for byte";

        if (c.bytes.empty())
            continue;   // writing no bytes would delete the file

        const auto file = folder.getChildFile ("case.txt");
        folder.createDirectory();
        // replaceWithData stores the bytes as given, with no line-ending conversion.
        ASSERT_TRUE (file.replaceWithData (c.bytes.data(), c.bytes.size()));
        juce::String read;
        // The bounded file read must agree with decodeUtf8Text, both on acceptance and on the
        // text.
        EXPECT_EQ (readTextFileBounded (file, 1 << 20, read), c.valid);
        EXPECT_EQ (read, c.text);
    }
}

TEST_F (DataFiles, FilesThatAreNotTextReadAsMissing)
{
    // A settings file with a byte that is not UTF-8 (once taken for white space),
    // and a preset file with two byte-order marks before an overlong zero.
    folder.createDirectory();
    const auto setting = folder.getChildFile ("setting");
    ASSERT_TRUE (setting.replaceWithData ("1\xcd", 2));
    // "1\xcd" fails decoding as a whole, so the read does not yield the 1 its first byte would
    // suggest.
    EXPECT_EQ (readSettingsValue (setting, 0, 3), 0);

    const auto preset = folder.getChildFile ("preset.json");
    std::string hostile = "\xef\xbb\xbf\xef\xbb\xbfx\xc0\x80";
    // The file is 204,807 bytes, under the 1,048,576-byte cap. Its refusal therefore comes from
    // the encoding and not from the size.
    hostile += std::string (200 * 1024, 'A');
    ASSERT_TRUE (preset.replaceWithData (hostile.data(), hostile.size()));
    EXPECT_TRUE (readJsonFile (preset, 1 << 20).isVoid());

    const auto bindings = folder.getChildFile ("bindings.json");
    // Five bytes: a bracket, a quote, the lone lead byte, a quote and a bracket.
    ASSERT_TRUE (bindings.replaceWithData ("[\"\xc0\"]", 5));
    EXPECT_TRUE (readJsonFile (bindings, 1 << 20).isVoid());
}

TEST_F (DataFiles, JsonGuardSeesBothQuoteKindsAndRefusesNumbersTooLongForTheParser)
{
    // Two hundred thousand unclosed brackets, used to test whether the guard is fooled into
    // skipping them as string content.
    const auto deep = juce::String::repeatedString ("[", 200000);

    struct Case { const char* name; juce::String text; bool valid; };
    // The limit is 16. The guard must track single and double quotes separately, so that a quote
    // of one kind inside a string of the other kind does not hide the brackets after it. It must
    // also refuse integers of twenty digits, exponents of eleven digits and a 102-character
    // number, while accepting a 27-character fraction.
    const Case cases[] = {
        { "single-quoted string",            "['a', \"b\"]",                             true },
        { "double quote in single quotes",   "['\"', []]",                               true },
        { "brackets hidden after a quote",   "['\"'," + deep + "]",                      false },
        { "single quote in double quotes",   "[\"'\"," + deep + "]",                     false },
        { "escaped single quote",            "['\\'[[[[[[[[[[[[[[[[[[[[']",              true },
        { "stray closing brackets",          "]]]]" + deep,                              false },
        { "eighteen-digit integer",          "[123456789012345678]",                     true },
        { "twenty-digit integer",            "[99999999999999999999]",                   false },
        { "twenty digits before a fraction", "[99999999999999999999.5]",                 false },
        { "huge exponent",                   "[1e99999999999]",                          false },
        { "four-digit exponent",             "[1e-300, 2.5E+10, 1e0300]",                true },
        { "long fraction",                   "[0.0000123456789012345678901]",            true },
        { "very long number",                "[0." + juce::String::repeatedString ("1", 100) + "]", false },
        { "minus before a digit",            "[- 5, -1.5]",                              true },
        { "minus before a letter",           "[-x1234567890123]",                        false },
        { "minus at the end",                "[-",                                       false },
    };

    for (const auto& c : cases)
        EXPECT_EQ (! parseJsonBounded (c.text, 16).isVoid(), c.valid) << c.name;

    // The space between the minus and the digit is allowed, and the value is still read as -5.
    EXPECT_EQ ((int) parseJsonBounded ("[- 5]")[0], -5);
    // The value must come back as an exact int64. It is not a multiple of 16, the spacing of
    // doubles at that size, so going through a double would change it.
    EXPECT_EQ ((juce::int64) parseJsonBounded ("[123456789012345678]")[0], (juce::int64) 123456789012345678);
}

TEST_F (DataFiles, JsonNumbersTheWriterProducesReadBackExactly)
{
    // Stored floats are written widened to doubles and must narrow back to the same float.
    const float values[] = { 0.0f, -0.0f, 0.5f, -7.25f, 1.0e-7f, 1.0e-30f, 123456789.0f, std::numeric_limits<float>::max(),
                             std::numeric_limits<float>::denorm_min(), -std::numeric_limits<float>::max() };

    for (const auto value : values)
    {
        // INT_MIN is written as -2147483647 - 1 because the literal 2147483648 does not fit in an
        // int.
        const juce::var array (juce::Array<juce::var> { (double) value, (int) -2147483647 - 1, (juce::int64) 123456789012345678 });
        // The output is not on one line and keeps at most 15 decimal places. The float values must
        // survive this precision.
        const auto text = juce::JSON::toString (array, false, 15);
        const auto parsed = parseJsonBounded (text);
        ASSERT_TRUE (parsed.isArray()) << text;
        // The value is narrowed back to float and compared exactly, including the denormal and the
        // two extremes.
        EXPECT_EQ ((float) (double) parsed[0], value) << text;
        EXPECT_EQ ((int) parsed[1], std::numeric_limits<int>::min());
        EXPECT_EQ ((juce::int64) parsed[2], (juce::int64) 123456789012345678);
    }
}

TEST_F (DataFiles, CharactersBeyondTheBasicPlaneSurviveWriteAndRead)
{
    // Each name holds four-byte UTF-8 sequences, and one name is made of nothing else.
    const juce::String names[] = { utf8 ("Live \xf0\x9f\x8e\xa4 set"), utf8 ("airhorn \xf0\x9f\x8e\x89.wav"),
                                   utf8 ("\xf0\x9d\x84\x9e\xf4\x8f\xbf\xbf"), utf8 ("caf\xc3\xa9 \xe2\x82\xac") };

    for (const auto& name : names)
    {
        const auto file = folder.getChildFile ("names.json");
        ASSERT_TRUE (writeTextFileAtomically (file, juce::JSON::toString (juce::var (juce::Array<juce::var> { name, juce::var() }))));
        const auto parsed = readJsonFile (file, 1 << 20);
        ASSERT_TRUE (parsed.isArray());
        // The bytes must survive both the writer and the bounded reader unchanged.
        EXPECT_EQ (parsed[0].toString().toStdString(), name.toStdString());
    }

    struct Case { const char* json; juce::String text; };
    // An escaped surrogate pair must join into one four-byte character in either quote style. A
    // lone or out-of-order half becomes the same substitute bytes each time, and is neither kept
    // nor refused. A doubled backslash keeps the escape as literal text.
    const Case escapes[] = {
        { R"(["\ud83c\udfa4"])",        utf8 ("\xf0\x9f\x8e\xa4") },
        { R"(['\uD83C\uDFA4'])",        utf8 ("\xf0\x9f\x8e\xa4") },
        { R"(["\ud83c"])",              utf8 ("\xef\xbf\xbd") },
        { R"(["\udfa4\ud83c x"])",      utf8 ("\xef\xbf\xbd\xef\xbf\xbd x") },
        { R"(["\\ud83c\\udfa4"])",      R"(\ud83c\udfa4)" },
        { R"(["a\u00e9\u20ac"])",       utf8 ("a\xc3\xa9\xe2\x82\xac") },
    };

    for (const auto& c : escapes)
        EXPECT_EQ (parseJsonBounded (c.json)[0].toString().toStdString(), c.text.toStdString()) << c.json;
}

TEST_F (DataFiles, AnUnreadableFileIsKeptAsideBeforeItIsReplaced)
{
    // Each rewrite builds an engine whose construction or first change writes its file.
    struct Case { const char* name; std::function<void()> rewrite; };
    const Case cases[] = {
        // Even an instance a host builds only to ask for the plug-in's name writes this one.
        { "soundboard.json",     [] { SoundboardEngine engine; } },
        { "hotkeyBindings.json", [] { HotkeyLearnEngine engine; engine.clearPadBinding (0); } },
        { "midiBindings.json",   [] { MidiLearnEngine engine; engine.clearPadBinding (0); } },
    };

    // The JSON stops mid-object, so it fails to parse and its owner must keep a copy before
    // writing.
    const juce::String damaged = "[ { \"path\": \"/home/me/horn.wav\", \"mode\": ";

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        testsupport::clearSettingsFolder();
        const auto file = folder.getChildFile (c.name);
        // The copy is expected under the original name with ".unreadable" added.
        const auto keptCopy = folder.getChildFile (juce::String (c.name) + ".unreadable");
        testsupport::writeFile (file, damaged);

        c.rewrite();

        EXPECT_EQ (keptCopy.loadFileAsString(), damaged);
        EXPECT_TRUE (readJsonFile (file, 1 << 20).isArray()) << "the file is written anew";

        // A file that reads well is simply replaced.
        c.rewrite();
        // The trailing wildcard would also match a suffixed second copy. A count of one shows the
        // second, readable run made no new copy.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFiles, false, "*.unreadable*").size(), 1);
    }
}

TEST_F (DataFiles, NumbersAndFlagsReadAsJuceConvertsThem)
{
    // Parsed with JUCE's own parser, so the values reach the readers exactly as JUCE stores them.
    const auto record = juce::JSON::parse (R"({ "text": "3", "fraction": "2.7", "words": "abc", "yes": "yes",
                                               "true": true, "false": false, "huge": 1e300, "hugeText": "-1e300",
                                               "nan": "nan", "list": [1], "object": { "a": 1 },
                                               "exponentTooLong": "1e99999999999", "tinyText": "-1e-99999999999",
                                               "digitsTooLong": "99999999999999999999999", "intMinText": "-2147483648",
                                               "spaced": "  12abc", "inf": "inf" })");
    ASSERT_TRUE (record.isObject());

    struct Case { const char* name; int asInt; float asFloat; bool asBool; };
    // The fallbacks are -5, -5.0f and true. Numeric text clamps to the int and float limits, and
    // leading spaces are skipped, so "  12abc" gives 12. "yes" counts as true but reads as zero
    // for numbers. "nan" and "inf" read as false. Only absent members, arrays and objects keep the
    // fallback.
    const Case cases[] = {
        { "text",     3,  3.0f,  true },
        { "fraction", 2,  2.7f,  true },
        { "words",    0,  0.0f,  false },
        { "yes",      0,  0.0f,  true },
        { "true",     1,  1.0f,  true },
        { "false",    0,  0.0f,  false },
        { "huge",     std::numeric_limits<int>::max(),  std::numeric_limits<float>::max(),  true },
        { "hugeText", std::numeric_limits<int>::min(), -std::numeric_limits<float>::max(),  true },
        { "nan",      0,  0.0f,  false },
        // Text that JUCE's own conversion would overflow on.
        { "exponentTooLong", std::numeric_limits<int>::max(), std::numeric_limits<float>::max(), true },
        { "tinyText",        0, 0.0f, true },
        { "digitsTooLong",   std::numeric_limits<int>::max(), 1.0e23f, true },
        { "intMinText",      std::numeric_limits<int>::min(), -2147483648.0f, true },
        { "spaced",          12, 12.0f, true },
        { "inf",             std::numeric_limits<int>::max(), std::numeric_limits<float>::max(), false },
        // Missing members, objects and arrays keep the fallback.
        { "missing", -5, -5.0f,  true },
        { "list",    -5, -5.0f,  true },
        { "object",  -5, -5.0f,  true },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.name);
        EXPECT_EQ (readIntMember (record, c.name, -5), c.asInt);
        EXPECT_EQ (readFloatMember (record, c.name, -5.0f), c.asFloat);
        EXPECT_EQ (readBoolMember (record, c.name, true), c.asBool);
    }
}
