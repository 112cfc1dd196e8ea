/*
 * These tests check InstrumentEqView against a parameter host. Each test first sets the category
 * and seven band gains as normalised parameter values, then builds the view. It then acts through
 * the selector or moves parameters behind the view's back, and checks the band controls, the
 * stored last-used gains and the layout. The fixture clears the settings folder before each test,
 * so no last-used file exists at the start. makeView must come after any parameter setup the view
 * should read when it is built.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/effects/InstrumentEqCategories.h"
#include "presets/InstrumentEqPreset.h"
#include "support/ParameterHost.h"
#include "support/TestSupport.h"
#include "ui/InstrumentEqView.h"

// The instrument-EQ view: the category selector, the band sliders it builds, the
// last-used gains kept per category, and category changes made elsewhere.

namespace
{
    using Gains = std::array<float, 7>;

    enum Row { general = 0, acoustic, piano, keyboards, bass, guitar };

    class InstrumentEq : public ::testing::Test
    {
    protected:
        InstrumentEq()  { testsupport::clearSettingsFolder(); }

        void makeView()
        {
            view = std::make_unique<InstrumentEqView> (host.apvts);
            view->setSize (1176, 408);
        }

        // Rows 0 to 5 map onto 0 to 1 as row / 5, so piano (2) is sent as 0.4. category() returns
        // the plain value, which the tests compare with the row as a float.
        void setCategory (int row)           { host.setValue (ParamIDs::instrument_eq_category, (float) row / 5.0f); }
        float category() const               { return host.plain (ParamIDs::instrument_eq_category); }

        // Each gain in dB is sent as (g + 12) / 24, a -12 to +12 dB range. For example, 1.5 dB
        // becomes 13.5 / 24 = 0.5625, which is exactly 9/16.
        void setGains (const Gains& gains)
        {
            for (int band = 0; band < 7; ++band)
                host.setValue (ParamIDs::instrument_eq_band_gains[band], (gains[(size_t) band] + 12.0f) / 24.0f);
        }

        Gains gains() const
        {
            Gains result {};
            for (int band = 0; band < 7; ++band)
                result[(size_t) band] = host.plain (ParamIDs::instrument_eq_band_gains[band]);
            return result;
        }

        /** The user picks a category in the selector. */
        void choose (int row)  { view->categorySelector.setSelectedItemIndex (row, juce::sendNotificationSync); }

        static juce::String nameOf (int row)  { return getInstrumentEqCategories()[(size_t) row].name; }

        // At most seven bands are counted, because only seven gain parameters exist; a category
        // may have fewer bands.
        static int numBands (int row)  { return juce::jmin (7, (int) getInstrumentEqCategories()[(size_t) row].bands.size()); }

        // Only the view's direct children are counted, not their descendants.
        int countChildren (const std::function<bool (juce::Component*)>& isKind) const
        {
            int count = 0;
            for (auto* child : view->getChildren())
                count += isKind (child) ? 1 : 0;
            return count;
        }

        /** Every band control exists once per band of the row, and nothing else is left. */
        void expectOneControlPerBand (int row)
        {
            const auto n = numBands (row);
            EXPECT_EQ (view->bandSliders.size(), n);
            EXPECT_EQ (view->bandLabels.size(), n);
            EXPECT_EQ (view->getNumBandAttachments(), n);
            EXPECT_EQ (view->getNumBandResets(), n);
            // The band sliders plus the output slider; the band labels plus its caption.
            EXPECT_EQ (countChildren ([] (auto* c) { return dynamic_cast<juce::Slider*> (c) != nullptr; }), n + 1);
            EXPECT_EQ (countChildren ([] (auto* c) { return dynamic_cast<juce::Label*> (c) != nullptr; }), n + 1);

            for (int band = 0; band < n; ++band)
                EXPECT_EQ (view->bandLabels[band]->getText(), getInstrumentEqCategories()[(size_t) row].bands[(size_t) band].name);
        }

        testsupport::ParameterHost host;
        std::unique_ptr<InstrumentEqView> view;
    };

    // Gains whose normalised values are exact binary fractions, so they survive the
    // trip through the parameters bit for bit.
    const Gains pianoGains { 1.5f, -3.0f, 3.0f, 0.75f, -6.0f, 4.5f, -1.5f };
} // namespace

TEST_F (InstrumentEq, OpeningShowsTheCurrentCategoryAndChangesNoGain)
{
    setCategory (piano);
    setGains (pianoGains);
    makeView();

    EXPECT_EQ (view->categorySelector.getText(), juce::String ("Piano"));
    EXPECT_EQ (view->getLastCategoryIndex(), (int) piano);
    expectOneControlPerBand (piano);
    EXPECT_EQ (gains(), pianoGains);
    // Building the view stores no last-used gains.
    EXPECT_FALSE (getInstrumentEqLastUsedFile().exists());

    for (int band = 0; band < numBands (piano); ++band)
        EXPECT_FLOAT_EQ ((float) view->bandSliders[band]->getValue(), pianoGains[(size_t) band]) << band;
}

TEST_F (InstrumentEq, ChangingCategoryStoresTheGainsLeftAndRestoresThoseLastUsed)
{
    setCategory (piano);
    setGains (pianoGains);
    makeView();

    choose (bass);
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), pianoGains);
    EXPECT_EQ (category(), (float) bass);
    EXPECT_EQ (gains(), Gains {});          // Bass never left before: all 0 dB
    expectOneControlPerBand (bass);

    const Gains bassGains { -3.0f, 4.5f, 0.0f, 1.5f, 0.0f, 0.0f, 6.0f };
    setGains (bassGains);

    choose (piano);
    EXPECT_EQ (loadInstrumentEqLastUsed ("Bass"), bassGains);   // all seven, also for fewer bands
    EXPECT_EQ (gains(), pianoGains);
    EXPECT_EQ (category(), (float) piano);

    choose (bass);
    EXPECT_EQ (gains(), bassGains);
}

TEST_F (InstrumentEq, ACategoryChangedElsewhereIsFollowedWithoutStoringAndLaterChangesStoreUnderIt)
{
    setCategory (piano);
    setGains (pianoGains);
    makeView();

    // Automation moves the category (and, say, a preset its gains) behind the view's back.
    const Gains guitarGains { 3.0f, 1.5f, -4.5f, 0.0f, 0.75f, 0.0f, 0.0f };
    setCategory (guitar);
    setGains (guitarGains);
    // The view follows the category only once the message loop has run, so the test waits for it,
    // failing if it never arrives.
    ASSERT_TRUE (testsupport::runMessageLoopUntil ([this] { return view->getLastCategoryIndex() == (int) guitar; }));

    EXPECT_EQ (view->categorySelector.getText(), nameOf (guitar));
    expectOneControlPerBand (guitar);
    // Following a change made elsewhere writes no last-used file.
    EXPECT_FALSE (getInstrumentEqLastUsedFile().exists());
    EXPECT_EQ (gains(), guitarGains);

    // The user now picks General: the gains are stored under Guitar, not Piano.
    choose (general);
    EXPECT_EQ (loadInstrumentEqLastUsed (nameOf (guitar)), guitarGains);
    // Gains never stored for a category load back as all zeros.
    EXPECT_EQ (loadInstrumentEqLastUsed ("Piano"), Gains {});
    EXPECT_EQ (category(), (float) general);
}

TEST_F (InstrumentEq, FastCategoryChangesLeaveExactlyOneControlPerBand)
{
    makeView();
    const auto numRows = (int) getInstrumentEqCategories().size();

    for (int i = 0; i < 50; ++i)
    {
        // The row jumps around rather than stepping through in order. With six rows, i = 0, 1, 2,
        // 3 give rows 3, 4, 5, 0.
        const auto row = (i * 7 + 3) % numRows;

        if (i % 3 == 0)
        {
            // Every third step moves the parameter and calls followCategoryParameter directly, so
            // the rebuild happens without waiting for the message loop.
            setCategory (row);
            view->followCategoryParameter();
        }
        else
        {
            choose (row);
        }

        expectOneControlPerBand (row);
    }
}

TEST_F (InstrumentEq, BandColumnsShareTheWidthAndTheOutputTakesWhatIsLeft)
{
    const auto numRows = (int) getInstrumentEqCategories().size();
    makeView();

    for (int row = 0; row < numRows; ++row)
    {
        choose (row);
        const auto n = numBands (row);
        const auto innerWidth = 1176 - 32;
        // The 1176 px width less a 16 px margin on each side leaves 1144 px, split into n + 1
        // columns. With seven bands each column is 143 px.
        const auto column = innerWidth / (n + 1);

        for (int band = 0; band < n; ++band)
        {
            // Each slider is inset 10 px within its column. Its top sits below the 16 px margin,
            // the 28 px selector and a 16 px gap. Its height, 408 - 32 - 28 - 16 - 20 = 312,
            // leaves 20 px for the label underneath.
            const auto expected = juce::Rectangle<int> (16 + column * band + 10, 16 + 28 + 16, column - 20, 408 - 32 - 28 - 16 - 20);
            EXPECT_EQ (view->bandSliders[band]->getBounds(), expected) << nameOf (row) << " " << band;
            EXPECT_EQ (view->bandLabels[band]->getBounds(), expected.withY (expected.getBottom()).withHeight (20));
        }

        const auto outputX = 16 + column * n + 10;
        EXPECT_EQ (view->outputVolumeSlider.getX(), outputX) << nameOf (row);
        // The output slider ends 10 px inside the right margin, so it absorbs the remainder of the
        // integer division. With four bands, 1144 / 5 = 228 remainder 4, and the output is 212 px
        // wide instead of 208.
        EXPECT_EQ (view->outputVolumeSlider.getRight(), 1176 - 16 - 10) << nameOf (row);
        EXPECT_GE (view->outputVolumeSlider.getWidth() + 20, column);
    }

    EXPECT_EQ (view->categorySelector.getBounds(), juce::Rectangle<int> (16, 16, 200, 28));
    // The 360 px preset area ends at the right margin, so it starts at x = 1176 - 16 - 360 = 800.
    EXPECT_EQ (view->presetControlsArea, juce::Rectangle<int> (1176 - 16 - 360, 16, 360, 28));
}
