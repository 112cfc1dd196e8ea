#include "SoundboardEngine.h"
#include "../DataFiles.h"
#include "Mpg123AudioFormat.h"
#include "PadFileCheck.h"

#include <cmath>
#include <new>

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
} // namespace

//==============================================================================
SoundboardEngine::SoundboardEngine()
{
    formatManager.registerBasicFormats();
    formatManager.registerFormat (new Mpg123AudioFormat(), false);

    for (auto& pad : pads)
        pad = std::make_unique<PadSlot>();

    loadSettings();
}

SoundboardEngine::~SoundboardEngine()
{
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
bool SoundboardEngine::loadPad (int pad, const juce::File& file)
{
    auto* slot = getPad (pad);

    // Only plain files are opened: a FIFO or device with an audio file's name
    // would block the thread that opens it.
    if (slot == nullptr || ! juce::File::isAbsolutePath (file.getFullPathName()) || ! isRegularFile (file))
        return false;

    // Only the head of the sample is decoded here; the rest is read while it plays.
    // WAV and AIFF headers are checked before any reader sees them.
    auto stream = PadStream::open (PadFileCheck::createReaderFor (formatManager, file), file.getSize());

    if (stream == nullptr)
        return false;

    slot->player.setStream (std::move (stream));
    slot->player.setLooping (slot->mode.load() == PlaybackMode::loop);
    slot->player.setGain (decibelsToGain (slot->gainDb.load()));
    slot->path = file.getFullPathName();
    slot->unavailablePath.clear();
    return true;
}

void SoundboardEngine::clearPad (int pad)
{
    if (auto* slot = getPad (pad))
    {
        slot->player.clearSample();
        slot->path.clear();
        slot->unavailablePath.clear();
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

juce::String SoundboardEngine::getPadPath (int pad) const
{
    const auto* slot = getPad (pad);
    return slot != nullptr ? slot->path : juce::String();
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

        // A file that is missing now (a drive not mounted yet) leaves the pad empty
        // but keeps its path for the next write, so the assignment survives.
        if (! (juce::File::isAbsolutePath (path) && loadPad (i, juce::File (path))))
            slot.unavailablePath = path;
    }
}

void SoundboardEngine::saveSettings() const
{
    juce::Array<juce::var> records;

    for (const auto& pad : pads)
    {
        auto record = std::make_unique<juce::DynamicObject>();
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
