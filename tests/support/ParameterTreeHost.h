/*
 * Builds a processor with stereo input and output buses that owns a value tree state of ZORVIK's
 * parameter layout and does nothing else, since every AudioProcessor override is an empty stub.
 * Tests read parameters through the public apvts member, or through plainValues() and plain(),
 * which convert normalised values to each parameter's own units.
 */
#pragma once

#include "engine/PluginProcessor.h"

#include <map>

namespace testsupport
{
    /** A bare processor holding a parameter tree with ZORVIK's real parameter layout,
        for tests of code that works on the tree alone: no engines, no files read at
        construction, no network. */
    class ParameterTreeHost : public juce::AudioProcessor
    {
    public:
        // The buses are set in the base, which is built before apvts. apvts then registers each
        // parameter with this processor, so getParameters() lists them.
        ParameterTreeHost()
            : juce::AudioProcessor (BusesProperties().withInput ("Input", juce::AudioChannelSet::stereo())
                                                     .withOutput ("Output", juce::AudioChannelSet::stereo()))
        {
        }

        /** Every parameter's value in its own units, keyed by ID. */
        std::map<juce::String, float> plainValues() const
        {
            std::map<juce::String, float> values;

            for (auto* p : getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());

            return values;
        }

        float plain (const juce::String& id) const
        {
            auto* p = apvts.getParameter (id);
            // Returns -12345 for an ID the layout lacks instead of dereferencing null. Otherwise
            // it maps the normalised value through that parameter's range.
            return p == nullptr ? -12345.0f : p->convertFrom0to1 (p->getValue());
        }

        // Built by a default member initialiser, so it is constructed after the base
        // AudioProcessor it attaches to. No undo manager is given.
        juce::AudioProcessorValueTreeState apvts { *this, nullptr, "PARAMETERS", ZorvikAudioProcessor::createParameterLayout() };

        const juce::String getName() const override                        { return "ParameterTreeHost"; }
        void prepareToPlay (double, int) override                          {}
        void releaseResources() override                                   {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                       { return 0.0; }
        bool acceptsMidi() const override                                  { return false; }
        bool producesMidi() const override                                 { return false; }
        juce::AudioProcessorEditor* createEditor() override                { return nullptr; }
        bool hasEditor() const override                                    { return false; }
        int getNumPrograms() override                                      { return 1; }
        int getCurrentProgram() override                                   { return 0; }
        void setCurrentProgram (int) override                              {}
        const juce::String getProgramName (int) override                   { return {}; }
        void changeProgramName (int, const juce::String&) override         {}
        void getStateInformation (juce::MemoryBlock&) override             {}
        void setStateInformation (const void*, int) override               {}
    };
} // namespace testsupport
