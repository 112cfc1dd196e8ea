#include "SoundboardEngine.h"
#include "../DataFiles.h"
#include "Mpg123AudioFormat.h"
#include "PadFileCheck.h"
#include "PadLoadMarks.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <optional>
#include <utility>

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

    /** The registered formats, each file checked first. The formats are shared with
        every reader thread, so a thread let go can never outlive them. */
    SoundboardEngine::ReaderFactory makeFormatReaderFactory()
    {
        auto formats = std::make_shared<juce::AudioFormatManager>();
        formats->registerBasicFormats();
        formats->registerFormat (new Mpg123AudioFormat(), false);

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
/** One load of a pad's file, from its mark to its end: made, it marks the file as
    loading (see PadLoadMarks) and starts the file's reader; its owner then waits for
    the open, or looks at it now and then, and ends the load with what came of it. The
    pad shows as loading for as long as the load lives. */
class SoundboardEngine::PadLoad
{
public:
    using Open = PadReader::Open;

    /** The reader is handed to the pad only while the pad's generation is still the one
        given (any generation when it is negative). When given, whenOpened is signalled
        once the open has ended. */
    PadLoad (SoundboardEngine& e, PadSlot& s, const juce::String& filePath, int generationToKeep,
             PadSlot::LoadInFlight counted, std::shared_ptr<juce::WaitableEvent> whenOpened = {})
        : engine (e), slot (s), path (filePath), generation (generationToKeep), inFlight (std::move (counted))
    {
        // Only the head of the sample is decoded here; the rest is read while it plays.
        // WAV and AIFF headers are checked before any reader sees them. The mark comes
        // first, so a reader that takes the program down leaves it behind.
        const juce::File file (path);
        PadLoadMarks::begin (juce::StringArray (path));
        reader = PadReader::start (engine.readerThreads, engine.readerFactory, file, file.getSize(), std::move (whenOpened));
    }

    /** Waits for the open while its reads keep coming back; see PadReader::waitForOpen. */
    Open waitForOpen (const std::atomic<bool>* hurry)
    {
        return reader != nullptr ? reader->waitForOpen (openTimeoutMs, hurry, hurryGraceMs) : Open::refused;
    }

    /** What came of the open, without waiting: nothing while it goes on. An open that
        keeps reading its file is waited for, however long the file; one whose reads
        stopped coming back is stuck, and one still going once hurried is cut short. */
    std::optional<Open> lookAtOpen (bool hurried) const
    {
        if (reader == nullptr)
            return Open::refused;

        if (! reader->isOpening())
            return reader->getStream() != nullptr ? Open::ready : Open::refused;

        if (reader->isLate (openTimeoutMs))
            return Open::stuck;

        if (hurried)
            return Open::cutShort;

        return std::nullopt;
    }

    /** Ends the load with what came of its open. True when the pad took the reader. */
    bool finish (Open opened)
    {
        if (opened == Open::ready || opened == Open::refused)
        {
            PadLoadMarks::finish (juce::StringArray (path));
            return opened == Open::ready && engine.install (slot, std::move (reader), path, generation);
        }

        // The open did not end: the reader is given up, and the mark passes to it. It
        // goes once the reader comes back, and stays if it never does, so the next start
        // does not try the file again by itself. A reader that ended just now has come
        // back already.
        if (! reader->giveUp())
            PadLoadMarks::finish (juce::StringArray (path));

        if (opened == Open::stuck)
        {
            // A pad the user has loaded or cleared meanwhile keeps what the user chose.
            const std::lock_guard<std::mutex> change (slot.changeLock);

            if ((generation < 0 || generation == slot.generation) && ! slot.player.hasSample())
                engine.markNotLoaded (slot, path, stuckReaderProblem);
        }

        return false;
    }

private:
    SoundboardEngine& engine;
    PadSlot& slot;
    const juce::String path;
    const int generation;
    const PadSlot::LoadInFlight inFlight;
    std::unique_ptr<PadReader> reader;

    JUCE_DECLARE_NON_COPYABLE (PadLoad)
};

//==============================================================================
SoundboardEngine::SoundboardEngine()
    : SoundboardEngine (makeFormatReaderFactory())
{
}

SoundboardEngine::SoundboardEngine (ReaderFactory factory)
    : readerFactory (std::move (factory))
{
    for (auto& pad : pads)
        pad = std::make_unique<PadSlot>();

    loadSettings();

    backgroundThread = std::make_unique<BackgroundThread> (*this);
    backgroundThread->startThread();
}

SoundboardEngine::~SoundboardEngine()
{
    // Every reader is cancelled first, so opens still under way end at their next read
    // (their pads keep their paths for the file), then every reader thread is joined.
    closing.store (true, std::memory_order_release);
    readerThreads.cancelAll();
    backgroundThread->stopThread (5000);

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

    // Only plain files are opened: a FIFO or device with an audio file's name
    // would block the thread that opens it.
    if (slot == nullptr || ! juce::File::isAbsolutePath (file.getFullPathName()) || ! isRegularFile (file))
        return false;

    PadLoad load (*this, *slot, file.getFullPathName(), -1, PadSlot::LoadInFlight (*slot));
    return load.finish (load.waitForOpen (hurry));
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

    // Every file is opened at once, each on its reader's thread; each load ends as soon
    // as its open does, so a reader that takes the program down takes only its own pad
    // off the next start. Shared with the reader threads.
    auto anyOpened = std::make_shared<juce::WaitableEvent>();
    std::array<std::unique_ptr<PadLoad>, numPads> loads;

    for (size_t i = 0; i < pads.size(); ++i)
    {
        auto [path, generation, inFlight] = std::exchange (listed[i], {});

        if (path.isEmpty())
            continue;

        // One that did not finish last time waits for the user to try it again.
        if (leftOver.contains (path))
            markNotLoaded (*pads[i], path, unfinishedLoadProblem);
        else if (! closing.load() && isRegularFile (juce::File (path)))
            loads[i] = std::make_unique<PadLoad> (*this, *pads[i], path, generation, std::move (inFlight), anyOpened);
    }

    auto lastWatchMs = juce::Time::getMillisecondCounter();
    const auto anyLoading = [&loads] { return std::any_of (loads.begin(), loads.end(), [] (const auto& l) { return l != nullptr; }); };

    while (anyLoading())
    {
        const auto hurried = closing.load (std::memory_order_acquire);

        for (auto& load : loads)
        {
            if (load == nullptr)
                continue;

            if (const auto opened = load->lookAtOpen (hurried))
            {
                load->finish (*opened);
                load.reset();
            }
        }

        // The pads already loaded are watched meanwhile.
        if (juce::Time::getMillisecondCounter() - lastWatchMs >= (juce::uint32) watchIntervalMs)
        {
            watchReaders();
            lastWatchMs = juce::Time::getMillisecondCounter();
        }

        // Woken by the next open that ends, or in time to see a reader stop answering
        // or the engine close.
        if (anyLoading())
            anyOpened->wait (10);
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
