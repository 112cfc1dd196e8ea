/*
 * Gives tests a processor that owns the plug-in's real parameter layout in a value tree state and
 * nothing else. It has readers for normalised and plain values, and a writer that goes through
 * setValueNotifyingHost. Every other AudioProcessor override is an empty stub, so processing,
 * programs and state saving do nothing. Parameters are reached through the public apvts member or
 * the helpers.
 */
#pragma once

#include "engine/PluginProcessor.h"

#include <map>

namespace testsupport
{
    /** The real parameter set on a bare processor: for testing code that only needs the
        parameter tree, without building the engines, effect units and update check. */
    class ParameterHost : public juce::AudioProcessor
    {
    public:
        // Uses the default buses of juce::AudioProcessor. The tree state registers each parameter
        // of the layout with this processor, and that is what lets getParameters() in
        // plainValues() see them.
        ParameterHost()
            : apvts (*this, nullptr, "PARAMETERS", ZorvikAudioProcessor::createParameterLayout())
        {
        }

        /** A parameter's normalised value. */
        float valueOf (const char* paramID) const
        {
            return apvts.getParameter (paramID)->getValue();
        }

        void setValue (const char* paramID, float normalised)
        {
            // Takes a normalised value from 0 to 1, the same scale valueOf() returns, and informs
            // the parameter's listeners the way a host change would.
            apvts.getParameter (paramID)->setValueNotifyingHost (normalised);
        }

        /** Every parameter's value in its own units, keyed by ID. */
        std::map<juce::String, float> plainValues() const
        {
            std::map<juce::String, float> values;
            // Skips parameters that are not RangedAudioParameter. Each of the rest is mapped from
            // normalised to plain through its own range, so a skewed range yields its unskewed
            // value.
            for (auto* p : getParameters())
                if (auto* ranged = dynamic_cast<juce::RangedAudioParameter*> (p))
                    values[ranged->getParameterID()] = ranged->convertFrom0to1 (ranged->getValue());
            return values;
        }

        /** One parameter's value in its own units. */
        float plain (const juce::String& id) const
        {
            auto* p = apvts.getParameter (id);
            // An ID the layout lacks gives -12345 rather than a null dereference.
            return p == nullptr ? -12345.0f : p->convertFrom0to1 (p->getValue());
        }

        const juce::String getName() const override                          { return "ParameterHost"; }
        void prepareToPlay (double, int) override                            {}
        void releaseResources() override                                     {}
        void processBlock (juce::AudioBuffer<float>&, juce::MidiBuffer&) override {}
        using juce::AudioProcessor::processBlock;
        double getTailLengthSeconds() const override                         { return 0.0; }
        bool acceptsMidi() const override                                    { return true; }
        bool producesMidi() const override                                   { return false; }
        juce::AudioProcessorEditor* createEditor() override                  { return nullptr; }
        bool hasEditor() const override                                      { return false; }
        int getNumPrograms() override                                        { return 1; }
        int getCurrentProgram() override                                     { return 0; }
        void setCurrentProgram (int) override                                {}
        const juce::String getProgramName (int) override                     { return {}; }
        void changeProgramName (int, const juce::String&) override           {}
        void getStateInformation (juce::MemoryBlock&) override               {}
        void setStateInformation (const void*, int) override                 {}

        juce::AudioProcessorValueTreeState apvts;
    };
} // namespace testsupport
