/*
 * Tests that the processor's parameter list matches the expected table in
 * support/ExpectedParameters.h: order, ID, name, range, default and JUCE parameter class. They
 * also check the choice texts, snapping of stepped values, and that the ParameterMoves rows and
 * the processor's parameter IDs cover each other. Each test builds its own ZorvikAudioProcessor,
 * so no state is shared between tests.
 */
#include <gtest/gtest.h>

#include "engine/ParamIDs.h"
#include "engine/ParameterMoves.h"
#include "engine/PluginProcessor.h"

#include <set>
#include "support/ExpectedParameters.h"

// The parameter set is the contract with hosts, presets and bindings: a host that
// saved a project must find every parameter at the same index with the same range.

namespace
{
    using expected::Kind;

    // Looks up a parameter by ID in the processor's state tree, recording a test failure tagged
    // with the ID when the lookup gives null.
    juce::RangedAudioParameter& parameter (ZorvikAudioProcessor& processor, const char* id)
    {
        auto* p = processor.apvts.getParameter (id);
        EXPECT_NE (p, nullptr) << id;
        return *p;
    }
} // namespace

TEST (ParameterSet, HostSeesEveryParameterInCreationOrderWithItsRangeAndDefault)
{
    ZorvikAudioProcessor processor;
    const auto& params = processor.getParameters();
    // The size check comes first so that indexing expected::parameters by the host index below
    // stays inside the table.
    ASSERT_EQ (params.size(), expected::numParameters);

    for (int index = 0; index < params.size(); ++index)
    {
        const auto& want = expected::parameters[index];
        SCOPED_TRACE (want.id);

        auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (params[index]);
        ASSERT_NE (ranged, nullptr);
        EXPECT_EQ (ranged->getParameterID(), want.id);
        // A maximum length of 100 asks for the full name of any parameter whose name is shorter
        // than that.
        EXPECT_EQ (ranged->getName (100), want.name);
        EXPECT_EQ (ranged->getVersionHint(), 0);
        EXPECT_TRUE (ranged->isAutomatable());
        EXPECT_EQ (ranged->getLabel(), "");

        const auto& range = ranged->getNormalisableRange();
        EXPECT_FLOAT_EQ (range.start, want.start);
        EXPECT_FLOAT_EQ (range.end, want.end);
        EXPECT_FLOAT_EQ (range.skew, 1.0f);
        EXPECT_FALSE (range.symmetricSkew);

        // The default is held normalised, so it is mapped back to the plain range before
        // comparing; for example, a normalised 0.5 on a 0 to 5 range reads back as 2.5.
        const auto plainDefault = range.convertFrom0to1 (ranged->getDefaultValue());
        EXPECT_NEAR (plainDefault, want.defaultValue, 1.0e-4f);
        // The raw value the audio side reads must already hold the default right after
        // construction, before any host call.
        EXPECT_NEAR (processor.apvts.getRawParameterValue (want.id)->load(), want.defaultValue, 1.0e-4f);

        switch (want.kind)
        {
            case Kind::boolean: EXPECT_NE (dynamic_cast<juce::AudioParameterBool*> (ranged), nullptr); break;
            case Kind::choice:  EXPECT_NE (dynamic_cast<juce::AudioParameterChoice*> (ranged), nullptr); break;
            case Kind::real:
                ASSERT_NE (dynamic_cast<juce::AudioParameterFloat*> (ranged), nullptr);
                // Among float parameters only the EQ category has a step of one; every other float
                // must be continuous, with interval zero.
                EXPECT_FLOAT_EQ (range.interval, juce::String (want.id) == ParamIDs::instrument_eq_category ? 1.0f : 0.0f);
                break;
        }
    }
}

TEST (ParameterSet, ChoiceTextsAreTheModuleListsInOrder)
{
    ZorvikAudioProcessor processor;

    const std::pair<const char*, juce::StringArray> lists[] = {
        { ParamIDs::control_compressor_curve, { "Polish", "Snap", "Blend Glue", "Dual Drive", "Front Line", "Amber Punch", "Silk" } },
        { ParamIDs::character_eq_curve, { "Natural Balance", "Transparent", "Clarity", "Focus", "Contour", "Heritage", "Crestline", "Amber Glow" } },
        { ParamIDs::atmosphere_reverb_curve, { "Close Quarters", "Shadow Hall", "Steel Bloom", "Clearwave", "Stone Chamber", "Quick Bloom",
                                               "Glass Air", "Sunlit Hall", "Everglow", "Full Bloom", "Open Space", "Old Tape",
                                               "Whisper Space", "Cathedral" } },
        { ParamIDs::atmosphere_delay_rate, { "1/2", "1/4", "1/8", "1/16" } },
        { ParamIDs::power_preset_type, { "Amber Drive", "Telephone", "Stage Width", "Analog Tape", "Grit Amp", "Warm Body" } },
        { ParamIDs::motion_preset_type, { "Twin Voice", "Wild Motion", "Shimmer", "Sweep" } },
    };

    for (const auto& [id, texts] : lists)
    {
        auto* choice = dynamic_cast<juce::AudioParameterChoice*> (&parameter (processor, id));
        ASSERT_NE (choice, nullptr) << id;
        EXPECT_EQ (choice->choices, texts) << id;
    }
}

TEST (ParameterSet, SteppedValuesSnapToTheirSteps)
{
    ZorvikAudioProcessor processor;

    auto& category = parameter (processor, ParamIDs::instrument_eq_category);
    // Setting 2.4 on the stepped category must store 2, so values are snapped to the interval
    // before they reach the raw value.
    category.setValueNotifyingHost (category.convertTo0to1 (2.4f));
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamIDs::instrument_eq_category)->load(), 2.0f);

    // With a range of 0 to 5 and no skew, step k lies at k/5 in normalised terms; for example, 3
    // maps to 0.6.
    for (int k = 0; k <= 5; ++k)
        EXPECT_NEAR (category.convertTo0to1 ((float) k), (float) k / 5.0f, 1.0e-6f);

    auto& rate = parameter (processor, ParamIDs::atmosphere_delay_rate);
    // The delay-rate choice has four texts, so the top of the normalised range selects index 3 and
    // the bottom selects index 0.
    rate.setValueNotifyingHost (1.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamIDs::atmosphere_delay_rate)->load(), 3.0f);
    rate.setValueNotifyingHost (0.0f);
    EXPECT_FLOAT_EQ (processor.apvts.getRawParameterValue (ParamIDs::atmosphere_delay_rate)->load(), 0.0f);
}

// Every parameter says how it moves: a parameter added without a row would move in a
// way no one decided, and a row that names an ID the processor does not have would be
// a row no code reads.
TEST (ParameterSet, EveryParameterHasAMoveAndEveryMoveNamesRealParameters)
{
    ZorvikAudioProcessor processor;
    std::set<juce::String> named;

    for (const auto& row : ParameterMoves::rows())
    {
        EXPECT_GE (row.seconds, 0.0) << row.setting;
        // A zero duration and the atOnce kind must go together in both directions.
        EXPECT_EQ (row.seconds == 0.0, row.kind == ParameterMoves::Kind::atOnce) << row.setting;

        for (const auto* id : row.parameters)
        {
            // A null entry ends a row's parameter list, and entries after it are not read.
            if (id == nullptr)
                break;

            EXPECT_NE (processor.apvts.getParameter (id), nullptr) << row.setting << ": " << id;
            named.insert (id);
        }
    }

    // Parameters without an ID are skipped; each one with an ID must be named by at least one row,
    // since the set holds each name once.
    for (const auto* p : processor.getParameters())
        if (const auto* withId = dynamic_cast<const juce::AudioProcessorParameterWithID*> (p))
            EXPECT_EQ (named.count (withId->paramID), 1u) << withId->paramID;
}
