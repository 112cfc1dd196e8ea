#include "MidiLearnEngine.h"

#include "BindingJson.h"
#include "../DataFiles.h"
#include "../soundboard/SoundboardEngine.h"

#include <algorithm>
#include <string>
#include <unordered_set>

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

    // One slot per kind (controller, note), channel (0 for any, 1-16) and number.
    constexpr int numChannelSlots = 17;
    constexpr int numNumbers = 128;
    constexpr int numSlots = 2 * numChannelSlots * numNumbers;

    /** The binding's slot, or -1 for one that no message can match. */
    int slotOf (bool isNote, int channel, int number) noexcept
    {
        if (channel < 0 || channel >= numChannelSlots || number < 0 || number >= numNumbers)
            return -1;

        return ((isNote ? 1 : 0) * numChannelSlots + channel) * numNumbers + number;
    }

    /** The slot of a binding that some message can make act, or -1: a parameter
        binding needs an ID, a pad binding a pad number and a note (pads ignore controllers). */
    int slotOf (const MidiBinding& binding) noexcept
    {
        const auto canAct = binding.type == BindingType::pad ? binding.isNoteOn && isPadNumber (binding.padIndex)
                                                             : binding.paramID.isNotEmpty();
        return canAct ? slotOf (binding.isNoteOn, binding.channel, binding.ccOrNote) : -1;
    }
} // namespace

//==============================================================================
MidiLearnEngine::Table::Table()
    : indexStart ((size_t) numSlots + 1, 0),
      indexEntries ((size_t) maxBindings, 0)
{
}

void MidiLearnEngine::Table::rebuildIndex() noexcept
{
    // A counting sort of the table positions by slot. Each indexStart[s] first counts
    // slot s, then marks its end, and the fill, running backwards over the table, moves
    // it down to the slot's start, so every slot keeps table order.
    std::fill (indexStart.begin(), indexStart.end(), 0);

    for (const auto& binding : bindings)
        if (const auto slot = slotOf (binding); slot >= 0)
            ++indexStart[(size_t) slot];

    for (size_t s = 1; s < (size_t) numSlots; ++s)
        indexStart[s] += indexStart[s - 1];

    indexStart[(size_t) numSlots] = indexStart[(size_t) numSlots - 1];

    for (auto position = bindings.size(); position-- > 0;)
        if (const auto slot = slotOf (bindings[position]); slot >= 0)
            indexEntries[(size_t) --indexStart[(size_t) slot]] = (int) position;
}

template <typename Action>
void MidiLearnEngine::Table::forEachBinding (bool isNote, int channel, int number, Action&& act) const
{
    // The bindings for this channel and those for any channel, merged back into table order.
    const auto one = slotOf (isNote, channel, number);
    const auto any = slotOf (isNote, 0, number);

    if (one < 0 || any < 0)
        return;

    auto i = indexStart[(size_t) one], iEnd = indexStart[(size_t) one + 1];
    auto j = indexStart[(size_t) any], jEnd = indexStart[(size_t) any + 1];

    while (i < iEnd || j < jEnd)
    {
        if (j == jEnd || (i < iEnd && indexEntries[(size_t) i] < indexEntries[(size_t) j]))
            act (bindings[(size_t) indexEntries[(size_t) i++]]);
        else
            act (bindings[(size_t) indexEntries[(size_t) j++]]);
    }
}

//==============================================================================
MidiLearnEngine::MidiLearnEngine()
    : published (Table())
{
    loadBindings();
    startTimer (savePeriodMs);
}

MidiLearnEngine::~MidiLearnEngine()
{
    stopTimer();

    // Waits for a save the timer may still be running on the message thread.
    const juce::ScopedLock saving (saveLock);

    {
        const juce::ScopedLock sl (lock);
        takeLearnedBindings();
    }

    if (dirty.exchange (false))
        saveBindings();
}

//==============================================================================
void MidiLearnEngine::processMidi (const juce::MidiBuffer& midi, juce::AudioProcessorValueTreeState& parameters)
{
    // The newest table, for the whole block. Once it holds the pending learn, the
    // table alone speaks for it.
    published.pull();

    if (pendingActive && published.front().appliedLearnSerial >= pending.serial)
        pendingActive = false;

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

        if ((isController || isNoteOn) && published.front().armedSerial > learnedSerial.load (std::memory_order_relaxed))
        {
            learn ({ published.front().armedSerial, channel, isNoteOn, number });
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

void MidiLearnEngine::learn (const Learned& message) noexcept
{
    const auto& target = published.front().learnTarget;

    // The binding acts from the next event on, here, until the message thread has put
    // it into the table. The target's ID is copied as bytes: the text itself belongs
    // to the message thread.
    pending.serial   = message.serial;
    pending.type     = target.type;
    pending.channel  = message.channel;
    pending.isNoteOn = message.isNoteOn;
    pending.number   = message.number;
    pending.pad      = target.padIndex;
    pending.paramID[0] = 0;

    if (target.paramID.getNumBytesAsUTF8() < sizeof (pending.paramID))
        target.paramID.copyToUTF8 (pending.paramID, sizeof (pending.paramID));

    pendingActive = true;

    // A full queue drops the learn: the message thread takes it long before that.
    const auto scope = learnedFifo.write (1);

    if (scope.blockSize1 > 0)
        learnedQueue[(size_t) scope.startIndex1] = message;
    else if (scope.blockSize2 > 0)
        learnedQueue[(size_t) scope.startIndex2] = message;

    learnedSerial.store (message.serial);
    dirty.store (true);
}

template <typename Action>
void MidiLearnEngine::forEachTarget (bool isNote, int channel, int number, Action&& act)
{
    const auto learnedHere = pendingActive && pending.paramID[0] != 0
                          ? juce::StringRef (pending.paramID) : juce::StringRef();

    // The pending learn replaced its target's bindings and comes last in table order.
    published.front().forEachBinding (isNote, channel, number, [&] (const MidiBinding& binding)
    {
        if (pendingActive && binding.type == pending.type
            && (pending.type == BindingType::pad ? binding.padIndex == pending.pad
                                                 : binding.paramID == learnedHere))
            return;

        act (binding.type, juce::StringRef (binding.paramID), binding.padIndex);
    });

    if (pendingActive && pending.isNoteOn == isNote && pending.channel == channel && pending.number == number)
    {
        const auto canAct = pending.type == BindingType::pad ? isNote && isPadNumber (pending.pad)
                                                             : pending.paramID[0] != 0;
        if (canAct)
            act (pending.type, learnedHere, pending.pad);
    }
}

void MidiLearnEngine::dispatchController (int channel, int controller, int value, juce::AudioProcessorValueTreeState& parameters)
{
    forEachTarget (false, channel, controller, [&] (int type, juce::StringRef paramID, int)
    {
        if (type != BindingType::parameter)
            return;

        if (auto* parameter = parameters.getParameter (paramID))
            parameter->setValueNotifyingHost ((float) value / 127.0f);
    });
}

void MidiLearnEngine::dispatchNoteOn (int channel, int note, juce::AudioProcessorValueTreeState& parameters)
{
    forEachTarget (true, channel, note, [&] (int type, juce::StringRef paramID, int pad)
    {
        if (type == BindingType::pad)
        {
            if (soundboard != nullptr && isPadNumber (pad))
                soundboard->triggerPad (pad);
        }
        else if (auto* parameter = parameters.getParameter (paramID))
        {
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        }
    });
}

void MidiLearnEngine::dispatchNoteOff (int channel, int note)
{
    forEachTarget (true, channel, note, [&] (int type, juce::StringRef, int pad)
    {
        if (type == BindingType::pad && soundboard != nullptr && isPadNumber (pad))
            soundboard->releasePad (pad);
    });
}

//==============================================================================
void MidiLearnEngine::takeLearnedBindings()
{
    auto changed = false;

    for (auto ready = learnedFifo.getNumReady(); ready > 0; --ready)
    {
        Learned message;

        {
            const auto scope = learnedFifo.read (1);
            message = learnedQueue[(size_t) (scope.blockSize1 > 0 ? scope.startIndex1 : scope.startIndex2)];
        }

        // The target of the arming the audio thread answered.
        const auto armed = std::find_if (armings.begin(), armings.end(),
                                         [&] (const Arming& a) { return a.serial == message.serial; });

        if (armed != armings.end())
        {
            auto learned = armed->target;
            learned.channel  = message.channel;
            learned.isNoteOn = message.isNoteOn;
            learned.ccOrNote = message.number;

            moveTargetAside (learned.type, learned.paramID, learned.padIndex);

            const auto slot = slotOf (learned);
            const auto sharingTheSource = slot < 0 ? 0 : std::count_if (table.bindings.begin(), table.bindings.end(),
                                                                        [slot] (const MidiBinding& b) { return slotOf (b) == slot; });

            if (table.bindings.size() < (size_t) maxBindings && sharingTheSource < maxBindingsPerSource)
                table.bindings.push_back (std::move (learned));
        }

        // Armings up to this one are answered.
        armings.erase (std::remove_if (armings.begin(), armings.end(),
                                       [&] (const Arming& a) { return a.serial <= message.serial; }),
                       armings.end());
        table.appliedLearnSerial = message.serial;
        changed = true;
    }

    if (changed)
    {
        table.rebuildIndex();
        publish();
    }
}

void MidiLearnEngine::publish()
{
    published.write (table);
}

int MidiLearnEngine::countDispatchedBindings (bool isNote, int channel, int number)
{
    const juce::ScopedLock sl (lock);
    takeLearnedBindings();
    int count = 0;
    table.forEachBinding (isNote, channel, number, [&count] (const MidiBinding&) { ++count; });
    return count;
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
    const juce::ScopedLock sl (lock);
    takeLearnedBindings();

    // The target travels with the table, so the audio thread sees both together; the
    // serial tells the learn that answers it from one that answered an earlier arming.
    const auto serial = armedSerial.load() + 1;
    MidiBinding target;
    target.type = type;
    target.paramID = paramID;
    target.padIndex = pad;
    armings.push_back ({ serial, target });

    table.armedSerial = serial;
    table.learnTarget = target;
    publish();
    armedSerial.store (serial);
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
    {
        const juce::ScopedLock sl (lock);
        takeLearnedBindings();
        moveTargetAside (type, paramID, pad);
        table.rebuildIndex();
        publish();
    }

    dirty.store (true);
}

void MidiLearnEngine::moveTargetAside (int type, const juce::String& paramID, int pad)
{
    // Stable: the bindings that stay keep their order.
    auto& bindings = table.bindings;
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const MidiBinding& b) { return hasSameTarget (b, type, paramID, pad); }),
                    bindings.end());
}

juce::String MidiLearnEngine::describeParameterBinding (const juce::String& paramID)
{
    const juce::ScopedLock sl (lock);
    takeLearnedBindings();

    for (const auto& binding : table.bindings)
        if (hasSameTarget (binding, BindingType::parameter, paramID, -1))
            return describe (binding);

    return {};
}

juce::String MidiLearnEngine::describePadBinding (int pad)
{
    const juce::ScopedLock sl (lock);
    takeLearnedBindings();

    for (const auto& binding : table.bindings)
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

    {
        const juce::ScopedLock sl (lock);
        takeLearnedBindings();
    }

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

juce::File MidiLearnEngine::getBindingsFile()
{
    return getSettingsFile ("midiBindings.json");
}

void MidiLearnEngine::loadBindings()
{
    const auto parsed = readJsonFile (getBindingsFile(), BindingJson::maxFileBytes);

    if (! parsed.isArray())
        return;

    // A record that repeats an earlier one's source and target would only make the
    // same change twice; one source driving more targets than exist, or a table
    // beyond its limit, is not a file this engine wrote. Records that no message can
    // make act are kept as they are.
    std::vector<MidiBinding> loaded;
    std::vector<int> perSource ((size_t) numSlots, 0);
    std::unordered_set<std::string> seen;

    for (const auto& record : *parsed.getArray())
    {
        if (loaded.size() >= (size_t) maxBindings)
            break;

        auto binding = bindingFromVar (record);
        const auto slot = slotOf (binding);

        if (slot >= 0)
        {
            if (perSource[(size_t) slot] >= maxBindingsPerSource)
                continue;

            const auto key = juce::String (slot) + (binding.type == BindingType::pad ? " pad " + juce::String (binding.padIndex)
                                                                                      : " parameter " + binding.paramID);

            if (! seen.insert (key.toStdString()).second)
                continue;

            ++perSource[(size_t) slot];
        }

        loaded.push_back (std::move (binding));
    }

    const juce::ScopedLock sl (lock);
    takeLearnedBindings();
    table.bindings.swap (loaded);
    table.rebuildIndex();
    publish();
}

bool MidiLearnEngine::saveBindings()
{
    juce::var records { juce::Array<juce::var>() };

    {
        const juce::ScopedLock sl (lock);
        takeLearnedBindings();

        for (const auto& binding : table.bindings)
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
