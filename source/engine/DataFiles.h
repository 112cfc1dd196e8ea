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
    old target untouched, when anything fails. */
bool writeTextFileAtomically (const juce::File& target, const juce::String& text);

/** Reads a whole text file of at most maxBytes. Returns false for a missing,
    irregular, oversized or unreadable file. */
bool readTextFileBounded (const juce::File& file, size_t maxBytes, juce::String& text);

/** Parses JSON without risking the parser's recursion: text nested deeper than
    maxDepth arrays and objects is refused. Returns a void var on any failure. */
juce::var parseJsonBounded (const juce::String& text, int maxDepth = 16);

/** Reads and parses a JSON file of at most maxBytes, nested at most maxDepth deep.
    Returns a void var when the file is missing, irregular, too large, too deep or
    not valid JSON. */
juce::var readJsonFile (const juce::File& file, size_t maxBytes, int maxDepth = 16);

/** Reads a one-integer settings file: white space around the number is ignored and
    trailing text after the digits too, as the C library's conversion reads it.
    A missing file, a folder, unreadable text, overflow or a value outside
    [minValue, maxValue] gives 0. */
int readSettingsValue (const juce::File& file, int minValue, int maxValue);

/** Writes one integer as decimal text through writeTextFileAtomically. */
bool writeSettingsValue (const juce::File& file, int value);
