#include <juce_audio_utils/juce_audio_utils.h>

#include <gtest/gtest.h>

// The standalone's audio settings dialog is JUCE's device selector around the
// standalone's device manager: it offers ALSA and JACK, ALSA first, so that where no
// JACK server runs the ALSA devices are chosen as they always were.
// (tests/standalone_jack.sh runs the real program on a JACK server.)

TEST (StandaloneDevicesTest, TheDeviceDialogOffersAlsaAndJack)
{
    juce::AudioDeviceManager manager;
    juce::AudioDeviceSelectorComponent dialog (manager, 0, 2, 0, 2, true, false, true, false);

    juce::StringArray offered;

    for (auto* child : dialog.getChildren())
        if (auto* choice = dynamic_cast<juce::ComboBox*> (child))
            if (choice->getItemText (0) == "ALSA")
                for (int i = 0; i < choice->getNumItems(); ++i)
                    offered.add (choice->getItemText (i));

    EXPECT_EQ (offered.joinIntoString (", "), "ALSA, JACK");
}
