#include "SoundboardEngine.h"
#include "../DataFiles.h"
#include "M4aAudioFormat.h"
#include "Mpg123AudioFormat.h"
#include "PadFileCheck.h"
#include "PadLoadMarks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <utility>
#include <vector>

namespace
{
    // "soundboard.json" holds twelve short records; anything far larger is not ours.
    constexpr size_t maxSettingsBytes = 1024 * 1024;
    constexpr int maxSettingsDepth = 8;

    constexpr float minGainDb = -12.0f;
    constexpr float maxGainDb = 12.0f;

    float decibelsToGain (float gainDb) noexcept
    {
        return std::pow (10.0f, gainDb / 20.0f);
    }

    /** A member of a record read as the data files read numbers (a number in text
        is that number, true is 1), clamped; missing or unusable, it reads as 0. */
    int readClampedInt (const juce::var& record, const juce::Identifier& name, int minValue, int maxValue)
    {
        return juce::jlimit (minValue, maxValue, readIntMember (record, name, 0));
    }

    float readClampedGainDb (const juce::var& record)
    {
        return juce::jlimit (minGainDb, maxGainDb, readFloatMember (record, "gain", 0.0f));
    }

    // How often the background thread looks for readers that stopped answering.
    constexpr int watchIntervalMs = 100;

    // How long a hurried load may still take.
    constexpr int hurryGraceMs = 200;

    // The longest a load waits before it looks at its readers again.
    constexpr int lookIntervalMs = 10;

    /** The registered formats, each file checked first. The formats are shared with
        every reader thread, so a thread let go can never outlive them. */
    SoundboardEngine::ReaderFactory makeFormatReaderFactory()
    {
        auto formats = std::make_shared<juce::AudioFormatManager>();
        formats->registerBasicFormats();
        formats->registerFormat (new Mpg123AudioFormat(), false);
        formats->registerFormat (new M4aAudioFormat(), false);

        return [formats] (PadInput& input)
        {
            return PadFileCheck::createReaderFor (*formats, input);
        };
    }
} // namespace

//==============================================================================
/** Loads the pads listed at start-up (and pads offered again, see watchReaders), and
    watches every reader thread throughout. It never calls a reader itself, so it always
    stops when asked. */
class SoundboardEngine::BackgroundThread : public juce::Thread
{
public:
    explicit BackgroundThread (SoundboardEngine& e) : juce::Thread ("Soundboard loader"), engine (e) {}

    void run() override
    {
        while (! threadShouldExit())
        {
            engine.loadListedPads();
            engine.watchReaders();
            wait (watchIntervalMs);
        }
    }

private:
    SoundboardEngine& engine;
};

//==============================================================================
/** Loads of pad files, each through the same steps: its file is marked as loading (see
    PadLoadMarks), its reader started, and once its open is over its mark goes and its
    reader is handed to its pad, or, when the open did not end, the reader is given up.
    Every file is opened at once, each on its reader's thread; each load ends as soon as
    its open is over, so a reader that takes the program down takes only its own pad off
    the next start. The owner drives the waiting: it looks at the loads now and then,
    and waits between looks as suits it. A pad shows as loading until its load ends. */
class SoundboardEngine::PadLoads
{
public:
    explicit PadLoads (SoundboardEngine& e) : engine (e) {}

    /** Adds a load of the file into the pad, counted by inFlight until it ends. Its
        reader goes to the pad only while the pad's generation is still the one given
        (any generation when it is negative). */
    void add (PadSlot& slot, const juce::String& path, int generation, PadSlot::LoadInFlight inFlight)
    {
        loads.push_back ({ &slot, path, generation, std::move (inFlight), nullptr, {} });
    }

    /** Marks every file as loading, then starts every reader, which looks at its path
        and opens it. Only the head of each sample is decoded; the rest is read while it
        plays. WAV and AIFF headers are checked before any reader sees them. */
    void start()
    {
        juce::StringArray paths;

        for (const auto& load : loads)
            paths.add (load.path);

        PadLoadMarks::begin (paths);

        for (auto& load : loads)
        {
            load.reader = PadReader::start (engine.readerThreads, engine.readerFactory, engine.fileLooker,
                                            juce::File (load.path), anyOpened);
        }
    }

    /** Ends every load whose open is over: it ended, or none of its reads came back for
        openTimeoutMs (stuck), or it is still going once hurried. An open that keeps
        reading its file is waited for, however long the file. Never waits; true while
        loads are left. */
    bool endThoseOver (bool hurried)
    {
        for (auto& load : loads)
            load.opened = lookAtOpen (load, hurried);

        const auto over = std::stable_partition (loads.begin(), loads.end(),
                                                 [] (const Load& load) { return ! load.opened.has_value(); });

        // The marks of the opens that ended go in one change, before their readers go to
        // their pads; a reader given up takes its mark over instead.
        juce::StringArray finished;

        for (auto load = over; load != loads.end(); ++load)
            if (hasEnded (*load->opened) || ! giveUp (*load))
                finished.add (load->path);

        PadLoadMarks::finish (finished);

        for (auto load = over; load != loads.end(); ++load)
        {
            if (*load->opened == Open::ready && engine.install (*load->slot, std::move (load->reader), load->path, load->generation))
                ++numInstalled;
            else if (*load->opened == Open::refused && load->reader != nullptr && load->reader->foundNoRegularFile())
                tellNotARegularFile (*load);
        }

        loads.erase (over, loads.end());
        return ! loads.empty();
    }

    /** Waits up to timeoutMs for the next open to end. */
    void waitForAnOpen (int timeoutMs)  { anyOpened->wait (timeoutMs); }

    /** How many loads handed their reader to their pad. */
    int getNumInstalled() const noexcept  { return numInstalled; }

private:
    enum class Open
    {
        ready,     // the stream is there
        refused,   // no reader, or the stream could not be opened
        stuck,     // no read of the file came back within openTimeoutMs
        cutShort   // hurried before it ended
    };

    struct Load
    {
        PadSlot* slot;
        juce::String path;
        int generation;
        PadSlot::LoadInFlight inFlight;
        std::unique_ptr<PadReader> reader;
        std::optional<Open> opened;   // nothing while the open goes on
    };

    static bool hasEnded (Open opened) noexcept  { return opened == Open::ready || opened == Open::refused; }

    static std::optional<Open> lookAtOpen (const Load& load, bool hurried)
    {
        if (load.reader == nullptr)
            return Open::refused;

        if (! load.reader->isOpening())
            return load.reader->getStream() != nullptr ? Open::ready : Open::refused;

        if (load.reader->isLate (openTimeoutMs))
            return Open::stuck;

        if (hurried)
            return Open::cutShort;

        return std::nullopt;
    }

    /** Gives up a reader whose open did not end. Its mark passes to it: it goes once the
        reader comes back, and stays if it never does, so the next start does not try the
        file again by itself. False when the reader ended just now: it has come back
        already, and its mark is the load's to clear. */
    bool giveUp (Load& load)
    {
        const auto kept = load.reader->giveUp();

        if (load.opened == Open::stuck)
        {
            // A pad the user has loaded or cleared meanwhile keeps what the user chose.
            auto& slot = *load.slot;
            const std::lock_guard<std::mutex> change (slot.changeLock);

            if ((load.generation < 0 || load.generation == slot.generation) && ! slot.player.hasSample())
                engine.markNotLoaded (slot, load.path, stuckReaderProblem);
        }

        return kept;
    }

    /** A pad listed in "soundboard.json" (or offered again) whose path names a folder,
        a FIFO or a device says so; a load the user asked for leaves its pad as it was. */
    void tellNotARegularFile (const Load& load)
    {
        if (load.generation < 0)
            return;

        auto& slot = *load.slot;
        const std::lock_guard<std::mutex> change (slot.changeLock);

        if (load.generation == slot.generation && ! slot.player.hasSample())
            engine.markNotLoaded (slot, load.path, notRegularFileProblem);
    }

    SoundboardEngine& engine;
    std::vector<Load> loads;

    // Shared with the reader threads.
    std::shared_ptr<juce::WaitableEvent> anyOpened = std::make_shared<juce::WaitableEvent>();
    int numInstalled = 0;

    JUCE_DECLARE_NON_COPYABLE (PadLoads)
};

//==============================================================================
SoundboardEngine::SoundboardEngine()
    : SoundboardEngine (makeFormatReaderFactory())
{
}

SoundboardEngine::SoundboardEngine (ReaderFactory factory, FileLooker looker)
    : readerFactory (std::move (factory)), fileLooker (std::move (looker))
{
    for (auto& pad : pads)
        pad = std::make_unique<PadSlot>();

    loadSettings();
}

SoundboardEngine::~SoundboardEngine()
{
    // Every reader is cancelled first, so opens still under way end at their next read
    // (their pads keep their paths for the file), then every reader thread is joined.
    closing.store (true, std::memory_order_release);
    readerThreads.cancelAll();

    // The background thread never touches a pad's file and gives up every open still
    // going once the engine closes, so it ends within moments: it is waited for, never
    // killed.
    if (backgroundThread != nullptr)
    {
        backgroundThread->signalThreadShouldExit();
        backgroundThread->notify();
        backgroundThread->waitForThreadToExit (-1);
    }

    // A reader that ends now clears its note, and so does one still waiting for a read
    // of its device; one still busy in its decoder keeps it, so the next start leaves
    // that file alone.
    const auto stopped = readerThreads.stopAll (readTimeoutMs);
    PadLoadMarks::finish (stopped.back);
    PadLoadMarks::begin (stopped.late);

    saveSettings();
}

juce::File SoundboardEngine::getSettingsFile()
{
    const auto folder = getSettingsFolder();
    return folder == juce::File() ? juce::File() : folder.getChildFile ("soundboard.json");
}

PadSlot* SoundboardEngine::getPad (int pad) const noexcept
{
    return juce::isPositiveAndBelow (pad, numPads) ? pads[(size_t) pad].get() : nullptr;
}

//==============================================================================
void SoundboardEngine::prepareToPlay (double newSampleRate, int newBlockSize)
{
    sampleRate = newSampleRate > 0.0 && std::isfinite (newSampleRate) ? newSampleRate : 44100.0;
    blockSize = juce::jmax (1, newBlockSize);

    // The players write every sample they render, so old contents need no clearing.
    mixBuffer.setSize (2, blockSize, false, false, true);

    for (auto& pad : pads)
        pad->player.prepare (sampleRate);

    // Only an instance that plays reads its pads' files: one a host builds just to
    // scan the plug-in never starts a reader.
    if (backgroundThread == nullptr)
    {
        backgroundThread = std::make_unique<BackgroundThread> (*this);
        backgroundThread->startThread();
    }
}

void SoundboardEngine::releaseResources()
{
    // Nothing is tied to a running stream: every pad keeps its head and its file, so
    // a host that stops and starts again finds every pad ready at once.
}

void SoundboardEngine::mixInto (juce::AudioBuffer<float>& output) noexcept
{
    const auto numSamples  = juce::jmin (mixBuffer.getNumSamples(), output.getNumSamples());
    const auto numChannels = juce::jmin (mixBuffer.getNumChannels(), output.getNumChannels());

    if (numSamples <= 0 || numChannels <= 0)
        return;

    for (auto& pad : pads)
    {
        if (! pad->player.isPlaying())
            continue;

        if (pad->player.renderNextBlock (mixBuffer, numSamples))
            for (int ch = 0; ch < numChannels; ++ch)
                output.addFrom (ch, 0, mixBuffer, ch, 0, numSamples);
    }
}

//==============================================================================
bool SoundboardEngine::loadPad (int pad, const juce::File& file, const std::atomic<bool>* hurry)
{
    auto* slot = getPad (pad);

    // The path is looked at by the reader, on its own thread, never here.
    if (slot == nullptr || ! juce::File::isAbsolutePath (file.getFullPathName()))
        return false;

    PadLoads load (*this);
    load.add (*slot, file.getFullPathName(), -1, PadSlot::LoadInFlight (*slot));
    load.start();

    // Once hurried, the open may still take hurryGraceMs.
    juce::uint32 hurriedSinceMs = 0;

    const auto hurried = [hurry, &hurriedSinceMs]
    {
        if (hurry == nullptr || ! hurry->load (std::memory_order_acquire))
            return false;

        const auto now = juce::Time::getMillisecondCounter();

        if (hurriedSinceMs == 0)
            hurriedSinceMs = now;

        return now - hurriedSinceMs >= (juce::uint32) hurryGraceMs;
    };

    while (load.endThoseOver (hurried()))
        load.waitForAnOpen (lookIntervalMs);

    return load.getNumInstalled() > 0;
}

bool SoundboardEngine::install (PadSlot& slot, std::unique_ptr<PadReader> reader, const juce::String& path, int generation)
{
    const std::lock_guard<std::mutex> change (slot.changeLock);

    if (generation >= 0 && generation != slot.generation)
        return false;

    ++slot.generation;
    slot.player.setReader (std::move (reader));
    slot.player.setLooping (slot.mode.load() == PlaybackMode::loop);
    slot.player.setGain (decibelsToGain (slot.gainDb.load()));

    const std::lock_guard<std::mutex> info (slot.infoLock);
    slot.path = path;
    slot.unavailablePath.clear();
    slot.problem.clear();
    slot.offeredAgainPath.clear();
    return true;
}

void SoundboardEngine::markNotLoaded (PadSlot& slot, const juce::String& path, const char* problem)
{
    const std::lock_guard<std::mutex> info (slot.infoLock);
    slot.path.clear();
    slot.unavailablePath = path;
    slot.problem = problem;
}

void SoundboardEngine::clearPad (int pad)
{
    if (auto* slot = getPad (pad))
    {
        {
            const std::lock_guard<std::mutex> change (slot->changeLock);
            ++slot->generation;
            slot->player.clearSample();

            const std::lock_guard<std::mutex> info (slot->infoLock);
            slot->path.clear();
            slot->unavailablePath.clear();
            slot->problem.clear();
            slot->offeredAgainPath.clear();
        }

        slot->mode.store (PlaybackMode::oneShot);
        slot->player.setLooping (false);
        slot->gainDb.store (0.0f);
        slot->player.setGain (1.0f);
    }
}

void SoundboardEngine::triggerPad (int pad) noexcept
{
    auto* slot = getPad (pad);

    if (slot == nullptr || ! slot->player.hasSample())
        return;

    using WhenPlaying = PadPlayer::WhenPlaying;
    auto whenPlaying = WhenPlaying::restart;

    switch (slot->mode.load())
    {
        case PlaybackMode::loop:
        case PlaybackMode::toggle:
            whenPlaying = WhenPlaying::stop;
            break;

        case PlaybackMode::continuePlaying:
            whenPlaying = WhenPlaying::keepPlaying;
            break;

        case PlaybackMode::retrigger:
            if (slot->retrigger.load() == RetriggerBehavior::ignoreWhilePlaying)
                whenPlaying = WhenPlaying::keepPlaying;
            break;

        default:
            break;
    }

    slot->player.press (whenPlaying);
}

void SoundboardEngine::releasePad (int pad) noexcept
{
    if (auto* slot = getPad (pad))
        if (slot->mode.load() == PlaybackMode::hold)
            slot->player.stop();
}

//==============================================================================
void SoundboardEngine::setPadMode (int pad, int mode)
{
    if (auto* slot = getPad (pad))
    {
        const auto clamped = juce::jlimit (0, PlaybackMode::count - 1, mode);
        slot->mode.store (clamped);
        slot->player.setLooping (clamped == PlaybackMode::loop);
    }
}

int SoundboardEngine::getPadMode (int pad) const noexcept
{
    const auto* slot = getPad (pad);
    return slot != nullptr ? slot->mode.load() : 0;
}

void SoundboardEngine::setPadRetrigger (int pad, int option)
{
    if (auto* slot = getPad (pad))
        slot->retrigger.store (juce::jlimit (0, RetriggerBehavior::count - 1, option));
}

int SoundboardEngine::getPadRetrigger (int pad) const noexcept
{
    const auto* slot = getPad (pad);
    return slot != nullptr ? slot->retrigger.load() : 0;
}

void SoundboardEngine::setPadGainDb (int pad, float gainDb)
{
    auto* slot = getPad (pad);

    if (slot == nullptr || std::isnan (gainDb))
        return;

    const auto clamped = juce::jlimit (minGainDb, maxGainDb, gainDb);
    slot->gainDb.store (clamped);
    slot->player.setGain (decibelsToGain (clamped));
}

float SoundboardEngine::getPadGainDb (int pad) const noexcept
{
    const auto* slot = getPad (pad);
    return slot != nullptr ? slot->gainDb.load() : 0.0f;
}

juce::String SoundboardEngine::readPadText (int pad, const std::function<juce::String (const PadSlot&)>& read) const
{
    auto* slot = getPad (pad);

    if (slot == nullptr)
        return {};

    const std::lock_guard<std::mutex> info (slot->infoLock);
    return read (*slot);
}

juce::String SoundboardEngine::getPadPath (int pad) const
{
    return readPadText (pad, [] (const PadSlot& slot) { return slot.path; });
}

bool SoundboardEngine::isPadLoading (int pad) const noexcept
{
    const auto* slot = getPad (pad);
    return slot != nullptr && slot->loadsInFlight.load (std::memory_order_acquire) > 0;
}

juce::String SoundboardEngine::getPadUnloadedPath (int pad) const
{
    return readPadText (pad, [] (const PadSlot& slot) { return slot.path.isEmpty() ? slot.unavailablePath : juce::String(); });
}

juce::String SoundboardEngine::getPadProblem (int pad) const
{
    return readPadText (pad, [] (const PadSlot& slot) { return slot.problem; });
}

bool SoundboardEngine::isPadPlaying (int pad) const noexcept
{
    const auto* slot = getPad (pad);
    return slot != nullptr && slot->player.isPlaying();
}

bool SoundboardEngine::padHasSample (int pad) const noexcept
{
    const auto* slot = getPad (pad);
    return slot != nullptr && slot->player.hasSample();
}

//==============================================================================
void SoundboardEngine::loadSettings()
{
    // A missing, oversized, malformed or too deeply nested file reads as void:
    // every pad then stays empty with its defaults.
    const auto records = readJsonFile (getSettingsFile(), maxSettingsBytes, maxSettingsDepth);

    if (! records.isArray())
        return;

    const auto count = juce::jmin (numPads, records.size());

    for (int i = 0; i < count; ++i)
    {
        const auto& record = records[i];
        auto& slot = *pads[(size_t) i];

        // Mode and gain come first, so the load below applies looping and gain.
        setPadMode (i, readClampedInt (record, "mode", 0, PlaybackMode::count - 1));
        setPadRetrigger (i, readClampedInt (record, "retrigger", 0, RetriggerBehavior::count - 1));
        setPadGainDb (i, readClampedGainDb (record));

        const auto pathValue = record.getProperty ("path", {});
        const auto path = pathValue.isString() ? pathValue.toString() : juce::String();

        if (path.isEmpty())
            continue;

        // The path is kept for the next write until the file is loaded, so the
        // assignment survives a file that is missing now (a drive not mounted yet)
        // and a load that never finishes.
        slot.unavailablePath = path;

        if (juce::File::isAbsolutePath (path))
            listed[(size_t) i] = { path, 0, PadSlot::LoadInFlight (slot) };
    }
}

void SoundboardEngine::loadListedPads()
{
    if (std::all_of (listed.begin(), listed.end(), [] (const Listed& l) { return l.path.isEmpty(); }))
        return;

    const auto leftOver = PadLoadMarks::findLeftOver();
    PadLoads loads (*this);

    for (size_t i = 0; i < pads.size(); ++i)
    {
        auto [path, generation, inFlight] = std::exchange (listed[i], {});

        if (path.isEmpty())
            continue;

        // One that did not finish last time waits for the user to try it again.
        if (leftOver.contains (path))
            markNotLoaded (*pads[i], path, unfinishedLoadProblem);
        else if (! closing.load())
            loads.add (*pads[i], path, generation, std::move (inFlight));
    }

    loads.start();
    auto lastWatchMs = juce::Time::getMillisecondCounter();

    while (loads.endThoseOver (closing.load (std::memory_order_acquire)))
    {
        // The pads already loaded are watched meanwhile.
        if (juce::Time::getMillisecondCounter() - lastWatchMs >= (juce::uint32) watchIntervalMs)
        {
            watchReaders();
            lastWatchMs = juce::Time::getMillisecondCounter();
        }

        // Woken by the next open that ends, or in time to see a reader stop answering
        // or the engine close.
        loads.waitForAnOpen (lookIntervalMs);
    }
}

void SoundboardEngine::watchReaders()
{
    // A reader that falls late is noted as a load that has not finished, so that it is
    // left alone at the next start if the program ends before it comes back; its pad
    // plays silence meanwhile and goes on when it does. The note goes when it is back.
    const auto changes = readerThreads.watch (readTimeoutMs);
    PadLoadMarks::begin (changes.late);
    PadLoadMarks::finish (changes.back);

    // A pad whose open was given up because its file stopped answering (a disk spinning
    // up, a network share with a hiccup) is loaded again, once, when that reader comes
    // back: the file answers again, and the performer need not look for it.
    if (changes.back.isEmpty() || closing.load (std::memory_order_acquire))
        return;

    for (size_t i = 0; i < pads.size(); ++i)
    {
        auto& slot = *pads[i];
        const std::lock_guard<std::mutex> change (slot.changeLock);
        const std::lock_guard<std::mutex> info (slot.infoLock);

        if (slot.player.hasSample() || slot.loadsInFlight.load (std::memory_order_acquire) > 0
            || slot.problem != stuckReaderProblem || ! changes.back.contains (slot.unavailablePath)
            || slot.offeredAgainPath == slot.unavailablePath)
            continue;

        // Once: a file that stops answering again waits for the user. Installed only if
        // the pad has not changed since.
        slot.offeredAgainPath = slot.unavailablePath;
        listed[i] = { slot.unavailablePath, slot.generation, PadSlot::LoadInFlight (slot) };
    }
}

void SoundboardEngine::saveSettings() const
{
    juce::Array<juce::var> records;

    for (const auto& pad : pads)
    {
        auto record = std::make_unique<juce::DynamicObject>();
        const std::lock_guard<std::mutex> info (pad->infoLock);
        record->setProperty ("path", pad->path.isNotEmpty() ? pad->path : pad->unavailablePath);
        record->setProperty ("mode", pad->mode.load());
        record->setProperty ("retrigger", pad->retrigger.load());
        record->setProperty ("gain", (double) pad->gainDb.load());
        records.add (juce::var (record.release()));
    }

    // A file that could not be read at start-up is kept aside as
    // "soundboard.json.unreadable" rather than overwritten. A failed write leaves the
    // previous file as it was; there is no one to tell.
    replaceJsonArrayFile (getSettingsFile(), juce::var (records), maxSettingsBytes, maxSettingsDepth);
}
