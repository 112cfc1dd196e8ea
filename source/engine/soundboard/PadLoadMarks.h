#pragma once

#include <juce_core/juce_core.h>

/** Remembers, in "padLoading.json" in the settings folder, which pad files are being
    loaded right now, so that a file whose load never finished (the program died or
    was killed while a decoder worked on it, or a decoder never returned) is not loaded
    again by itself at the next start.

    Each mark holds the file's path and the run of the program that set it (the
    machine's name, its process id and a token of that run). A mark is left over when
    its run on this machine has ended: a process that no longer exists, or an earlier
    run that had this process's id. Marks of runs still going (another instance loading
    the same file right now) are not left over, and neither are another machine's,
    which share a settings folder on a network home but whose processes cannot be seen
    from here.

    Every instance in the process shares the one file through a lock of this class,
    and every process through a lock on "padLoading.json.lock" beside it, held while the
    marks are read, changed and written back (a change waits up to a second for another
    process's lock, and is left out after that; a file system without such locks is
    used without one); the file is read and written whole through
    the data files' safe writer, never on the audio thread. */
class PadLoadMarks
{
public:
    static juce::File getFile();

    /** The paths of every left-over mark. */
    static juce::StringArray findLeftOver();

    /** Sets a mark of this run for every path. False when another process held the
        marks' lock for longer than the wait, and no mark was set. */
    static bool begin (const juce::StringArray& paths);

    /** Removes one mark of this run for every path, and every left-over mark of those
        paths: a load that finished now clears the suspicion of earlier ones. */
    static void finish (const juce::StringArray& paths);
};
