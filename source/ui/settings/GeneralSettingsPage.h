#pragma once

#include <juce_audio_processors/juce_audio_processors.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "PadBatchImport.h"
#include "ui/widgets/ControlButton.h"
#include "ui/widgets/ControlComboBox.h"
#include "ui/widgets/ControlTickBox.h"
#include "ui/widgets/OwnedFileChooser.h"
#include "engine/ProcessorLink.h"

#include <memory>

class ZorvikAudioProcessor;

/** The General page of the settings window: the standalone application's microphone
    and instrument inputs, the startup behaviour, a batch import of up to twelve pads
    and the Studio Mode switch. Every control acts at once through the processor's
    settings operations; the page keeps no settings of its own. Message thread only. */
class GeneralSettingsPage : public juce::Component
{
public:
    explicit GeneralSettingsPage (ZorvikAudioProcessor& processor);
    ~GeneralSettingsPage() override;

    void paint (juce::Graphics&) override;

    void lookAndFeelChanged() override;
    void resized() override;

    /** Loads the files into pads 1-12 in order, in the background, then shows the result. */
    void importPads (const juce::Array<juce::File>& files);
    bool isImporting() const noexcept   { return batchImport != nullptr && ! batchImport->isFinished(); }

    juce::Label startupLabel { {}, "Startup Behavior" };
    ControlComboBox startupBox;
    juce::Label reconnectLabel { {}, "Auto-reconnect to last-used audio device" };
    ControlTickBox reconnectTick;
    juce::Label micLabel { {}, "Mic Input" };
    ControlComboBox micBox;
    juce::Label instrumentLabel { {}, "Instrument Input" };
    ControlComboBox instrumentBox;
    juce::Label soundboardLabel { {}, "Soundboard" };
    ControlButton importButton { "Import 12 Pads..." };
    juce::Label importStatus;
    juce::Label processingLabel { {}, "Processing Mode" };
    ControlTickBox studioModeSwitch { "Studio Mode (adds latency)" };

private:
    void importPadsBatch();
    void layoutRow (juce::Rectangle<int>& area, juce::Label& label, juce::Component& control, int controlWidth);
    static void fillInputChoices (juce::ComboBox& box, int selectedMode);

public:
    static constexpr int numInputModes = 4;

    /** The input mode a box shows, or -1 when it shows none. */
    static int chosenInputMode (const juce::ComboBox& box);

private:

    std::shared_ptr<ProcessorLink> link;   // the processor, as long as it lives
    OwnedFileChooser fileChooser;
    std::unique_ptr<PadBatchImport> batchImport;

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (GeneralSettingsPage)
};
