#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "PadReader.h"
#include "PadSlot.h"

#include <array>
#include <atomic>
#include <functional>
#include <memory>

/** How a pad answers a press: 0 "ONE SHOT", 1 "HOLD", 2 "LOOP", 3 "TOGGLE",
    4 "RETRIGGER", 5 "CONTINUE". */
namespace PlaybackMode
{
    enum : int { oneShot = 0, hold, loop, toggle, retrigger, continuePlaying };
    constexpr int count = 6;
}

/** What a press does to a pad in RETRIGGER mode that is already playing:
    0 "Restart", 1 "Overlap", 2 "Ignore While Playing", 3 "Queue". A pad has one
    player, so "Overlap" and "Queue" restart it just like "Restart". */
namespace RetriggerBehavior
{
    enum : int { restart = 0, overlap, ignoreWhilePlaying, queue };
    constexpr int count = 4;
}

/** The labels of the six playback modes followed by the four retrigger options;
    the label of retrigger option r is entry PlaybackMode::count + r. The pad
    options panel builds its buttons from this table. */
inline constexpr std::array<const char*, PlaybackMode::count + RetriggerBehavior::count> padOptionLabels
{
    "ONE SHOT", "HOLD", "LOOP", "TOGGLE", "RETRIGGER", "CONTINUE",
    "Restart", "Overlap", "Ignore While Playing", "Queue"
};

//==============================================================================
/** Twelve sample pads played on top of the processed voice.

    Each pad streams its file: loading decodes the first second, and the pad's own
    reader thread reads the rest ahead while the pad plays, so the audio thread never
    touches a file and twelve long samples cost little memory. The audio thread
    converts a sample to the processing rate as it plays it.

    Decoders are not this project's code, so no call into one is ever waited for
    without a bound (see PadReader), and every one of them reads its file through an
    input the engine can cancel: destroying the engine cancels every reader and joins
    every reader thread, so none runs on after it. Even a look at a pad's file (is it
    there, is it a regular file, how long is it) happens only on that file's reader
    thread, since a device that does not answer can hold a look as long as a read.
    The pads listed in "soundboard.json" are loaded on the engine's own background
    thread, started by the first prepareToPlay: building the engine reads no pad file,
    so a host that builds an instance only to scan the plug-in costs no thread. Such a
    pad shows as loading from the start until it is ready, however long its file, for
    as long as the reads of its file keep coming back; one whose path names a folder,
    FIFO or device shows as not loaded, with the reason. A file whose load did not finish
    in an earlier run (see PadLoadMarks) is not loaded again by itself: the pad shows as
    not loaded, with the reason, until the user loads it by hand.

    The same thread watches every reader. An open whose reads stop coming back for
    openTimeoutMs is given up (cancelled): its pad is not loaded, and everything else
    goes on; once that reader comes back (its read returned: the file answers again),
    the pad is loaded again by itself. A playing pad whose read-ahead is late plays silence where its frames are
    missing and goes on once they come; while the read is more than readTimeoutMs late,
    the file is marked as a load that has not finished, so it is left alone at the next
    start only if the program ends before the read comes back.

    Threads:
    - triggerPad, releasePad, isPadPlaying and padHasSample may be called from any
      thread, including the audio thread; they never block and never allocate.
    - loadPad waits for a reader (up to a bound): the message thread hands it to a
      PadFileLoader. clearPad, the mode, retrigger and gain setters and getters, and
      the path, loading and problem queries belong to the message thread.
    - prepareToPlay and releaseResources come from the host while no block runs;
      mixInto runs on the audio thread.

    Every call taking a pad number ignores a number outside 0-11 (returning false,
    0 or an empty path). The pads' files and settings are kept in
    "soundboard.json", read by the constructor and written by the destructor. */
class SoundboardEngine
{
public:
    static constexpr int numPads = 12;

    using ReaderFactory = PadReader::ReaderFactory;
    using FileLooker = PadReader::FileLooker;

    /** How long a pad file's open (its reader made and its first second decoded) may
        go without a read of the file coming back before the reader is given up, and
        how long a read-ahead may before the file is marked as not finished loading. */
    static constexpr int openTimeoutMs = 2000;
    static constexpr int readTimeoutMs = 1000;

    /** The one-line reasons a pad with an assigned file shows as not loaded. */
    static constexpr const char* unfinishedLoadProblem = "Not loaded: its last load did not finish";
    static constexpr const char* stuckReaderProblem = "Not loaded: the file stopped responding";
    static constexpr const char* notRegularFileProblem = "Not loaded: not a regular file";

    /** Registers the audio formats, creates twelve empty pads and reads
        "soundboard.json"; the pads it lists show as loading until the first
        prepareToPlay loads them in the background. */
    SoundboardEngine();

    /** The same, with every pad file opened through the factory instead of the
        registered formats, and its path looked at through the looker. */
    explicit SoundboardEngine (ReaderFactory readerFactory, FileLooker looker = PadReader::lookAt);

    /** Cancels every reader, stops the background thread, joins every reader thread
        (waiting at most readTimeoutMs for one inside a call the system does not return
        from, or a look at its file the system does not answer, and letting it go after
        that), writes "soundboard.json", then frees the pads. Nothing is killed. */
    ~SoundboardEngine();

    //==============================================================================
    /** Sizes the mix buffer and sets every pad's rate conversion; the first call starts
        loading the pads listed in "soundboard.json". */
    void prepareToPlay (double newSampleRate, int newBlockSize);
    void releaseResources();

    /** Adds every playing pad to the block: at most the prepared block size, into at
        most two channels. Audio thread; allocates nothing. */
    void mixInto (juce::AudioBuffer<float>& output) noexcept;

    //==============================================================================
    /** Opens the file for the pad and decodes its first second; the pad is then
        stopped at its start, and mode, retrigger option and gain stay as they were.
        Returns false, leaving the pad as it was, when the number is out of range, the
        path names no regular file, or no reader opens the file; a WAV or AIFF file must
        first pass PadFileCheck, so no header can make the load crash or take longer
        than the file's size explains.

        The look at the path and the open run on a thread of their own and are waited
        for while the reads keep coming back; a reader whose look or reads do not come
        back for openTimeoutMs is given up (false; an empty pad then shows the file as
        not loaded, with the reason). Works whether or not the engine is prepared.
        When hurry is given and turns true, the wait ends within a fifth of a second. */
    bool loadPad (int pad, const juce::File& file, const std::atomic<bool>* hurry = nullptr);

    /** Stops and empties the pad; mode and gain go back to their defaults, the
        retrigger option stays. */
    void clearPad (int pad);

    /** A press (mouse down, key down, note on); the pad's mode decides what happens. */
    void triggerPad (int pad) noexcept;

    /** A release (mouse up, key up, note off); stops the pad only in HOLD mode. */
    void releasePad (int pad) noexcept;

    //==============================================================================
    void setPadMode (int pad, int mode);              // clamped to 0-5
    int getPadMode (int pad) const noexcept;
    void setPadRetrigger (int pad, int option);       // clamped to 0-3
    int getPadRetrigger (int pad) const noexcept;
    void setPadGainDb (int pad, float gainDb);        // clamped to -12..12 dB
    float getPadGainDb (int pad) const noexcept;

    /** The loaded file's full path, or empty for a pad without a sample. */
    juce::String getPadPath (int pad) const;
    bool isPadPlaying (int pad) const noexcept;
    bool padHasSample (int pad) const noexcept;

    /** True while a file is being opened for the pad (any thread). */
    bool isPadLoading (int pad) const noexcept;

    /** For a pad without a sample: the path of the file assigned to it that is not
        loaded (see getPadProblem), or empty. */
    juce::String getPadUnloadedPath (int pad) const;

    /** Why the pad's assigned file is not loaded, in one line; empty when there is
        nothing to tell. */
    juce::String getPadProblem (int pad) const;

    //==============================================================================
    /** "soundboard.json" in the settings folder. */
    static juce::File getSettingsFile();

private:
    class BackgroundThread;
    class PadLoads;

    PadSlot* getPad (int pad) const noexcept;

    /** Reads one of the pad's texts under its lock; empty for a number out of range. */
    juce::String readPadText (int pad, const std::function<juce::String (const PadSlot&)>& read) const;

    void loadSettings();
    void saveSettings() const;

    /** Hands an opened reader to the pad, unless the pad changed since generation
        (any generation when it is negative). True when it did. */
    bool install (PadSlot& slot, std::unique_ptr<PadReader> reader, const juce::String& path, int generation);
    void markNotLoaded (PadSlot& slot, const juce::String& path, const char* problem);

    // Background thread.
    void loadListedPads();
    void watchReaders();

    ReaderFactory readerFactory;
    FileLooker fileLooker;
    PadReader::Threads readerThreads;
    std::array<std::unique_ptr<PadSlot>, numPads> pads;
    // Pads for the background thread to load: those listed at start, and those offered
    // again; each installed only while the pad's generation is still the one given, and
    // shown as loading from the moment it is listed.
    struct Listed
    {
        juce::String path;
        int generation = 0;
        PadSlot::LoadInFlight inFlight;
    };

    std::array<Listed, numPads> listed;
    std::atomic<bool> closing { false };
    double sampleRate = 44100.0;
    int blockSize = 512;
    juce::AudioBuffer<float> mixBuffer;
    // Started by the first prepareToPlay.
    std::unique_ptr<BackgroundThread> backgroundThread;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (SoundboardEngine)
};
