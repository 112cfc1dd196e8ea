// Writes the fuzz targets' seed inputs with the project's own writers into the folder
// given as the argument: seeds/state, seeds/json, seeds/mp3 and seeds/pad.
#include "FuzzTarget.h"
#include "PadFileInput.h"
#include "engine/DataFiles.h"
#include "engine/PluginProcessor.h"
#include "engine/ParamIDs.h"
#include "engine/bindings/MidiLearnEngine.h"
#include "presets/PresetFiles.h"
#include "support/M4aFiles.h"
#include "support/PadFileBytes.h"

namespace
{
    void writeState (ZorvikAudioProcessor& processor, const juce::File& file)
    {
        juce::MemoryBlock block;
        processor.getStateInformation (block);
        file.replaceWithData (block.getData(), block.getSize());
    }

    /** A stream of silent MPEG-1 layer III frames (mono, 44.1 kHz, 128 kbit/s): a frame
        header followed by zeroed side information and main data. */
    juce::MemoryBlock silentMp3 (int numFrames)
    {
        constexpr int frameBytes = 417;
        juce::MemoryBlock block ((size_t) (frameBytes * numFrames), true);
        auto* bytes = static_cast<juce::uint8*> (block.getData());

        for (int f = 0; f < numFrames; ++f)
        {
            auto* frame = bytes + f * frameBytes;
            frame[0] = 0xff; frame[1] = 0xfb; frame[2] = 0x90; frame[3] = 0xc4;
        }

        return block;
    }

    /** A pad-file input: the byte that picks the extension, then the file. */
    void writePadSeed (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& file)
    {
        const auto extension = name.fromLastOccurrenceOf (".", true, false);
        juce::MemoryBlock seed (1, true);
        seed[0] = (char) padfileinput::selectorFor (extension);
        seed.append (file.getData(), file.getSize());
        folder.getChildFile (name).replaceWithData (seed.getData(), seed.getSize());
    }
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    isolateFromTheUser();
    juce::ScopedJuceInitialiser_GUI juce;
    const juce::File out (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));

    const auto stateFolder = out.getChildFile ("state");
    const auto jsonFolder = out.getChildFile ("json");
    const auto mp3Folder = out.getChildFile ("mp3");
    const auto padFolder = out.getChildFile ("pad");

    for (auto& folder : { stateFolder, jsonFolder, mp3Folder, padFolder })
        folder.createDirectory();

    {
        ZorvikAudioProcessor processor;
        writeState (processor, stateFolder.getChildFile ("default.state"));

        for (auto* parameter : processor.getParameters())
            parameter->setValueNotifyingHost (0.75f);

        writeState (processor, stateFolder.getChildFile ("changed.state"));
    }

    {
        MidiLearnEngine engine;
        juce::AudioProcessorValueTreeState* none = nullptr;
        juce::ignoreUnused (none);
        juce::MidiBuffer midi;
        midi.addEvent (juce::MidiMessage::controllerEvent (1, 7, 64), 0);

        ZorvikAudioProcessor processor;
        engine.startLearningParameter (ParamIDs::control_gate_amount);
        engine.processMidi (midi, processor.apvts);
        engine.startLearningPad (3);
        midi.clear();
        midi.addEvent (juce::MidiMessage::noteOn (10, 36, (juce::uint8) 100), 0);
        engine.processMidi (midi, processor.apvts);
        engine.saveBindings();
        MidiLearnEngine::getBindingsFile().copyFileTo (jsonFolder.getChildFile ("bindings.json"));
    }

    {
        auto preset = std::make_unique<juce::DynamicObject>();
        preset->setProperty ("name", juce::String::fromUTF8 ("Live \xf0\x9f\x8e\xa4 set"));
        preset->setProperty ("value", PresetFiles::fromFloat (-7.25f));
        preset->setProperty ("values", juce::Array<juce::var> { 0.5, 1.0e-7, 3.4028234663852886e38, 12 });
        PresetFiles::writeJsonFile (jsonFolder.getChildFile ("preset.json"), juce::var (preset.release()));
        writeSettingsValue (jsonFolder.getChildFile ("setting.txt"), 3);
    }

    mp3Folder.getChildFile ("silence.mp3").replaceWithData (silentMp3 (8).getData(), (size_t) 417 * 8);

    {
        namespace pf = testsupport::padfiles;
        const auto pcm = [] (int channels, int bits, bool bigEndian) { return pf::encodeFrames (channels, 64, bits, false, bigEndian, ! bigEndian); };

        // Files JUCE's readers alone crash, hang or stall on.
        writePadSeed (padFolder, "zero-bits.aif", pf::aiffWithoutSampleSize());
        writePadSeed (padFolder, "wide.aiff", pf::aiffOfTooManyChannels());
        writePadSeed (padFolder, "wide.wav", pf::wavOfTooManyChannels());
        writePadSeed (padFolder, "one-comment.aiff", pf::aiffWithComments (1));
        writePadSeed (padFolder, "four-comments.aiff", pf::aiffWithComments (4));
        writePadSeed (padFolder, "comments.aiff", pf::aiffWithComments (1000));
        writePadSeed (padFolder, "markers.aiff", pf::aiffWithMarkers());
        writePadSeed (padFolder, "cut-list.wav", pf::wavWithCutCueList());
        writePadSeed (padFolder, "non-finite.wav", pf::floatWavWithNonFinite());

        // Legal files of every container.
        writePadSeed (padFolder, "pcm8.wav", pf::riffFile ({ pf::wavFormat (1, 8, 44100, false), { "data", pcm (1, 8, false) } }));
        writePadSeed (padFolder, "extensible.wav", pf::riffFile ({ pf::wavFormat (2, 24, 48000, false, true), { "data", pcm (2, 24, false) } }));
        writePadSeed (padFolder, "rf64.wav", pf::riffFile ({ pf::wavFormat (2, 16, 48000, false), { "data", pcm (2, 16, false) } }, true));
        writePadSeed (padFolder, "broadcast.bwf", pf::riffFile ({ { "bext", juce::MemoryBlock (602, true) }, pf::wavFormat (1, 16, 48000, false),
                                                                 { "data", pcm (1, 16, false) } }));
        writePadSeed (padFolder, "pcm24.aiff", pf::formFile ("AIFF", { pf::aiffCommon (2, 64, 24, 96000), pf::aiffSound (pcm (2, 24, true)) }));
        writePadSeed (padFolder, "float.aif", pf::formFile ("AIFC", { pf::aiffCommon (1, 64, 32, 44100, "fl32"),
                                                                       pf::aiffSound (pf::encodeFrames (1, 64, 32, true, true)) }));

        // Files JUCE's FLAC and Ogg readers (and libvorbis) alone crash, hang or leak on.
        writePadSeed (padFolder, "chain.ogg", pf::oggChainOfFewerChannels());
        writePadSeed (padFolder, "chain.wav", pf::oggChainInWav());
        writePadSeed (padFolder, "totals.flac", pf::flacOfImpossibleTotals());
        writePadSeed (padFolder, "codebook.ogg", pf::oggWithBrokenCodebook (44100));
        writePadSeed (padFolder, "mono-frames.flac", pf::flacOfMonoFramesCalledStereo());
        writePadSeed (padFolder, "later-link.ogg", pf::oggChainWithEditedSecondLink ([] (juce::uint8*, juce::uint8* comment)
        {
            comment[10] = 0x7f;   // a vendor longer than the comment header
        }));

        // Legal FLAC and Ogg Vorbis files: plain, with every kind of metadata block, and
        // chained; and Vorbis in a WAVE wrapper.
        const auto stereoFlac = pf::flacFile (2, 16, 44100, 2000);
        const auto monoOgg = pf::oggFile (1, 8000, 2000);
        writePadSeed (padFolder, "stereo16.flac", stereoFlac);
        writePadSeed (padFolder, "mono24.flac", pf::flacFile (1, 24, 44100, 2000));
        // Longer than the second a pad keeps in memory, so that reading goes back to
        // the end of that second when the sample loops or starts over.
        writePadSeed (padFolder, "long.flac", pf::flacFile (1, 16, 8000, 9000));
        writePadSeed (padFolder, "long.ogg", pf::oggFile (1, 8000, 9000));
        writePadSeed (padFolder, "metadata.flac", pf::withFlacMetadata (stereoFlac, { pf::flacSeekPoint (0, 0),
                                                                                     { 4, juce::MemoryBlock ("\x01\0\0\0" "z\0\0\0\0", 9) },
                                                                                     { 1, juce::MemoryBlock (16, true) } }));
        writePadSeed (padFolder, "stereo.ogg", pf::oggFile (2, 44100, 2000));
        writePadSeed (padFolder, "mono.ogg", monoOgg);
        writePadSeed (padFolder, "chained.ogg", pf::oggChain (monoOgg, pf::oggFile (1, 8000, 1000)));
        writePadSeed (padFolder, "vorbis.wav", pf::vorbisInWav (monoOgg));
        writePadSeed (padFolder, "silence.mp3", silentMp3 (8));

        // Files that do not say how long they are, as long as a seed may be: a FLAC file
        // as a pipe writes it, frames of eight seconds each in 13 bytes, and an MP3 file
        // without a length header, each longer than the second a pad keeps in memory.
        writePadSeed (padFolder, "no-total.flac", pf::flacWithoutTotal (pf::flacFile (1, 16, 8000, 9000)));
        writePadSeed (padFolder, "constant-frames.flac", pf::flacOfConstantFrames (4000));
        writePadSeed (padFolder, "long.mp3", silentMp3 (100));

        // ".m4a" files made by libavcodec's own encoders: AAC and Apple Lossless, one
        // of them longer than the second a pad keeps in memory, and files whose only
        // track is one the pads do not play.
        const auto tone = [] (int channel, int index) { return 0.5f * std::sin (0.05f * (float) (index * (channel + 1))); };
        writePadSeed (padFolder, "stereo-aac.m4a", testsupport::m4a::audioFile (AV_CODEC_ID_AAC, 2, 44100, 4096, tone));
        writePadSeed (padFolder, "long-aac.m4a", testsupport::m4a::audioFile (AV_CODEC_ID_AAC, 1, 8000, 9000, tone));
        writePadSeed (padFolder, "mono-alac.m4a", testsupport::m4a::audioFile (AV_CODEC_ID_ALAC, 1, 22050, 5000, tone));
        writePadSeed (padFolder, "stereo24-alac.m4a", testsupport::m4a::audioFile (AV_CODEC_ID_ALAC, 2, 8000, 9000, tone, 24));
        writePadSeed (padFolder, "video.m4a", testsupport::m4a::fileOfOneTrack (AVMEDIA_TYPE_VIDEO, AV_CODEC_ID_MPEG4));
        writePadSeed (padFolder, "mp3-track.m4a", testsupport::m4a::fileOfOneTrack (AVMEDIA_TYPE_AUDIO, AV_CODEC_ID_MP3));
    }

    return 0;
}
