#pragma once

#include <juce_audio_formats/juce_audio_formats.h>
#include <juce_core/juce_core.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

/** Pad files for the pad tests and the pad-file fuzz seeds: WAV and AIFF files built
    byte by byte, FLAC and Ogg Vorbis files written by JUCE's writers and then taken
    apart and put together again; legal files in every layout the pads read, and the
    damaged ones that JUCE's readers choke on. All are small enough to build at run
    time. */
namespace testsupport::padfiles
{
    /** The value of every test sample: k/128 for a k in -127..127, which every depth
        from 8 bits up and float hold exactly. */
    inline int sampleStep (int channel, int frame)
    {
        return (frame * 37 + channel * 50) % 255 - 127;
    }

    inline float sampleValue (int channel, int frame)
    {
        return (float) sampleStep (channel, frame) / 128.0f;
    }

    struct Chunk
    {
        const char* id;
        juce::MemoryBlock body;
    };

    /** A chunk: id, size in the file's byte order, body and a pad byte to an even size. */
    inline void writeChunk (juce::MemoryOutputStream& out, const Chunk& chunk, bool bigEndian)
    {
        out.write (chunk.id, 4);
        const auto size = (int) chunk.body.getSize();
        bigEndian ? out.writeIntBigEndian (size) : out.writeInt (size);
        out.write (chunk.body.getData(), chunk.body.getSize());

        if ((size & 1) != 0)
            out.writeByte (0);
    }

    /** "RIFF" (or "RF64" with its "ds64" chunk first) holding the chunks. */
    inline juce::MemoryBlock riffFile (const std::vector<Chunk>& chunks, bool rf64 = false)
    {
        juce::MemoryOutputStream body;
        body.write ("WAVE", 4);

        juce::int64 dataBytes = 0;
        for (const auto& chunk : chunks)
            if (std::memcmp (chunk.id, "data", 4) == 0)
                dataBytes = (juce::int64) chunk.body.getSize();

        if (rf64)
        {
            juce::MemoryOutputStream ds64;
            ds64.writeInt64 (0);   // filled in below
            ds64.writeInt64 (dataBytes);
            ds64.writeInt64 (0);
            ds64.writeInt (0);
            writeChunk (body, { "ds64", ds64.getMemoryBlock() }, false);
        }

        for (const auto& chunk : chunks)
            writeChunk (body, chunk, false);

        auto block = body.getMemoryBlock();

        if (rf64)
        {
            const auto riffSize = (juce::int64) block.getSize();
            block.copyFrom (&riffSize, 12, 8);
        }

        juce::MemoryOutputStream out;
        out.write (rf64 ? "RF64" : "RIFF", 4);
        out.writeInt (rf64 ? -1 : (int) block.getSize());
        out << block;
        return out.getMemoryBlock();
    }

    /** "FORM" of type "AIFF" or "AIFC" holding the chunks. */
    inline juce::MemoryBlock formFile (const char* type, const std::vector<Chunk>& chunks)
    {
        juce::MemoryOutputStream body;
        body.write (type, 4);

        for (const auto& chunk : chunks)
            writeChunk (body, chunk, true);

        juce::MemoryOutputStream out;
        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) body.getDataSize());
        out << body.getMemoryBlock();
        return out.getMemoryBlock();
    }

    /** A "fmt " chunk: PCM (1) or float (3), or WAVE_FORMAT_EXTENSIBLE over either. */
    inline Chunk wavFormat (int channels, int bits, int rate, bool isFloat, bool extensible = false)
    {
        const auto bytesPerFrame = channels * bits / 8;
        juce::MemoryOutputStream out;
        out.writeShort ((short) (extensible ? 0xfffe : (isFloat ? 3 : 1)));
        out.writeShort ((short) channels);
        out.writeInt (rate);
        out.writeInt (rate * bytesPerFrame);
        out.writeShort ((short) bytesPerFrame);
        out.writeShort ((short) bits);

        if (extensible)
        {
            const juce::uint8 tail[] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };
            out.writeShort (22);
            out.writeShort ((short) bits);
            out.writeInt (channels == 2 ? 3 : 4);   // front left and right, or centre
            out.writeInt (isFloat ? 3 : 1);
            out.write (tail, sizeof (tail));
        }

        return { "fmt ", out.getMemoryBlock() };
    }

    /** An AIFF "COMM" chunk; a compression type makes it the longer AIFC form. */
    inline Chunk aiffCommon (int channels, juce::uint32 frames, int bits, int rate, const char* compression = nullptr)
    {
        juce::MemoryOutputStream out;
        out.writeShortBigEndian ((short) channels);
        out.writeIntBigEndian ((int) frames);
        out.writeShortBigEndian ((short) bits);

        // The rate as an 80-bit float.
        const auto exponent = juce::findHighestSetBit ((juce::uint32) rate);
        out.writeShortBigEndian ((short) (16383 + exponent));
        out.writeIntBigEndian ((int) ((juce::uint32) rate << (31 - exponent)));
        out.writeIntBigEndian (0);

        if (compression != nullptr)
        {
            out.write (compression, 4);
            out.writeShort (0);   // an empty name
        }

        return { "COMM", out.getMemoryBlock() };
    }

    inline Chunk aiffSound (const juce::MemoryBlock& samples)
    {
        juce::MemoryOutputStream out;
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        out << samples;
        return { "SSND", out.getMemoryBlock() };
    }

    /** Frames of sampleValue, interleaved, in the given depth and byte order. 8-bit
        samples are unsigned in WAV files and signed in AIFF files. */
    inline juce::MemoryBlock encodeFrames (int channels, int frames, int bits, bool isFloat, bool bigEndian, bool unsigned8 = false)
    {
        juce::MemoryOutputStream out;

        for (int i = 0; i < frames; ++i)
            for (int ch = 0; ch < channels; ++ch)
            {
                const auto step = sampleStep (ch, i);
                juce::uint32 word = 0;

                if (isFloat)
                {
                    const auto value = sampleValue (ch, i);
                    std::memcpy (&word, &value, 4);
                }
                else if (bits == 8 && unsigned8)
                {
                    word = (juce::uint32) (step + 128);
                }
                else
                {
                    word = (juce::uint32) step << (bits - 8);
                }

                for (int b = 0; b < bits / 8; ++b)
                {
                    const auto shift = bigEndian ? bits - 8 - 8 * b : 8 * b;
                    out.writeByte ((char) (word >> shift));
                }
            }

        return out.getMemoryBlock();
    }

    //==============================================================================
    // Files JUCE's readers alone crash, hang or stall on.

    /** An AIFF whose "COMM" claims 0 bits per sample (2 channels, 1000 frames) and that
        has no sound data: JUCE's reader divides by zero. */
    inline juce::MemoryBlock aiffWithoutSampleSize()
    {
        auto file = formFile ("AIFF", { aiffCommon (2, 1000, 0, 44100) });
        file.append ("", 1);   // a stray byte after the form, 39 bytes in all
        return file;
    }

    /** An AIFF of four frames of 63,777 channels of 4 bits, without sound data: a frame
        wider than JUCE's read buffer, so its reader reads nothing, for ever. */
    inline juce::MemoryBlock aiffOfTooManyChannels()
    {
        return formFile ("AIFF", { aiffCommon (63777, 4, 4, 44100) });
    }

    /** A valid 6 KB PCM WAV of 1,500 channels of 32 bits and one frame: the same. */
    inline juce::MemoryBlock wavOfTooManyChannels()
    {
        return riffFile ({ wavFormat (1500, 32, 48000, false), { "data", juce::MemoryBlock (1500 * 4, true) } });
    }

    /** A valid 16-bit mono AIFF whose sound data follows `count` comment chunks, each
        claiming 65,535 comments but holding none: JUCE's reader makes three strings for
        every comment claimed. */
    inline juce::MemoryBlock aiffWithComments (int count)
    {
        std::vector<Chunk> chunks { aiffCommon (1, 64, 16, 44100) };
        const juce::uint8 claim[] = { 0xff, 0xff };

        for (int i = 0; i < count; ++i)
            chunks.push_back ({ "COMT", juce::MemoryBlock (claim, sizeof (claim)) });

        chunks.push_back (aiffSound (encodeFrames (1, 64, 16, false, true)));
        return formFile ("AIFF", chunks);
    }

    /** The same with a marker chunk claiming 65,535 markers. */
    inline juce::MemoryBlock aiffWithMarkers()
    {
        const juce::uint8 claim[] = { 0xff, 0xff };
        return formFile ("AIFF", { aiffCommon (1, 64, 16, 44100), { "MARK", juce::MemoryBlock (claim, sizeof (claim)) },
                                   aiffSound (encodeFrames (1, 64, 16, false, true)) });
    }

    /** A 16-bit stereo WAV cut short inside its cue-label list (a "LIST" chunk of type
        "adtl" after the sound data, claiming more than is left): JUCE's reader, stuck at
        the end of the file, waits for the list to end, for ever. */
    inline juce::MemoryBlock wavWithCutCueList()
    {
        juce::MemoryOutputStream list;
        list.write ("adtllabl", 8);
        list.writeInt (20);
        list.writeInt (1);
        auto file = riffFile ({ wavFormat (2, 16, 48000, false), { "data", encodeFrames (2, 64, 16, false, false) },
                                { "LIST", list.getMemoryBlock() } });

        // The list claims 1000 bytes where it has 16.
        const auto listSize = (juce::uint32) 1000;
        file.copyFrom (&listSize, file.getSize() - 16 - 4, 4);
        return file;
    }

    /** A stereo float WAV at 48 kHz of `frames` frames of sampleValue, with NaN, both
        infinities and 1e30 in it, early (in the first second) and late (after it). */
    inline juce::MemoryBlock floatWavWithNonFinite (int frames = 64)
    {
        auto samples = encodeFrames (2, frames, 32, true, false);
        auto* values = static_cast<float*> (samples.getData());
        const float odd[] = { std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity(),
                              -std::numeric_limits<float>::infinity(), 1.0e30f };

        for (int i = 0; i < 4; ++i)
        {
            values[2 * (3 + i)] = odd[i];
            values[2 * (frames - 5 + i) + 1] = odd[i];
        }

        return riffFile ({ wavFormat (2, 32, 48000, true), { "data", samples } });
    }

    //==============================================================================
    // FLAC and Ogg Vorbis.

    /** `frames` frames of sampleValue written by one of JUCE's writers. */
    inline juce::MemoryBlock writtenBy (juce::AudioFormat& format, int channels, int bits, int rate, int frames)
    {
        juce::AudioBuffer<float> samples (channels, frames);

        for (int ch = 0; ch < channels; ++ch)
            for (int i = 0; i < frames; ++i)
                samples.setSample (ch, i, sampleValue (ch, i));

        juce::MemoryBlock bytes;
        {
            std::unique_ptr<juce::AudioFormatWriter> writer (format.createWriterFor (
                new juce::MemoryOutputStream (bytes, false), (double) rate, (unsigned int) channels, bits, {}, 0));

            if (writer != nullptr)
                writer->writeFromAudioSampleBuffer (samples, 0, frames);
        }

        return bytes;
    }

    inline juce::MemoryBlock flacFile (int channels, int bits, int rate, int frames)
    {
        juce::FlacAudioFormat flac;
        return writtenBy (flac, channels, bits, rate, frames);
    }

    inline juce::MemoryBlock oggFile (int channels, int rate, int frames)
    {
        juce::OggVorbisAudioFormat ogg;
        return writtenBy (ogg, channels, 16, rate, frames);
    }

    /** A chained Ogg file: one logical stream after the other, as `cat` makes it. */
    inline juce::MemoryBlock oggChain (const juce::MemoryBlock& first, const juce::MemoryBlock& second)
    {
        auto chain = first;
        chain.append (second.getData(), second.getSize());
        return chain;
    }

    /** A stereo stream followed by a mono one, both at 8 kHz: JUCE's reader copies two
        channels out of the mono stream's one. */
    inline juce::MemoryBlock oggChainOfFewerChannels()
    {
        return oggChain (oggFile (2, 8000, 160), oggFile (1, 8000, 160));
    }

    /** The Ogg page checksum: CRC-32 of the page with its checksum field zeroed,
        polynomial 0x04c11db7, not reflected. */
    inline juce::uint32 oggChecksum (const juce::uint8* bytes, size_t count)
    {
        juce::uint32 crc = 0;

        for (size_t i = 0; i < count; ++i)
        {
            crc ^= (juce::uint32) (22 <= i && i < 26 ? 0 : bytes[i]) << 24;

            for (int bit = 0; bit < 8; ++bit)
                crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;
        }

        return crc;
    }

    /** The size of the Ogg page that starts at `page`, from its segment table. */
    inline size_t oggPageBytes (const juce::uint8* page)
    {
        size_t bytes = 27 + (size_t) page[26];

        for (int s = 0; s < page[26]; ++s)
            bytes += page[27 + s];

        return bytes;
    }

    /** Sets the checksum of the page that starts at `page`. */
    inline void setOggChecksum (juce::uint8* page)
    {
        const auto crc = oggChecksum (page, oggPageBytes (page));

        for (int i = 0; i < 4; ++i)
            page[22 + i] = (juce::uint8) (crc >> (8 * i));
    }

    /** A stereo Ogg Vorbis file of `frames` frames at 44.1 kHz whose first codebook has
        one code length changed, so that its codes no longer fill the code space:
        libvorbis fails to build its decoder, and when asked again builds it from the
        books it left empty, and divides by zero in them. */
    inline juce::MemoryBlock oggWithBrokenCodebook (int frames)
    {
        auto file = oggFile (2, 44100, frames);
        auto* bytes = static_cast<juce::uint8*> (file.getData());

        // The second page holds the comment header, then the setup header.
        auto* second = bytes + oggPageBytes (bytes);
        const int segments = second[26];
        size_t comment = 0;

        for (int s = 0; s < segments; ++s)
        {
            comment += second[27 + s];

            if (second[27 + s] < 255)
                break;
        }

        // "\x05vorbis", the book count, then the first book's sync pattern, dimensions,
        // entries and two flags: its first 5-bit code length starts at bit 74.
        auto* setup = second + 27 + segments + comment;
        setup[7 + 9] ^= 0x04;
        setOggChecksum (second);
        return file;
    }

    /** A chain of two stereo streams at 8 kHz whose second stream's headers are changed
        by `edit`, given the second stream's first page (its identification header) and
        the page after it (its comment and setup headers); the pages' checksums are set
        again after. */
    inline juce::MemoryBlock oggChainWithEditedSecondLink (const std::function<void (juce::uint8* identification,
                                                                                     juce::uint8* comment)>& edit)
    {
        const auto first = oggFile (2, 8000, 160);
        auto chain = oggChain (first, oggFile (2, 8000, 160));
        auto* firstPage = static_cast<juce::uint8*> (chain.getData()) + first.getSize();
        auto* secondPage = firstPage + oggPageBytes (firstPage);

        // Each header is the first packet of its page.
        edit (firstPage + 27 + firstPage[26], secondPage + 27 + secondPage[26]);
        setOggChecksum (firstPage);
        setOggChecksum (secondPage);
        return chain;
    }

    /** Ogg Vorbis inside a WAVE wrapper: format tag 0x674f, the Ogg file as the data. */
    inline juce::MemoryBlock vorbisInWav (const juce::MemoryBlock& ogg)
    {
        juce::MemoryOutputStream format;
        format.writeShort ((short) 0x674f);
        format.writeShort (2);
        format.writeInt (8000);
        format.writeInt (4000);
        format.writeShort (4);
        format.writeShort (16);
        return riffFile ({ { "fmt ", format.getMemoryBlock() }, { "data", ogg } });
    }

    /** The chain of fewer channels in a WAVE wrapper. */
    inline juce::MemoryBlock oggChainInWav()
    {
        return vorbisInWav (oggChainOfFewerChannels());
    }

    struct FlacBlock
    {
        int type;
        juce::MemoryBlock body;
    };

    /** The file's STREAMINFO, then the blocks given (in place of any other metadata the
        file had), then its frames. */
    inline juce::MemoryBlock withFlacMetadata (const juce::MemoryBlock& flac, const std::vector<FlacBlock>& blocks)
    {
        const auto* bytes = static_cast<const juce::uint8*> (flac.getData());
        size_t position = 4;
        bool isLast = false;

        while (! isLast && position + 4 <= flac.getSize())
        {
            isLast = (bytes[position] & 0x80) != 0;
            position += 4 + (((size_t) bytes[position + 1] << 16) | ((size_t) bytes[position + 2] << 8) | bytes[position + 3]);
        }

        juce::MemoryOutputStream out;
        out.write ("fLaC", 4);
        out.writeByte ((char) (blocks.empty() ? 0x80 : 0));
        out.write (bytes + 5, 3 + 34);

        for (size_t i = 0; i < blocks.size(); ++i)
        {
            const auto size = (int) blocks[i].body.getSize();
            out.writeByte ((char) (blocks[i].type | (i + 1 == blocks.size() ? 0x80 : 0)));
            out.writeByte ((char) (size >> 16));
            out.writeByte ((char) (size >> 8));
            out.writeByte ((char) size);
            out << blocks[i].body;
        }

        out.write (bytes + position, flac.getSize() - position);
        return out.getMemoryBlock();
    }

    /** A mono FLAC file of 1.5 s at 8 kHz whose STREAMINFO says it is stereo: JUCE's
        reader copies a second channel that its frames do not have. */
    inline juce::MemoryBlock flacOfMonoFramesCalledStereo()
    {
        auto flac = flacFile (1, 16, 8000, 12000);
        auto* info = static_cast<juce::uint8*> (flac.getData()) + 8;
        info[12] = (juce::uint8) ((info[12] & 0xf1) | (1 << 1));
        return flac;
    }

    /** A seek table of one point: the sample, the frame's offset from the first frame,
        and its sample count. */
    inline FlacBlock flacSeekPoint (juce::uint64 sample, juce::uint64 offset, int frameSamples = 4096)
    {
        juce::MemoryOutputStream out;
        out.writeInt64BigEndian ((juce::int64) sample);
        out.writeInt64BigEndian ((juce::int64) offset);
        out.writeShortBigEndian ((short) frameSamples);
        return { 3, out.getMemoryBlock() };
    }

    /** The FLAC file with its STREAMINFO's total set to 0, "unknown", as a writer that
        cannot go back to the header (one writing to a pipe) leaves it. */
    inline juce::MemoryBlock flacWithoutTotal (juce::MemoryBlock flac)
    {
        auto* info = static_cast<juce::uint8*> (flac.getData()) + 8;
        info[13] &= 0xf0;
        std::memset (info + 14, 0, 4);
        return flac;
    }

    /** A mono 16-bit FLAC file at 8 kHz whose STREAMINFO gives `total` samples (0:
        "unknown"), then `frames` identical 15-byte frames, each a constant subframe of
        65,535 samples: 15 bytes hold eight seconds, so a reader that counts the frames
        to learn the length decodes for as long as the file is large. */
    inline juce::MemoryBlock flacOfConstantFrames (int frames, juce::uint64 total = 0)
    {
        const auto crc = [] (const juce::MemoryBlock& bytes, int bits, unsigned polynomial)
        {
            const auto top = 1u << (bits - 1);
            const auto mask = (1u << bits) - 1;
            unsigned value = 0;

            for (size_t i = 0; i < bytes.getSize(); ++i)
            {
                value ^= (unsigned) (juce::uint8) bytes[i] << (bits - 8);

                for (int b = 0; b < 8; ++b)
                    value = ((value & top) != 0 ? (value << 1) ^ polynomial : value << 1) & mask;
            }

            return value;
        };

        juce::MemoryOutputStream frame;
        // Sync, fixed block size; a 16-bit block size follows; rate and bits from the
        // STREAMINFO; mono; frame 0.
        frame.write ("\xff\xf8\x70\x00\x00", 5);
        frame.writeShortBigEndian ((short) 65534);
        frame.writeByte ((char) crc (frame.getMemoryBlock(), 8, 0x07));
        frame.writeByte (0);                               // a constant subframe
        frame.writeShortBigEndian (1000);
        frame.writeShortBigEndian ((short) crc (frame.getMemoryBlock(), 16, 0x8005));

        juce::MemoryOutputStream out;
        out.write ("fLaC\x80\x00\x00\x22", 8);         // STREAMINFO, the last block
        out.writeShortBigEndian ((short) 65535);           // block sizes
        out.writeShortBigEndian ((short) 65535);
        out.writeRepeatedByte (0, 6);                      // frame sizes, not given
        const auto packed = ((juce::uint64) 8000 << 44) | ((juce::uint64) 15 << 36) | total;
        out.writeInt64BigEndian ((juce::int64) packed);
        out.writeRepeatedByte (0, 16);                     // MD5

        for (int i = 0; i < frames; ++i)
            out << frame.getMemoryBlock();

        return out.getMemoryBlock();
    }

    /** A 339-byte FLAC file whose STREAMINFO claims 4 channels of 5 bits at 357,397 Hz
        and 23,193,273,926 samples, with a seek table pointing far past its end: libFLAC
        seeking in it searches for ever. */
    inline juce::MemoryBlock flacOfImpossibleTotals()
    {
        juce::MemoryOutputStream info;
        info.writeShortBigEndian (4096);                   // block sizes
        info.writeShortBigEndian (4096);
        info.writeByte (0); info.writeShort (0);           // frame sizes, not given
        info.writeByte (0); info.writeShort (0);

        const juce::uint64 rate = 357397, channels = 4, bits = 5, samples = 23193273926ull;
        const auto packed = (rate << 44) | ((channels - 1) << 41) | ((bits - 1) << 36) | samples;
        info.writeInt64BigEndian ((juce::int64) packed);
        info.writeRepeatedByte (0, 16);                    // MD5

        juce::MemoryOutputStream out;
        out.write ("fLaC", 4);
        out.writeByte (0);
        out.writeByte (0); out.writeByte (0); out.writeByte (34);
        out << info.getMemoryBlock();

        const auto table = flacSeekPoint (1000000, 0x4000000000000000ull).body;
        out.writeByte ((char) 0x83);
        out.writeByte (0); out.writeByte (0); out.writeByte ((char) table.getSize());
        out << table;

        // A frame's sync code, then garbage to the end.
        out.writeByte ((char) 0xff);
        out.writeByte ((char) 0xf8);

        juce::Random random (339);
        while (out.getDataSize() < 339)
            out.writeByte ((char) random.nextInt (256));

        return out.getMemoryBlock();
    }
    //==============================================================================
    // MP3.

    constexpr int mp3FrameBytes = 417;        // MPEG-1 layer III, 128 kbit/s, 44.1 kHz, no padding
    constexpr int mp3SamplesPerFrame = 1152;

    /** Silent mono MP3 frames: a frame header, then zeroed side information and main data. */
    inline juce::MemoryBlock mp3OfSilentFrames (int numFrames)
    {
        juce::MemoryBlock block ((size_t) (mp3FrameBytes * numFrames), true);

        for (int f = 0; f < numFrames; ++f)
        {
            auto* frame = static_cast<juce::uint8*> (block.getData()) + f * mp3FrameBytes;
            frame[0] = 0xff; frame[1] = 0xfb; frame[2] = 0x90; frame[3] = 0xc4;
        }

        return block;
    }
} // namespace testsupport::padfiles
