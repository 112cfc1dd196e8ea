/*
 * Keeps the computer keyboard's bindings, learns new ones, and turns key presses into parameter
 * toggles or soundboard pad starts and stops, saving the table as JSON. Once
 * startLearningParameter or startLearningPad arms learning, the next handleKeyPress stores that
 * key for the target. Otherwise every binding with that key and those modifiers acts. A pad
 * started by a key stays in heldPads until releaseHeldPads asks isKeyDown and finds its key up.
 * Every change of the table goes through saveChange, which writes the whole table; a failed write
 * leaves unsavedChange set for the destructor.
 */
#include "HotkeyLearnEngine.h"

#include "BindingJson.h"
#include "KeyState.h"
#include "../DataFiles.h"
#include "../soundboard/SoundboardEngine.h"

#include <algorithm>

namespace
{
    // Pad numbers 0-11; an index outside this range is never passed to the soundboard.
    constexpr int numPads = 12;

    // Pads compare by index and parameters by ID, so the unused member never decides. For example,
    // a pad binding with padIndex 3 matches (pad, any ID, 3).
    bool hasSameTarget (const HotkeyBinding& binding, int type, const juce::String& paramID, int pad)
    {
        if (binding.type != type)
            return false;

        return type == BindingType::pad ? binding.padIndex == pad
                                        : binding.paramID == paramID;
    }

    // Both codes are normalised, so a stored 'a' matches a press reporting 'A'. Modifiers must be
    // equal, so a ctrl+A press does not fire a plain-A binding.
    bool matchesKey (const HotkeyBinding& binding, const juce::KeyPress& key) noexcept
    {
        return KeyState::normaliseKeyCode (binding.keyCode) == KeyState::normaliseKeyCode (key.getKeyCode())
            && binding.modifiers == key.getModifiers().getRawFlags();
    }
} // namespace

//==============================================================================
HotkeyLearnEngine::HotkeyLearnEngine()
    : isKeyDown (KeyState::isKeyDown)
{
    // A missing or unusable file leaves the table empty.
    loadBindings();
}

HotkeyLearnEngine::~HotkeyLearnEngine()
{
    // Every change is on disk already, unless its write failed.
    if (unsavedChange)
        saveBindings();
}

void HotkeyLearnEngine::saveChange()
{
    // A failed write is not retried on its own: the next change or the destructor
    // writes the whole table again.
    unsavedChange = ! saveBindings();
}

void HotkeyLearnEngine::setKeyDownQuery (KeyDownQuery query)
{
    // A null query puts back the real keyboard state.
    isKeyDown = query != nullptr ? std::move (query) : KeyDownQuery (KeyState::isKeyDown);
}

//==============================================================================
bool HotkeyLearnEngine::handleKeyPress (const juce::KeyPress& key, juce::AudioProcessorValueTreeState& parameters)
{
    // One target keeps one key, but other targets may share that key. Both then act on the next
    // press.
    if (learning)
    {
        // Whatever the key is (escape and the space bar too), it becomes the binding
        // and does nothing else.
        removeTarget (learnType, learnParamID, learnPad);

        // The new binding goes to the end of the table, after the target's old binding has been
        // removed.
        HotkeyBinding learned;
        learned.type      = learnType;
        learned.keyCode   = KeyState::normaliseKeyCode (key.getKeyCode());
        learned.modifiers = key.getModifiers().getRawFlags();
        learned.paramID   = learnParamID;
        learned.padIndex  = learnPad;
        bindings.push_back (learned);

        learning = false;
        saveChange();
        return true;
    }

    // Each matching binding acts, not just the first one.
    bool used = false;

    for (const auto& binding : bindings)
    {
        if (! matchesKey (binding, key))
            continue;

        used = true;

        // The key is used even when its pad or parameter does not exist.
        if (binding.type == BindingType::pad)
        {
            triggerHeldPad (binding.padIndex);
        }
        else if (auto* parameter = parameters.getParameter (binding.paramID))
        {
            // The keyboard's auto-repeat toggles again on every repeat.
            parameter->setValueNotifyingHost (parameter->getValue() < 0.5f ? 1.0f : 0.0f);
        }
    }

    return used;
}

void HotkeyLearnEngine::triggerHeldPad (int pad)
{
    // A pad whose key is still held is not started again by the auto-repeat.
    if (std::find (heldPads.begin(), heldPads.end(), pad) != heldPads.end())
        return;

    // The pad is recorded even without a soundboard or with an out-of-range index, so
    // releaseHeldPads still drops it once its key is up.
    heldPads.push_back (pad);

    if (soundboard != nullptr && pad >= 0 && pad < numPads)
        soundboard->triggerPad (pad);
}

void HotkeyLearnEngine::releaseHeldPads()
{
    // The loop runs backwards, so erasing the current entry never skips the next one.
    for (auto i = (int) heldPads.size(); --i >= 0;)
    {
        const auto pad = heldPads[(size_t) i];

        // Only the main key counts, not its modifiers. A pad whose binding has been
        // cleared in the meantime is released too.
        if (const auto* binding = findPadBinding (pad))
            if (isKeyDown (binding->keyCode))
                continue;

        if (soundboard != nullptr && pad >= 0 && pad < numPads)
            soundboard->releasePad (pad);

        heldPads.erase (heldPads.begin() + i);
    }
}

// Returns the first match in table order. Learning leaves at most one binding per pad, but a
// loaded file can hold more.
const HotkeyBinding* HotkeyLearnEngine::findPadBinding (int pad) const
{
    for (const auto& binding : bindings)
        if (binding.type == BindingType::pad && binding.padIndex == pad)
            return &binding;

    return nullptr;
}

//==============================================================================
void HotkeyLearnEngine::startLearningParameter (const juce::String& paramID)
{
    learning = true;
    learnType = BindingType::parameter;
    learnParamID = paramID;
    learnPad = -1;
}

void HotkeyLearnEngine::startLearningPad (int pad)
{
    learning = true;
    learnType = BindingType::pad;
    learnParamID = {};
    learnPad = pad;
}

void HotkeyLearnEngine::clearParameterBinding (const juce::String& paramID)
{
    removeTarget (BindingType::parameter, paramID, -1);
    saveChange();
}

void HotkeyLearnEngine::clearPadBinding (int pad)
{
    removeTarget (BindingType::pad, {}, pad);
    saveChange();
}

void HotkeyLearnEngine::removeTarget (int type, const juce::String& paramID, int pad)
{
    bindings.erase (std::remove_if (bindings.begin(), bindings.end(),
                                    [&] (const HotkeyBinding& b) { return hasSameTarget (b, type, paramID, pad); }),
                    bindings.end());
}

juce::String HotkeyLearnEngine::describeParameterBinding (const juce::String& paramID) const
{
    for (const auto& binding : bindings)
        if (hasSameTarget (binding, BindingType::parameter, paramID, -1))
            return describe (binding);

    return {};
}

juce::String HotkeyLearnEngine::describePadBinding (int pad) const
{
    if (const auto* binding = findPadBinding (pad))
        return describe (*binding);

    return {};
}

juce::String HotkeyLearnEngine::describe (const HotkeyBinding& binding)
{
    // The key is rebuilt with no text character; only the code and the modifiers feed the
    // description.
    const juce::KeyPress key (binding.keyCode, juce::ModifierKeys (binding.modifiers), 0);
    return "Key: " + key.getTextDescription();
}

//==============================================================================
juce::File HotkeyLearnEngine::getBindingsFile()
{
    return getSettingsFile ("hotkeyBindings.json");
}

void HotkeyLearnEngine::loadBindings()
{
    const auto parsed = readJsonFile (getBindingsFile(), BindingJson::maxFileBytes);

    if (! parsed.isArray())
        return;

    // The table is cleared only once the file has proved to be an array.
    bindings.clear();

    // Records are taken as they are, without checks or removal of duplicates.
    for (const auto& record : *parsed.getArray())
        bindings.push_back (bindingFromVar (record));
}

bool HotkeyLearnEngine::saveBindings() const
{
    // Starting from an empty array means an empty table is written as [] and not as a void value.
    juce::var records { juce::Array<juce::var>() };

    for (const auto& binding : bindings)
        records.append (bindingToVar (binding));

    // A file that could not be read is kept aside as "<name>.unreadable", not overwritten.
    return replaceJsonArrayFile (getBindingsFile(), records, BindingJson::maxFileBytes);
}

HotkeyBinding HotkeyLearnEngine::bindingFromVar (const juce::var& record)
{
    HotkeyBinding binding;
    // A record without "type" becomes a parameter binding; missing numbers become 0, or -1 for the
    // pad.
    binding.type      = BindingType::fromText (BindingJson::readText (record, "type", "parameter"));
    binding.keyCode   = BindingJson::readInt (record, "keyCode", 0);
    binding.modifiers = BindingJson::readInt (record, "modifiers", 0);
    binding.paramID   = BindingJson::readText (record, "paramID", {});
    binding.padIndex  = BindingJson::readInt (record, "padIndex", -1);
    return binding;
}

juce::var HotkeyLearnEngine::bindingToVar (const HotkeyBinding& binding)
{
    auto record = std::make_unique<juce::DynamicObject>();
    record->setProperty ("type", BindingType::toText (binding.type));
    record->setProperty ("keyCode", binding.keyCode);
    record->setProperty ("modifiers", binding.modifiers);
    record->setProperty ("paramID", binding.paramID);
    record->setProperty ("padIndex", binding.padIndex);
    // The var takes ownership of the object when it is released from the unique_ptr.
    return juce::var (record.release());
}
