#include "StandaloneSession.h"

#include "engine/DataFiles.h"

StandaloneSession::StandaloneSession (juce::PropertiesFile& settingsToUse, ProcessorSource source, bool startPolling)
    : settings (settingsToUse), currentProcessor (std::move (source))
{
    lastSeen = lastStored = captureState();

    if (startPolling)
        startTimer (pollIntervalMs);
}

StandaloneSession::~StandaloneSession()
{
    stopTimer();
}

void StandaloneSession::timerCallback()
{
    poll (juce::Time::getMillisecondCounter());
}

juce::MemoryBlock StandaloneSession::captureState() const
{
    juce::MemoryBlock state;

    if (auto* processor = currentProcessor ? currentProcessor() : nullptr)
        processor->getStateInformation (state);

    return state;
}

bool StandaloneSession::store (const juce::MemoryBlock& state)
{
    // The same key and text form as the standalone window's own save, so the window
    // restores it at the next start.
    if (! state.isEmpty())
        settings.setValue (stateKey, state.toBase64Encoding());

    if (! writeSettings (settings))
        return false;

    lastStored = state;
    return true;
}

bool StandaloneSession::saveNow()
{
    const auto state = captureState();

    if (state.isEmpty())
        return writeSettings (settings);

    lastSeen = state;
    return store (state);
}

void StandaloneSession::poll (juce::uint32 nowMs)
{
    const auto state = captureState();

    if (state.isEmpty())
        return;

    if (state != lastSeen)
    {
        lastSeen = state;
        lastChangeMs = nowMs;
        return;
    }

    const bool settled = nowMs - lastChangeMs >= (juce::uint32) settleMs;
    const bool unsaved = lastSeen != lastStored || settings.needsToBeSaved();

    if (settled && unsaved && ! store (lastSeen))
        lastChangeMs = nowMs;
}

bool StandaloneSession::writeSettings (juce::PropertiesFile& settings)
{
    if (! settings.needsToBeSaved())
        return true;

    // PropertiesFile's own XML form: a VALUE element per property, holding the value
    // as an element when it is XML itself and as the "val" attribute otherwise.
    juce::XmlElement doc ("PROPERTIES");

    {
        const juce::ScopedLock sl (settings.getLock());
        const auto& properties = settings.getAllProperties();

        for (int i = 0; i < properties.size(); ++i)
        {
            auto* element = doc.createNewChildElement ("VALUE");
            element->setAttribute ("name", properties.getAllKeys()[i]);

            if (auto child = juce::parseXML (properties.getAllValues()[i]))
                element->addChildElement (child.release());
            else
                element->setAttribute ("val", properties.getAllValues()[i]);
        }
    }

    if (! writeTextFileAtomically (settings.getFile(), doc.toString()))
        return false;

    settings.setNeedsToBeSaved (false);
    return true;
}

bool StandaloneSession::carryOverOlderFile (const juce::File& older, const juce::File& current)
{
    // The device setup, the input-mute choice, the state and the window position are
    // a few kilobytes together; a settings file this large is not one.
    constexpr size_t maxBytes = 64 * 1024 * 1024;

    if (current.exists() || ! isRegularFile (older))
        return false;

    juce::String text;

    if (! readTextFileBounded (older, maxBytes, text) || ! writeTextFileAtomically (current, text))
        return false;

    older.deleteFile();
    return true;
}
