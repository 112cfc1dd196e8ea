#include "PluginProcessor.h"
#include "DataFiles.h"

// The five one-integer settings files. Readers fall back to 0 for anything they
// cannot use; writers replace the whole file and report nothing.

juce::File ZorvikAudioProcessor::getStartupModeFile()        { return getSettingsFile ("startupMode.settings"); }
juce::File ZorvikAudioProcessor::getWelcomeScreenFlagFile()  { return getSettingsFile ("hasSeenWelcomeScreen.settings"); }
juce::File ZorvikAudioProcessor::getQualityModeFile()        { return getSettingsFile ("qualityMode.settings"); }
juce::File ZorvikAudioProcessor::getInputSourceFile()        { return getSettingsFile ("inputSource.settings"); }
juce::File ZorvikAudioProcessor::getInstrumentSourceFile()   { return getSettingsFile ("instrumentSource.settings"); }

int ZorvikAudioProcessor::loadStartupMode()       { return readSettingsValue (getStartupModeFile(), 0, 1); }
int ZorvikAudioProcessor::loadQualityMode()       { return readSettingsValue (getQualityModeFile(), 0, 1); }
int ZorvikAudioProcessor::loadInputSource()       { return readSettingsValue (getInputSourceFile(), 0, 3); }
int ZorvikAudioProcessor::loadInstrumentSource()  { return readSettingsValue (getInstrumentSourceFile(), 0, 3); }

void ZorvikAudioProcessor::saveStartupMode (int mode)
{
    writeSettingsValue (getStartupModeFile(), juce::jlimit (0, 1, mode));
}

bool ZorvikAudioProcessor::shouldShowWelcomeScreen()
{
    // Only the flag file's existence counts; its content is never read.
    return ! isRegularFile (getWelcomeScreenFlagFile()) || loadStartupMode() == 1;
}

void ZorvikAudioProcessor::markWelcomeScreenSeen()
{
    writeTextFileAtomically (getWelcomeScreenFlagFile(), "1");
}

void ZorvikAudioProcessor::setQualityMode (int mode)
{
    if (mode == qualityMode.load())
        return;

    qualityMode.store (mode);
    writeSettingsValue (getQualityModeFile(), mode);
    reportLatency (getTotalLatencySamples());
    // Entering Studio Mode must play the current design, whatever changed meanwhile.
    character.studioModeChanged();
}

void ZorvikAudioProcessor::setInputSource (int mode)
{
    inputSource.store (mode);
    writeSettingsValue (getInputSourceFile(), mode);
}

void ZorvikAudioProcessor::setInstrumentSource (int mode)
{
    instrumentSource.store (mode);
    writeSettingsValue (getInstrumentSourceFile(), mode);
}
