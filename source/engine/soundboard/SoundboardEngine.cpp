#include "SoundboardEngine.h"
#include "../DataFiles.h"
#include "Mpg123AudioFormat.h"
#include "PadFileCheck.h"
#include "PadLoadMarks.h"

#include <algorithm>
#include <cmath>
#include <new>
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

    struct LoadsInFlight
    {
        explicit LoadsInFlight (PadSlot& s) : slot (s)  { slot.loadsInFlight.fetch_add (1, std::memory_order_acq_rel); }
        ~LoadsInFlight()                                { slot.loadsInFlight.fetch_sub (1, std::memory_order_acq_rel); }
        PadSlot& slot;
    };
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

    const LoadsInFlight inFlight (*slot);
    const auto path = file.getFullPathName();

    // Only the head of the sample is decoded here; the rest is read while it plays.
    // WAV and AIFF headers are checked before any reader sees them.
    PadLoadMarks::begin (juce::StringArray (path));
    auto reader = PadReader::start (readerThreads, readerFactory, file, file.getSize());
    const auto opened = reader != nullptr ? reader->waitForOpen (openTimeoutMs, hurry, hurryGraceMs)
                                          : PadReader::Open::refused;

    if (opened == PadReader::Open::stuck)
    {
        // The mark passes to the reader: it goes once the reader comes back, and stays
        // if it never does, so the next start does not try the file again by itself.
        // A reader that ended just now has come back already.
        if (! reader->giveUp())
            PadLoadMarks::finish (juce::StringArray (path));
        const std::lock_guard<std::mutex> change (slot->changeLock);

        if (! slot->player.hasSample())
            markNotLoaded (*slot, path, stuckReaderProblem);

        return false;
    }

    PadLoadMarks::finish (juce::StringArray (path));
    return opened == PadReader::Open::ready && install (*slot, std::move (reader), path, -1);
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
        {
            listed[(size_t) i] = { path, 0 };
            slot.loadsInFlight.fetch_add (1, std::memory_order_acq_rel);
        }
    }
}

void SoundboardEngine::loadListedPads()
{
    struct Load
    {
        PadSlot* slot = nullptr;
        juce::String path;
        int generation = 0;
        std::unique_ptr<PadReader> reader;
    };

    if (std::all_of (listed.begin(), listed.end(), [] (const Listed& l) { return l.path.isEmpty(); }))
        return;

    std::vector<Load> loads;
    juce::StringArray begun;
    const auto leftOver = PadLoadMarks::findLeftOver();

    for (size_t i = 0; i < pads.size(); ++i)
    {
        const auto [path, generation] = std::exchange (listed[i], {});

        if (path.isEmpty())
            continue;

        auto& slot = *pads[i];

        if (leftOver.contains (path))
        {
            // It did not finish last time; the user decides when to try it again.
            markNotLoaded (slot, path, unfinishedLoadProblem);
            slot.loadsInFlight.fetch_sub (1, std::memory_order_acq_rel);
            continue;
        }

        const juce::File file (path);

        if (closing.load() || ! isRegularFile (file))
        {
            slot.loadsInFlight.fetch_sub (1, std::memory_order_acq_rel);
            continue;
        }

        begun.add (path);
        loads.push_back ({ &slot, path, generation, nullptr });
    }

    // Every file is opened at once, each on its reader's thread, for as long as its
    // reads keep coming back. Each load is marked finished as soon as it is, so a reader
    // that takes the program down takes only its own pad off the next start.
    PadLoadMarks::begin (begun);

    // Shared with the reader threads.
    auto anyOpened = std::make_shared<juce::WaitableEvent>();

    for (auto& load : loads)
        load.reader = PadReader::start (readerThreads, readerFactory, juce::File (load.path),
                                        juce::File (load.path).getSize(), anyOpened);

    auto lastWatchMs = juce::Time::getMillisecondCounter();
    std::vector<Load> opened;

    while (! loads.empty())
    {
        const auto hurried = closing.load (std::memory_order_acquire);
        juce::StringArray finished;

        for (auto load = loads.begin(); load != loads.end();)
        {
            auto& slot = *load->slot;

            if (load->reader != nullptr && load->reader->isOpening())
            {
                // An open that keeps reading its file is waited for, however long the
                // file; one whose reads stopped coming back is given up.
                const auto stuck = load->reader->isLate (openTimeoutMs);

                if (! (stuck || hurried))
                {
                    ++load;
                    continue;
                }

                // Its mark passes to the reader, which clears it once it comes back
                // (or has, when it ended just now).
                if (! load->reader->giveUp())
                    finished.add (load->path);

                // A pad the user has loaded or cleared meanwhile keeps what the user chose.
                if (stuck)
                {
                    const std::lock_guard<std::mutex> change (slot.changeLock);

                    if (load->generation == slot.generation && ! slot.player.hasSample())
                        markNotLoaded (slot, load->path, stuckReaderProblem);
                }
            }
            else
            {
                finished.add (load->path);

                if (load->reader != nullptr && load->reader->getStream() != nullptr)
                {
                    opened.push_back (std::move (*load));
                    load = loads.erase (load);
                    continue;
                }
            }

            slot.loadsInFlight.fetch_sub (1, std::memory_order_acq_rel);
            load = loads.erase (load);
        }

        PadLoadMarks::finish (finished);

        // A pad the user has loaded or cleared meanwhile keeps what the user chose.
        for (auto& load : opened)
        {
            install (*load.slot, std::move (load.reader), load.path, load.generation);
            load.slot->loadsInFlight.fetch_sub (1, std::memory_order_acq_rel);
        }

        opened.clear();

        // The pads already loaded are watched meanwhile.
        if (juce::Time::getMillisecondCounter() - lastWatchMs >= (juce::uint32) watchIntervalMs)
        {
            watchReaders();
            lastWatchMs = juce::Time::getMillisecondCounter();
        }

        // Woken by the next open that ends, or in time to see a reader stop answering
        // or the engine close.
        if (! loads.empty())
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
        listed[i] = { slot.unavailablePath, slot.generation };
        slot.loadsInFlight.fetch_add (1, std::memory_order_acq_rel);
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
