#include "MidiLearnEngine.h"

#include "BindingJson.h"
#include "../DataFiles.h"
#include "../soundboard/SoundboardEngine.h"

namespace
{
    constexpr int savePeriodMs = 500;
    constexpr int numPads = 12;

    bool matchesChannel (const MidiBinding& binding, int channel) noexcept
    {
        return binding.channel == 0 || binding.channel == channel;
    }

    /** A target is a pad by its number, or a parameter by its ID. */
    bool hasSameTarget (const MidiBinding& binding, int type, const juce::String& paramID, int pad)
    {
        if (binding.type != type)
            return false;

        return type == BindingType::pad ? binding.padIndex == pad
                                        : binding.paramID == paramID;
    }

    bool isPadNumber (int pad) noexcept
    {
        return pad >= 0 && pad < numPads;
    }
} // namespace

//==============================================================================
MidiLearnEngine::MidiLearnEngine()
{
    loadBindings();
    startTimer (savePeriodMs);
}

MidiLearnEngine::~MidiLearnEngine()
{
    stopTimer();

    // Waits for a save the timer may still be running on the message thread.
    const juce::ScopedLock saving (saveLock);

    if (dirty.exchange (false))
        saveBindings();
}

//==============================================================================
void MidiLearnEngine::processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& parameters)
{
    // The raw bytes are read in place: building a juce::MidiMessage could allocate
    // for a long system-exclusive event.
    for (const auto event : midi)
    {
        if (event.numBytes < 3)
            continue;   // controllers and notes always carry two data bytes

        const auto status  = (int) event.data[0];
        const auto kind    = status & 0xf0;
        const auto channel = (status & 0x0f) + 1;
        const auto number  = (int) (event.data[1] & 0x7f);
        const auto value   = (int) (event.data[2] & 0x7f);

        const auto isController = kind == 0xb0;
        const auto isNoteOn     = kind == 0x90 && value > 0;
        const auto isNoteOff    = kind == 0x80 || (kind == 0x90 && value == 0);

        if ((isController || isNoteOn) && learning.load())
        {
            MidiBinding learned;
            learned.channel  = channel;
            learned.isNoteOn = isNoteOn;
            learned.ccOrNote = number;
            learn (learned);
            continue;   // a learned message does nothing else
        }

        if (isController)
            dispatchController (channel, number, value, parameters);
        else if (isNoteOn)
            dispatchNoteOn (channel, number, parameters);
        else if (isNoteOff)
            dispatchNoteOff (channel, number);
    }
}

void MidiLearnEngine::learn (const MidiBinding& message)
{
    const juce::ScopedLock sl (lock);

    if (! learning.load())
        return;

    auto learned = message;
    learned.type     = learnType;
    learned.paramID  = learnParamID;   // shares the text, no copy
    learned.padIndex = learnPad;

    // Arming reserved room in both tables, and moving a binding never frees its text,
    // so a learn neither allocates nor frees memory on the audio thread.
    moveTargetAside (learnType, learnParamID, learnPad, retired);
    bindings.push_back (std::move (learned));

    learning.store (false);
    dirty.store (true);
}

void MidiLearnEngine::dispatchController (int channel, int controller, int value, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::ScopedLock sl (lock);

    for (const auto& binding : bindings)
    {
        if (binding.type != BindingType::parameter || binding.isNoteOn
            || binding.ccOrNote != controller || ! matchesChannel (binding, channel))
            continue;

        if (auto* parameter = parameters.getParameter (binding.paramID))
            parameter->setValueNotifyingHost ((float) value / 127.0f);
    }
}

void MidiLearnEngine::dispatchNoteOn (int channel, int note, juce::AudioProcessorValueTreeState& parameters)
{
    const juce::ScopedLock sl (lock);

    for (const auto& binding : bindings)
    {
        if (! binding.isNoteOn || binding.ccOrNote != note || ! matchesChannel (binding, channel))
            continue;

        if (binding.type == BindingType::pad)
        {
            if (soundboard != nullptr && isPadNumber (binding.padIndex))
                soundboard->triggerPad (binding.padIndex);
        }
        else if (auto* parameter = parameters.getParameter (binding.paramID))
        {
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        }
    }
}

void MidiLearnEngine::dispatchNoteOff (int channel, int note)
{
    const juce::ScopedLock sl (lock);

    for (const auto& binding : bindings)
        if (binding.type == BindingType::pad && binding.isNoteOn && binding.ccOrNote == note
            && matchesChannel (binding, channel) && soundboard != nullptr && isPadNumber (binding.padIndex))
            soundboard->releasePad (binding.padIndex);
}

//==============================================================================
void MidiLearnEngine::startLearningParameter (const juce::String& paramID)
{
    startLearning (BindingType::parameter, paramID, -1);
}

void MidiLearnEngine::startLearningPad (int pad)
{
    startLearning (BindingType::pad, {}, pad);
}

void MidiLearnEngine::startLearning (int type, const juce::String& paramID, int pad)
{
    // The target is changed under the lock, so a learn in progress on the audio thread
    // sees either the old target or the new one, never half of each. The room reserved
    // here is what lets that learn run without allocating.
    const juce::ScopedLock sl (lock);

    retired.clear();
    retired.reserve (bindings.size());
    bindings.reserve (bindings.size() + 1);

    learnType = type;
    learnParamID = paramID;
    learnPad = pad;
    learning.store (true);
}

void MidiLearnEngine::clearParameterBinding (const juce::String& paramID)
{
    clearTarget (BindingType::parameter, paramID, -1);
}

void MidiLearnEngine::clearPadBinding (int pad)
{
    clearTarget (BindingType::pad, {}, pad);
}

void MidiLearnEngine::clearTarget (int type, const juce::String& paramID, int pad)
{
    std::vector<MidiBinding> removed;   // freed after the lock is released

    {
        const juce::ScopedLock sl (lock);
        removed.reserve (bindings.size());
        moveTargetAside (type, paramID, pad, removed);
    }

    dirty.store (true);
}

void MidiLearnEngine::moveTargetAside (int type, const juce::String& paramID, int pad, std::vector<MidiBinding>& removed)
{
    // Stable: the bindings that stay keep their order. The slots left behind hold
    // moved-from, empty bindings, so erasing them frees nothing.
    size_t kept = 0;

    for (size_t i = 0; i < bindings.size(); ++i)
    {
        if (hasSameTarget (bindings[i], type, paramID, pad))
        {
            removed.push_back (std::move (bindings[i]));
        }
        else
        {
            if (kept != i)
                std::swap (bindings[kept], bindings[i]);

            ++kept;
        }
    }

    bindings.erase (bindings.begin() + (std::ptrdiff_t) kept, bindings.end());
}

juce::String MidiLearnEngine::describeParameterBinding (const juce::String& paramID) const
{
    const juce::ScopedLock sl (lock);

    for (const auto& binding : bindings)
        if (hasSameTarget (binding, BindingType::parameter, paramID, -1))
            return describe (binding);

    return {};
}

juce::String MidiLearnEngine::describePadBinding (int pad) const
{
    const juce::ScopedLock sl (lock);

    for (const auto& binding : bindings)
        if (hasSameTarget (binding, BindingType::pad, {}, pad))
            return describe (binding);

    return {};
}

juce::String MidiLearnEngine::describe (const MidiBinding& binding)
{
    juce::String text;
    text << (binding.isNoteOn ? "Note " : "CC ") << binding.ccOrNote;

    if (binding.channel > 0)
        text << " (Ch " << binding.channel << ")";

    return text;
}

//==============================================================================
void MidiLearnEngine::timerCallback()
{
    const juce::ScopedLock saving (saveLock);

    freeRetiredBindings();

    if (! dirty.exchange (false))
        return;

    // A failed write keeps the change pending and is tried again after a growing
    // pause, or at the latest when the engine is destroyed.
    if (saveBindings())
    {
        if (retryDelay.succeeded())
            startTimer (savePeriodMs);
    }
    else
    {
        dirty.store (true);
        startTimer (retryDelay.failed());
    }
}

void MidiLearnEngine::freeRetiredBindings()
{
    const juce::ScopedLock sl (lock);
    retired.clear();
}

juce::File MidiLearnEngine::getBindingsFile()
{
    return getSettingsFile ("midiBindings.json");
}

void MidiLearnEngine::loadBindings()
{
    const auto parsed = readJsonFile (getBindingsFile(), BindingJson::maxFileBytes);

    if (! parsed.isArray())
        return;

    std::vector<MidiBinding> loaded;
    loaded.reserve ((size_t) parsed.size());

    for (const auto& record : *parsed.getArray())
        loaded.push_back (bindingFromVar (record));

    const juce::ScopedLock sl (lock);
    bindings.swap (loaded);
}

bool MidiLearnEngine::saveBindings()
{
    juce::var records { juce::Array<juce::var>() };

    {
        const juce::ScopedLock sl (lock);

        for (const auto& binding : bindings)
            records.append (bindingToVar (binding));
    }

    // A file that could not be read is kept aside as "<name>.unreadable", not overwritten.
    return replaceJsonArrayFile (getBindingsFile(), records, BindingJson::maxFileBytes);
}

MidiBinding MidiLearnEngine::bindingFromVar (const juce::var& record)
{
    MidiBinding binding;
    binding.type     = BindingType::fromText (BindingJson::readText (record, "type", "parameter"));
    binding.channel  = BindingJson::readInt (record, "channel", 0);
    binding.isNoteOn = BindingJson::readBool (record, "isNoteOn", false);
    binding.ccOrNote = BindingJson::readInt (record, "ccOrNote", 0);
    binding.paramID  = BindingJson::readText (record, "paramID", {});
    binding.padIndex = BindingJson::readInt (record, "padIndex", -1);
    return binding;
}

juce::var MidiLearnEngine::bindingToVar (const MidiBinding& binding)
{
    auto record = std::make_unique<juce::DynamicObject>();
    record->setProperty ("type", BindingType::toText (binding.type));
    record->setProperty ("channel", binding.channel);
    record->setProperty ("isNoteOn", binding.isNoteOn);
    record->setProperty ("ccOrNote", binding.ccOrNote);
    record->setProperty ("paramID", binding.paramID);
    record->setProperty ("padIndex", binding.padIndex);
    return juce::var (record.release());
}
