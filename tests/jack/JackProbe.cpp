// A JACK client that the standalone program's tests and measurements run against a
// private server (the one JACK_DEFAULT_SERVER names):
//
//   JackProbe settings FILE off|on
//       writes the standalone's settings file for a run on JACK: the server's "system"
//       ports in and out, the input not muted, and a state with the voice modules
//       switched off ("off", so a tone keeps its shape) or with every voice module and
//       Stage effect on at a middle setting ("on", the most the chain can cost).
//   JackProbe tone FILE
//       sends a tone burst into ZORVIK's inputs and records its first output in the
//       same cycles, and checks that the tone comes out, starting exactly the latency
//       that the processor reports for the state in FILE at the server's rate and
//       period after it went in.
//   JackProbe xruns SECONDS
//       counts the xruns the server reports over that time.

#include "engine/ParamIDs.h"
#include "engine/PluginProcessor.h"
#include "standalone/StandaloneSession.h"
#include "support/StandaloneProcessor.h"

#include <jack/jack.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace
{
    int fail (const char* what)
    {
        std::fprintf (stderr, "JackProbe: %s\n", what);
        return 1;
    }

    void setParameter (ZorvikAudioProcessor& processor, const char* id, float value)
    {
        if (auto* p = processor.apvts.getParameter (id))
            p->setValueNotifyingHost (p->convertTo0to1 (value));
    }

    void switchModules (ZorvikAudioProcessor& processor, bool on)
    {
        using namespace ParamIDs;

        for (auto* id : { control_active, character_active, power_active, motion_active, atmosphere_active,
                          atmosphere_reverb_on, atmosphere_delay_on })
            setParameter (processor, id, on ? 1.0f : 0.0f);

        if (! on)
            return;

        for (auto* id : { stage_megaphone_on, stage_telephone_on, stage_super_reverb_on, stage_pitch_stereo_on,
                          stage_chipmunk_on, stage_spooky_on, stage_male_to_female_on, stage_female_to_male_on })
            setParameter (processor, id, 1.0f);

        for (auto* id : { control_gate_amount, control_compressor_macro, control_color_amount, control_deesser_amount,
                          character_air_gain, atmosphere_reverb_amount, atmosphere_reverb_ducking,
                          atmosphere_delay_amount, atmosphere_delay_ducking, power_amount, motion_amount,
                          stage_megaphone_amount, stage_telephone_amount, stage_super_reverb_amount,
                          stage_pitch_stereo_amount, stage_chipmunk_amount, stage_spooky_amount,
                          stage_male_to_female_amount, stage_female_to_male_amount })
            setParameter (processor, id, 50.0f);
    }

    juce::PropertiesFile::Options settingsOptions()
    {
        juce::PropertiesFile::Options options;
        options.millisecondsBeforeSaving = -1;
        return options;
    }

    int writeSettings (const juce::File& file, bool modulesOn)
    {
        auto processor = testsupport::makeStandaloneProcessor();
        switchModules (*processor, modulesOn);

        juce::MemoryBlock state;
        processor->getStateInformation (state);

        juce::XmlElement setup ("DEVICESETUP");
        setup.setAttribute ("deviceType", "JACK");
        setup.setAttribute ("audioInputDeviceName", "system");
        setup.setAttribute ("audioOutputDeviceName", "system");

        juce::PropertiesFile settings (file, settingsOptions());
        settings.setValue ("audioSetup", &setup);
        settings.setValue ("shouldMuteInput", false);
        settings.setValue (StandaloneSession::stateKey, state.toBase64Encoding());
        return StandaloneSession::writeSettings (settings) ? 0 : fail ("the settings file could not be written");
    }

    /** The latency the standalone's processor reports for the state in the settings file
        once prepared at the server's rate and period. */
    int reportedLatency (const juce::File& file, double rate, int period)
    {
        juce::PropertiesFile settings (file, settingsOptions());
        juce::MemoryBlock state;

        if (! state.fromBase64Encoding (settings.getValue (StandaloneSession::stateKey)) || state.isEmpty())
            return -1;

        auto processor = testsupport::makeStandaloneProcessor();
        processor->setStateInformation (state.getData(), (int) state.getSize());
        processor->prepareToPlay (rate, period);
        return processor->getLatencySamples();
    }

    //==============================================================================
    /** Two clients, so that the graph runs source, standalone, sink in one cycle: what
        the source writes in a cycle is what the sink reads back, delayed only by the
        processing in between. */
    struct ToneRun
    {
        static constexpr float amplitude = 0.25f;
        static constexpr double frequency = 1000.0;

        jack_client_t* source = nullptr;
        jack_client_t* sink = nullptr;
        jack_port_t* sourcePort = nullptr;
        jack_port_t* sinkPort = nullptr;

        double rate = 48000.0;
        int toneLength = 0;
        std::vector<float> recorded;

        // Set before armed, read by the process callbacks after it.
        jack_nframes_t toneStart = 0, recordStart = 0;
        std::atomic<bool> armed { false };
        std::atomic<bool> recordingDone { false };

        static int processSource (jack_nframes_t frames, void* arg)
        {
            auto& run = *static_cast<ToneRun*> (arg);
            auto* out = static_cast<float*> (jack_port_get_buffer (run.sourcePort, frames));
            std::memset (out, 0, frames * sizeof (float));

            if (! run.armed.load (std::memory_order_acquire))
                return 0;

            const auto cycleStart = jack_last_frame_time (run.source);

            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const auto k = (std::int32_t) (cycleStart + i - run.toneStart);

                // A cosine: the burst starts at its full height, so its start is one sample.
                if (k >= 0 && k < run.toneLength)
                    out[i] = amplitude * (float) std::cos (2.0 * juce::MathConstants<double>::pi * frequency * k / run.rate);
            }

            return 0;
        }

        static int processSink (jack_nframes_t frames, void* arg)
        {
            auto& run = *static_cast<ToneRun*> (arg);

            if (! run.armed.load (std::memory_order_acquire))
                return 0;

            const auto* in = static_cast<const float*> (jack_port_get_buffer (run.sinkPort, frames));
            const auto cycleStart = jack_last_frame_time (run.sink);

            for (jack_nframes_t i = 0; i < frames; ++i)
            {
                const auto k = (std::int32_t) (cycleStart + i - run.recordStart);

                if (k >= 0 && k < (std::int32_t) run.recorded.size())
                    run.recorded[(size_t) k] = in[i];

                if (k == (std::int32_t) run.recorded.size() - 1)
                    run.recordingDone.store (true, std::memory_order_release);
            }

            return 0;
        }
    };

    bool waitForPort (jack_client_t* client, const char* name, double seconds)
    {
        for (int i = 0; i < (int) (seconds * 20); ++i)
        {
            if (jack_port_by_name (client, name) != nullptr)
                return true;

            std::this_thread::sleep_for (std::chrono::milliseconds (50));
        }

        return false;
    }

    int passTone (const juce::File& file)
    {
        ToneRun run;
        run.source = jack_client_open ("ZorvikToneSource", JackNoStartServer, nullptr);
        run.sink = jack_client_open ("ZorvikToneSink", JackNoStartServer, nullptr);

        if (run.source == nullptr || run.sink == nullptr)
            return fail ("no JACK server");

        run.rate = jack_get_sample_rate (run.source);
        const auto period = (int) jack_get_buffer_size (run.source);
        const auto latency = reportedLatency (file, run.rate, period);

        if (latency < 0)
            return fail ("no state in the settings file");

        if (! waitForPort (run.source, "ZORVIK:in_1", 10.0) || ! waitForPort (run.source, "ZORVIK:out_1", 10.0))
            return fail ("the standalone's ports are not on the server");

        const auto lead = (int) (run.rate * 0.1);
        run.toneLength = (int) (run.rate * 0.5);
        run.recorded.assign ((size_t) (lead + run.toneLength + latency + (int) (run.rate * 0.2)), 0.0f);

        run.sourcePort = jack_port_register (run.source, "out", JACK_DEFAULT_AUDIO_TYPE, JackPortIsOutput, 0);
        run.sinkPort = jack_port_register (run.sink, "in", JACK_DEFAULT_AUDIO_TYPE, JackPortIsInput, 0);
        jack_set_process_callback (run.source, ToneRun::processSource, &run);
        jack_set_process_callback (run.sink, ToneRun::processSink, &run);

        if (run.sourcePort == nullptr || run.sinkPort == nullptr
            || jack_activate (run.source) != 0 || jack_activate (run.sink) != 0)
            return fail ("the probe's clients could not start");

        for (auto* input : { "ZORVIK:in_1", "ZORVIK:in_2" })
            if (jack_port_by_name (run.source, input) != nullptr)
                jack_connect (run.source, jack_port_name (run.sourcePort), input);

        if (jack_connect (run.sink, "ZORVIK:out_1", jack_port_name (run.sinkPort)) != 0)
            return fail ("ZORVIK:out_1 could not be connected");

        // The graph settles on the new connections before the tone starts.
        std::this_thread::sleep_for (std::chrono::milliseconds (300));
        run.toneStart = jack_frame_time (run.source) + (jack_nframes_t) (run.rate * 0.5);
        run.recordStart = run.toneStart - (jack_nframes_t) lead;
        run.armed.store (true, std::memory_order_release);

        for (int i = 0; i < 100 && ! run.recordingDone.load (std::memory_order_acquire); ++i)
            std::this_thread::sleep_for (std::chrono::milliseconds (50));

        jack_deactivate (run.sink);
        jack_deactivate (run.source);
        jack_client_close (run.sink);
        jack_client_close (run.source);

        if (! run.recordingDone.load())
            return fail ("the recording did not finish");

        // The tone's height once it has settled, and how much of its power is the tone.
        const auto& y = run.recorded;
        const auto expectedStart = lead + latency;
        const auto steadyFrom = (size_t) (expectedStart + run.toneLength / 2);
        const auto steadyLength = (size_t) run.toneLength / 4;
        double height = 0.0, total = 0.0;
        std::complex<double> atTone;

        for (size_t i = steadyFrom; i < steadyFrom + steadyLength; ++i)
        {
            height = std::max (height, (double) std::abs (y[i]));
            total += (double) y[i] * y[i];
            atTone += (double) y[i] * std::polar (1.0, -2.0 * juce::MathConstants<double>::pi * ToneRun::frequency * (double) i / run.rate);
        }

        const auto toneShare = 2.0 * std::norm (atTone) / ((double) steadyLength * std::max (total, 1.0e-30));

        int measuredStart = -1;

        for (size_t i = 0; i < y.size() && measuredStart < 0; ++i)
            if (std::abs (y[i]) > 0.5 * height)
                measuredStart = (int) i;

        std::printf ("server: %.0f Hz, %d frames; reported latency %d samples; tone out %d samples after it went in, "
                     "height %.3f, %.1f %% of its power at %.0f Hz\n",
                     run.rate, period, latency, measuredStart - lead, height, 100.0 * toneShare, ToneRun::frequency);

        if (height < 0.05)
            return fail ("the tone did not come out");

        if (toneShare < 0.9)
            return fail ("what came out is not the tone");

        if (std::abs (measuredStart - expectedStart) > 2)
            return fail ("the tone came out at another time than the reported latency");

        return 0;
    }

    int countXruns (double seconds)
    {
        auto* client = jack_client_open ("ZorvikXrunCount", JackNoStartServer, nullptr);

        if (client == nullptr)
            return fail ("no JACK server");

        static std::atomic<int> xruns { 0 };
        jack_set_xrun_callback (client, [] (void*) { xruns.fetch_add (1); return 0; }, nullptr);

        if (jack_activate (client) != 0)
            return fail ("the counting client could not start");

        std::this_thread::sleep_for (std::chrono::duration<double> (seconds));
        std::printf ("xruns: %d in %.0f s\n", xruns.load(), seconds);
        jack_client_close (client);
        return 0;
    }
} // namespace

int main (int argc, char* argv[])
{
    // The processor starts an update check: it must never reach the real service.
    ::setenv ("ZORVIK_UPDATE_URL", "http://127.0.0.1:9", 0);

    const juce::StringArray args (argv + 1, argc - 1);
    juce::ScopedJuceInitialiser_GUI juce;

    if (args.size() == 3 && args[0] == "settings" && (args[2] == "on" || args[2] == "off"))
        return writeSettings (juce::File (juce::File::getCurrentWorkingDirectory().getChildFile (args[1])), args[2] == "on");

    if (args.size() == 2 && args[0] == "tone")
        return passTone (juce::File::getCurrentWorkingDirectory().getChildFile (args[1]));

    if (args.size() == 2 && args[0] == "xruns")
        return countXruns (args[1].getDoubleValue());

    std::fprintf (stderr, "usage: JackProbe settings FILE off|on | tone FILE | xruns SECONDS\n");
    return 2;
}
