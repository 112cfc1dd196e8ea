/*
 * For each theme, the test builds a StageView, a SoundboardPadOptionsPanel and an InstrumentEqView
 * directly on shared StageEngines, without an editor. Each component gets that theme's fresh
 * ZorvikLookAndFeel. Pads 0, 1, 4 and 7 are loaded and pad 1 is playing, so the stage shows empty,
 * loaded and playing tiles side by side. Besides writing the pictures, it samples a pixel 30 px
 * above a pad's centre to check the tile's fill colour against the theme palette.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/StageHarness.h"
#include "ui/InstrumentEqView.h"
#include "ui/StageView.h"
#include "ui/Themes.h"
#include "ui/ZorvikLookAndFeel.h"

// The stage view, the pad options panel and the instrument-EQ view drawn in all ten
// themes; the pictures are written out to be looked at, and the pad tiles checked.

TEST (StageSnapshots, EveryThemeDrawsPadsPanelAndEqualiser)
{
    testsupport::StageEngines engines;
    const auto tone = testsupport::writeConstantToneWav ("Vocal Chop 01.wav", 48000.0, 48000, 0.25f);
    const auto longName = testsupport::writeConstantToneWav ("crowd cheer with a rather long file name.wav", 48000.0, 48000, 0.25f);

    // Pad 4 gets the long file name so the pictures show how a name too long for a tile is drawn.
    for (int pad : { 0, 1, 4, 7 })
        ASSERT_TRUE (engines.soundboard.loadPad (pad, pad == 4 ? longName : tone));

    // Triggered once before the loop; each stage built afterwards reads the playing state through
    // refreshPadStates.
    engines.soundboard.triggerPad (1);

    for (int theme = 0; theme < numThemes; ++theme)
    {
        testsupport::ScopedTheme scopedTheme (theme);
        ZorvikLookAndFeel lookAndFeel;
        const auto& palette = getThemePalette (theme);

        StageView stage (engines.host.apvts, engines.hover, engines.soundboard, engines.midi, engines.hotkeys);
        stage.setLookAndFeel (&lookAndFeel);
        stage.setBounds (0, 0, 1176, 408);
        stage.refreshPadStates();

        const auto stageImage = testsupport::snapshot (stage);
        testsupport::writeSnapshot (stageImage, "stage-theme-" + juce::String (theme));

        const auto centreOf = [&stage] (int pad) { return stage.getPad (pad).getBounds().getCentre(); };
        // A playing pad fills with the accent colour, a loaded idle pad with the panel colour and
        // an empty pad with the inset colour.
        EXPECT_EQ (testsupport::pixelAt (stageImage, centreOf (1).x, centreOf (1).y - 30), palette.accent) << theme;
        EXPECT_EQ (testsupport::pixelAt (stageImage, centreOf (0).x, centreOf (0).y - 30), palette.panel) << theme;
        EXPECT_EQ (testsupport::pixelAt (stageImage, centreOf (2).x, centreOf (2).y - 30), palette.panelInset) << theme;

        SoundboardPadOptionsPanel panel;
        panel.setLookAndFeel (&lookAndFeel);
        panel.setPad (4, "Pad 5: crowd cheer with a rather long file name", &engines.soundboard, &engines.midi, &engines.hotkeys);
        const auto panelImage = testsupport::snapshot (panel);
        testsupport::writeSnapshot (panelImage, "pad-options-theme-" + juce::String (theme));
        // The corner pixel at (4, 4) shows the panel's own background in the theme's panel colour.
        EXPECT_EQ (testsupport::pixelAt (panelImage, 4, 4), palette.panel) << theme;

        InstrumentEqView eq (engines.host.apvts);
        eq.setLookAndFeel (&lookAndFeel);
        eq.setBounds (0, 0, 1176, 408);
        testsupport::writeSnapshot (testsupport::snapshot (eq), "instrument-eq-theme-" + juce::String (theme));

        // Every component gives up the local look-and-feel before the iteration's objects are
        // destroyed.
        eq.setLookAndFeel (nullptr);
        panel.setLookAndFeel (nullptr);
        stage.setLookAndFeel (nullptr);
    }
}
