#pragma once

#include <juce_core/juce_core.h>

// Where the system keeps its files and how it reads and writes them. Every data
// file (settings, stores, bindings, soundboard) goes through these helpers so that
// a write either replaces the whole file or leaves the old one, and a read never
// trusts what it finds on disk.

/** "ZORVIK" inside "Zorvik Audio" inside the user's application-data folder.
    Returns an invalid (empty) file when the application-data folder is unknown or
    not an absolute path; every helper below then does no I/O at all. */
juce::File getSettingsFolder();

/** A file of the given name in the settings folder, or an invalid (empty) file when
    there is no usable settings folder. Use this rather than getChildFile on the folder:
    an invalid folder's child would be a file in the root folder. */
juce::File getSettingsFile (const juce::String& fileName);

/** True when the file exists and is a regular file (not a folder, FIFO or device). */
bool isRegularFile (const juce::File& file);

/** Writes text as UTF-8 without byte-order mark and with CR LF line ends into a hidden
    temporary file beside the target, checks the write and the flush, then moves it
    over the target. Creates missing parent folders first. Returns false, leaving the
    old target untouched, when anything fails; a failure returns at once, without
    trying again, so a caller on the message thread never waits for a stuck file. */
bool writeTextFileAtomically (const juce::File& target, const juce::String& text);

/** Moves a data file that this code cannot read to a free name beside it ending in
    ".unreadable", so that rewriting it never destroys data that a later version or a
    careful user could still rescue. False when it could not be moved. */
bool setAsideUnreadableFile (const juce::File& file);

/** Replaces a data file that holds a JSON array. A file already there that does not
    read as an array under the same limits (readJsonFile) is set aside first; when that
    fails, nothing is written. */
bool replaceJsonArrayFile (const juce::File& file, const juce::var& array, size_t maxBytes, int maxDepth = 16);

/** The one way from bytes (a file's, a reply's) to text. The bytes must be UTF-8 in
    its strict form over exactly numBytes: no overlong forms, no encoded surrogate
    halves, nothing above U+10FFFF, no cut-off sequence and no zero byte. Every
    byte-order mark at the start is dropped. Returns false and leaves text empty for
    anything else, so that no reader ever sees text that JUCE's string functions could
    read past the end of. */
bool decodeUtf8Text (const void* data, size_t numBytes, juce::String& text);

/** True when the bytes are strict UTF-8 as decodeUtf8Text takes them (byte-order
    marks included: they are valid characters). */
bool isStrictUtf8 (const void* data, size_t numBytes) noexcept;

/** Reads a whole text file of at most maxBytes through decodeUtf8Text. Returns false
    for a missing, irregular, oversized or unreadable file and for bytes that are not
    strict UTF-8. */
bool readTextFileBounded (const juce::File& file, size_t maxBytes, juce::String& text);

/** Why a JSON read gave nothing, for a message that names the limit a file broke. */
enum class JsonReadProblem
{
    none,
    unreadable,   // missing, not an ordinary file, or could not be read
    tooLarge,     // more bytes than the reader takes
    tooDeep,      // arrays and objects nested deeper than the reader takes
    notJson       // not strict UTF-8, or not valid JSON
};

/** Parses JSON without handing JUCE's parser anything that could hurt it: text
    nested deeper than maxDepth arrays and objects (counted outside strings of either
    quote kind), a number whose digits overflow the parser's arithmetic, and text that
    is not strict UTF-8 are refused. An escaped surrogate pair ("\ud83c\udfa4", which
    JUCE's writer produces for characters beyond U+FFFF) is read as the one character
    it stands for; a lone escaped surrogate half becomes U+FFFD. Returns a void var on
    any failure, and says why through problem when one is given. */
juce::var parseJsonBounded (const juce::String& text, int maxDepth = 16, JsonReadProblem* problem = nullptr);

/** Reads and parses a JSON file of at most maxBytes, nested at most maxDepth deep.
    Returns a void var when the file is missing, irregular, too large, too deep or
    not valid JSON, and says which through problem when one is given. */
juce::var readJsonFile (const juce::File& file, size_t maxBytes, int maxDepth = 16, JsonReadProblem* problem = nullptr);

/** A value of a data file read as a number the way juce::var converts it: a number
    in text is that number, true is 1, and anything else that is not a number is 0.
    A value beyond the range of the result ends at its largest value of that sign,
    and one that is not a number (text such as "nan") gives 0. */
int toClampedInt (const juce::var& value);
float toClampedFloat (const juce::var& value);

/** A member of a data file's record (an object), read as toClampedInt, toClampedFloat
    or juce::var's own truth (true, a number other than 0, "true", "yes") would read
    it. A member that is missing, or is an object or an array, gives the fallback. */
int readIntMember (const juce::var& record, const juce::Identifier& name, int fallback);
float readFloatMember (const juce::var& record, const juce::Identifier& name, float fallback);
bool readBoolMember (const juce::var& record, const juce::Identifier& name, bool fallback);

/** Reads a one-integer settings file: white space around the number is ignored and
    trailing text after the digits too, as the C library's conversion reads it.
    A missing file, a folder, unreadable text, overflow or a value outside
    [minValue, maxValue] gives 0. */
int readSettingsValue (const juce::File& file, int minValue, int maxValue);

/** Writes one integer as decimal text through writeTextFileAtomically. */
bool writeSettingsValue (const juce::File& file, int value);
