/*
 * Tests the theme functions through the process-wide current theme and the settings file. Covered
 * are how the stored index is read, how indexes outside 0 to 9 are clamped, how change
 * notifications reach a listener, what a failed write does, how pictures decode and are cached,
 * and the per-module accent colours. Tests share the settings folder and the current theme, so
 * each one clears the folder or holds a ScopedTheme to restore the theme afterwards.
 */
#include <gtest/gtest.h>

#include "support/EditorHarness.h"
#include "support/TestSupport.h"
#include "ui/DecodedImage.h"
#include "ui/Themes.h"

using namespace testsupport;

namespace
{
    // Registers for theme changes for exactly its own lifetime. It counts notifications and
    // records the theme current at the latest one; seenTheme stays -1 until the first call.
    struct CountingListener : juce::ChangeListener
    {
        CountingListener()  { addThemeListener (this); }
        ~CountingListener() override { removeThemeListener (this); }

        void changeListenerCallback (juce::ChangeBroadcaster*) override
        {
            ++calls;
            seenTheme = getCurrentThemeIndex();
        }

        int calls = 0;
        int seenTheme = -1;
    };
} // namespace

// Each case clears the folder before writing, so no earlier case leaks in. Leading whitespace is
// skipped and reading stops at the first non-digit, so "4x" gives 4. A sign, a leading letter,
// anything above 9 or a number too large for an int all give 0.
TEST (Themes, SettingsFileReadsOnlyAnIndexFromZeroToNine)
{
    struct Case { const char* content; int expected; };
    const Case cases[] {
        { "7",            7 },
        { "  7 \r\n",     7 },
        { "4x",           4 },
        { "9",            9 },
        { "",             0 },
        { "   ",          0 },
        { "12",           0 },
        { "10",           0 },
        { "-3",           0 },
        { "abc",          0 },
        { "x4",           0 },
        { "99999999999999999999", 0 },
    };

    for (const auto& c : cases)
    {
        clearSettingsFolder();
        writeFile (getThemeSettingsFile(), c.content);
        EXPECT_EQ (readThemeIndexFile(), c.expected) << "file holding \"" << c.content << "\"";
    }

    // A missing file and a directory standing at the file's path both fall back to theme 0.
    clearSettingsFolder();
    EXPECT_EQ (readThemeIndexFile(), 0) << "missing file";

    getThemeSettingsFile().createDirectory();
    EXPECT_EQ (readThemeIndexFile(), 0) << "folder in place of the file";
    clearSettingsFolder();
}

TEST (Themes, IndexesOutsideTheTableAreClamped)
{
    EXPECT_EQ (getThemeName (-1), getThemeName (0));
    EXPECT_EQ (getThemeName (10), getThemeName (9));
    // Compares addresses, so clamping must hand back the table entry itself.
    EXPECT_EQ (&getThemePalette (1000), &getThemePalettes()[9]);
    EXPECT_FALSE (getThemeBackgroundImage (-5).isValid());
    EXPECT_TRUE (getThemeBackgroundImage (42).isValid()) << "clamped to the last theme, which has a picture";

    // setCurrentTheme changes process-wide state and writes the file, so the previous theme is put
    // back when the test ends.
    const ScopedTheme restore (getCurrentThemeIndex());
    setCurrentTheme (42);
    EXPECT_EQ (getCurrentThemeIndex(), 9);
    // The clamped index 9 is what gets stored, not the 42 that was asked for.
    EXPECT_EQ (readThemeIndexFile(), 9);
    setCurrentTheme (-1);
    EXPECT_EQ (getCurrentThemeIndex(), 0);
}

TEST (Themes, OneNotificationPerRealChange)
{
    const ScopedTheme start (2);
    CountingListener listener;

    // Cleared after ScopedTheme already chose theme 2, so a file appearing now could only come
    // from the no-op call.
    clearSettingsFolder();
    setCurrentTheme (2);
    // Notifications arrive on the message thread, so messages must be pumped before the count is
    // read.
    pumpMessages (40);
    EXPECT_EQ (listener.calls, 0) << "choosing the current theme is no change";
    EXPECT_FALSE (getThemeSettingsFile().exists()) << "and writes nothing";

    setCurrentTheme (5);
    pumpMessages (40);
    EXPECT_EQ (listener.calls, 1);
    EXPECT_EQ (listener.seenTheme, 5);
    EXPECT_EQ (readThemeIndexFile(), 5);

    // Two changes before the message thread runs reach the listener as one.
    setCurrentTheme (6);
    setCurrentTheme (8);
    pumpMessages (40);
    // The count goes from 1 to 2, not 3, and the listener sees only the final theme.
    EXPECT_EQ (listener.calls, 2);
    EXPECT_EQ (listener.seenTheme, 8);
}

TEST (Themes, FailedWriteKeepsTheThemeForThisProcess)
{
    const ScopedTheme start (1);
    clearSettingsFolder();

    // A folder where the file should be: the write fails, the choice stays in force.
    getThemeSettingsFile().createDirectory();
    setCurrentTheme (3);
    EXPECT_EQ (getCurrentThemeIndex(), 3);
    // The directory stays where it was; the failed write touches neither it nor the in-memory
    // choice.
    EXPECT_TRUE (getThemeSettingsFile().isDirectory());
    clearSettingsFolder();
}

TEST (Themes, PicturesDecodeAtTheirSizes)
{
    struct Case { int theme; int width; int height; };
    const Case withPictures[] { { 4, 1672, 941 }, { 6, 1920, 1080 }, { 7, 1920, 1080 }, { 8, 1920, 1080 }, { 9, 1920, 1080 } };

    for (const auto& c : withPictures)
    {
        const auto image = getThemeBackgroundImage (c.theme);
        ASSERT_TRUE (image.isValid()) << "theme " << c.theme;
        EXPECT_EQ (image.getWidth(), c.width) << "theme " << c.theme;
        EXPECT_EQ (image.getHeight(), c.height) << "theme " << c.theme;
        EXPECT_TRUE (themeHasBackgroundImage (c.theme));
    }

    for (int theme : { 0, 1, 2, 3, 5 })
        EXPECT_FALSE (getThemeBackgroundImage (theme).isValid()) << "theme " << theme;

    // Theme 6 has a title icon of this size; theme 5 gives an invalid image.
    const auto paw = getThemeTitleIcon (6);
    EXPECT_EQ (paw.getWidth(), 221);
    EXPECT_EQ (paw.getHeight(), 219);
    EXPECT_FALSE (getThemeTitleIcon (5).isValid());
}

TEST (Themes, DataThatDoesNotDecodeIsTriedOnce)
{
    // Bytes no image format claims. (Data that starts like a PNG file and then breaks
    // off is not tried here: JUCE 7's PNG reader with the system libpng crashes on it.)
    const char garbage[] = "this is not a picture";
    DecodedImage image (garbage, sizeof (garbage));

    for (int paint = 0; paint < 5; ++paint)
        EXPECT_FALSE (image.get().isValid());

    // Five get() calls cost one decode, so a failed decode is remembered, not retried on every
    // paint.
    EXPECT_EQ (image.getDecodeAttempts(), 1);
}

TEST (Themes, BackgroundIsScaledOncePerThemeAndSize)
{
    const auto first = getScaledThemeBackground (9, 1200, 540);
    const auto again = getScaledThemeBackground (9, 1200, 540);
    ASSERT_TRUE (first.isValid());
    // Equal pixel-data pointers show that the second call returns the cached scaled image instead
    // of scaling again.
    EXPECT_EQ (first.getPixelData(), again.getPixelData()) << "the same scaled picture, not a new one";
    EXPECT_EQ (first.getBounds(), juce::Rectangle<int> (1200, 540));

    const auto other = getScaledThemeBackground (4, 1200, 540);
    EXPECT_NE (other.getPixelData(), first.getPixelData());
    EXPECT_FALSE (getScaledThemeBackground (0, 1200, 540).isValid());
}

TEST (Themes, QuilloGivesEachModuleItsOwnAccent)
{
    // Theme 9 gives modules 0 and 4 these fixed colours. Theme 3, or module index 5, gives a
    // transparent colour.
    EXPECT_EQ (getModuleAccentColour (9, 0), juce::Colour (0xFFA7E00B));
    EXPECT_EQ (getModuleAccentColour (9, 4), juce::Colour (0xFF9B5DE5));
    EXPECT_TRUE (getModuleAccentColour (3, 0).isTransparent());
    EXPECT_TRUE (getModuleAccentColour (9, 5).isTransparent());
}
