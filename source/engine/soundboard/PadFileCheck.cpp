#include "PadFileCheck.h"
#include "M4aAudioFormat.h"
#include "Mp4ContainerCheck.h"
#include "OggVorbisCheck.h"
#include "PadFlacReader.h"
#include "PadOggReader.h"

#include <cstring>
#include <limits>
#include <vector>

namespace
{
    constexpr int maxChannels = 8;
    constexpr int maxSampleRate = 768000;

    // JUCE's WAV and AIFF readers convert samples through a buffer of this many bytes,
    // as many whole frames at a time as fit: a wider frame would read none, for ever.
    constexpr int juceReadBufferBytes = 480 * 3 * 4;
    static_assert (maxChannels * 4 <= juceReadBufferBytes, "every frame the check lets through fits the buffer");

    // The most chunks a WAV or AIFF header walk looks at before it gives up: far more
    // than any writer puts before its samples, and few enough that a file of empty
    // chunks, however large, costs no more to refuse than a file of 32 KB.
    constexpr int maxHeaderChunks = 4096;

    // JUCE's AIFF reader takes the FORM size as a signed 32-bit number.
    constexpr juce::int64 maxAiffFormBytes = std::numeric_limits<juce::int32>::max();

    /** What a reader needs to know of a file's samples; everything else in its header
        is left behind. */
    struct Layout
    {
        int numChannels = 0;
        int bitsPerSample = 0;
        bool isFloat = false;
        bool isLittleEndian = true;
        int sampleRate = 0;
        juce::int64 dataStart = 0;
        juce::int64 numFrames = 0;

        int bytesPerFrame() const noexcept  { return numChannels * (bitsPerSample / 8); }
        juce::int64 dataBytes() const noexcept  { return numFrames * bytesPerFrame(); }
    };

    bool isWholeByteDepth (int bits) noexcept
    {
        return bits == 8 || bits == 16 || bits == 24 || bits == 32;
    }

    bool isPlayable (const Layout& layout) noexcept
    {
        return layout.numChannels >= 1 && layout.numChannels <= maxChannels
            && isWholeByteDepth (layout.bitsPerSample)
            && (! layout.isFloat || layout.bitsPerSample == 32)
            && layout.sampleRate >= 1 && layout.sampleRate <= maxSampleRate;
    }

    bool hasId (const juce::uint8* bytes, const char* id) noexcept
    {
        return std::memcmp (bytes, id, 4) == 0;
    }

    /** Reads exactly `count` bytes at `position`. */
    bool readAt (juce::InputStream& in, juce::int64 position, void* destination, int count)
    {
        return in.setPosition (position) && in.read (destination, count) == count;
    }

    /** The frames the data can hold, given the bytes the header claims for it and
        those the file still has after its start. */
    juce::int64 framesIn (const Layout& layout, juce::int64 claimedBytes, juce::int64 fileBytes) noexcept
    {
        const auto bytes = juce::jmin (claimedBytes, fileBytes - layout.dataStart);
        return bytes > 0 ? bytes / layout.bytesPerFrame() : 0;
    }

    //==============================================================================
    /** The tail every WAVE_FORMAT_EXTENSIBLE sub-format GUID for PCM or float shares. */
    constexpr juce::uint8 subFormatTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    // The sub-format JUCE reads as PCM for ambisonic files.
    constexpr juce::uint8 ambisonicSubFormat[16] = { 0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xd3, 0x11,
                                                     0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

    /** Reads a "fmt " chunk of `length` bytes starting at `body` into the layout; false
        for anything but plain or extensible PCM and float. Compressed data (Vorbis in a
        WAVE wrapper among it) is never handed to another format's reader: that reader
        would trust headers this check has not read. */
    bool readWavFormat (juce::InputStream& in, juce::int64 body, juce::uint32 length, Layout& layout)
    {
        juce::uint8 fmt[40] {};

        if (length < 16 || ! readAt (in, body, fmt, length >= 40 ? 40 : 16))
            return false;

        const auto tag = juce::ByteOrder::littleEndianShort (fmt);
        const auto rate = (juce::int32) juce::ByteOrder::littleEndianInt (fmt + 4);
        const auto bytesPerSecond = (juce::int32) juce::ByteOrder::littleEndianInt (fmt + 8);
        layout.numChannels = juce::ByteOrder::littleEndianShort (fmt + 2);
        layout.bitsPerSample = juce::ByteOrder::littleEndianShort (fmt + 14);
        layout.sampleRate = rate;
        layout.isLittleEndian = true;

        // Some writers leave the sample size meaningless; JUCE then takes the frame
        // size from the byte rate, and so does this check.
        if (layout.bitsPerSample > 64 && rate > 0 && bytesPerSecond > 0 && layout.numChannels > 0)
        {
            const auto bytesPerFrame = bytesPerSecond / rate;
            layout.bitsPerSample = bytesPerFrame <= maxChannels * 4 ? 8 * bytesPerFrame / layout.numChannels : 0;
        }

        if (tag == 1)
            layout.isFloat = false;
        else if (tag == 3)
            layout.isFloat = true;
        else if (tag == 0xfffe && length >= 40)
        {
            const auto* subFormat = fmt + 24;

            if (std::memcmp (subFormat, ambisonicSubFormat, sizeof (ambisonicSubFormat)) == 0)
                layout.isFloat = false;
            else if (std::memcmp (subFormat + 4, subFormatTail, sizeof (subFormatTail)) == 0
                     && (subFormat[0] == 1 || subFormat[0] == 3) && subFormat[1] == 0 && subFormat[2] == 0 && subFormat[3] == 0)
                layout.isFloat = subFormat[0] == 3;
            else
                return false;
        }
        else
        {
            return false;
        }

        return isPlayable (layout);
    }

    /** Finds the format and the sample data of a RIFF or RF64 WAVE file. */
    bool readWavLayout (juce::InputStream& in, juce::int64 fileBytes, Layout& layout)
    {
        juce::uint8 head[12];

        if (! readAt (in, 0, head, 12) || ! hasId (head + 8, "WAVE"))
            return false;

        const auto isRF64 = hasId (head, "RF64");

        if (! isRF64 && ! hasId (head, "RIFF"))
            return false;

        auto end = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (head + 4);
        auto position = (juce::int64) 12;
        juce::int64 rf64DataBytes = 0;

        // RF64 keeps the true sizes in a "ds64" chunk that must come first.
        if (isRF64)
        {
            juce::uint8 ds64[8 + 28];

            if (! readAt (in, position, ds64, (int) sizeof (ds64)) || ! hasId (ds64, "ds64"))
                return false;

            const auto length = juce::ByteOrder::littleEndianInt (ds64 + 4);

            if (length < 28)
                return false;

            const auto riffBytes = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
            end = riffBytes < (juce::uint64) fileBytes ? 8 + (juce::int64) riffBytes : fileBytes;
            rf64DataBytes = (juce::int64) juce::jmin (juce::ByteOrder::littleEndianInt64 (ds64 + 16), (juce::uint64) fileBytes);
            position += 8 + (juce::int64) length + (length & 1);
        }

        end = juce::jmin (end, fileBytes);
        bool hasFormat = false, hasData = false;
        juce::int64 claimedDataBytes = 0;

        for (int chunks = 0; chunks < maxHeaderChunks && position + 8 <= end && ! (hasFormat && hasData); ++chunks)
        {
            juce::uint8 chunk[8];

            if (! readAt (in, position, chunk, 8))
                return false;

            const auto length = juce::ByteOrder::littleEndianInt (chunk + 4);
            const auto body = position + 8;

            if (hasId (chunk, "fmt ") && ! hasFormat)
            {
                if (! readWavFormat (in, body, length, layout))
                    return false;

                hasFormat = true;
            }
            else if (hasId (chunk, "data") && ! hasData)
            {
                hasData = true;
                layout.dataStart = body;
                claimedDataBytes = isRF64 ? rf64DataBytes : (juce::int64) length;
            }

            position = body + (juce::int64) length + (length & 1);
        }

        if (! (hasFormat && hasData))
            return false;

        // A data chunk shorter than one frame holds nothing to play.
        layout.numFrames = framesIn (layout, claimedDataBytes, fileBytes);
        return layout.numFrames > 0;
    }

    //==============================================================================
    /** The rate of an AIFF "COMM" chunk (an 80-bit float), read as JUCE reads it: the
        whole part of rates below 2^30 Hz; 0 for anything else. */
    int readAiffRate (const juce::uint8* bytes) noexcept
    {
        if (bytes[0] != 0x40 || bytes[1] > 0x1c)
            return 0;

        const auto mantissa = juce::ByteOrder::bigEndianInt (bytes + 2);
        return (int) (mantissa >> (16414 - juce::ByteOrder::bigEndianShort (bytes)));
    }

    /** Finds the "COMM" and "SSND" chunks of an AIFF or AIFC file. */
    bool readAiffLayout (juce::InputStream& in, juce::int64 fileBytes, Layout& layout)
    {
        juce::uint8 head[12];

        if (! readAt (in, 0, head, 12) || ! hasId (head, "FORM") || ! (hasId (head + 8, "AIFF") || hasId (head + 8, "AIFC")))
            return false;

        const auto formBytes = (juce::int64) juce::ByteOrder::bigEndianInt (head + 4);

        if (formBytes > maxAiffFormBytes)
            return false;

        const auto end = juce::jmin (8 + formBytes, fileBytes);
        auto position = (juce::int64) 12;
        bool hasCommon = false, hasSound = false;
        juce::int64 claimedFrames = 0, claimedDataBytes = 0;

        for (int chunks = 0; chunks < maxHeaderChunks && position + 8 <= end && ! (hasCommon && hasSound); ++chunks)
        {
            juce::uint8 chunk[8];

            if (! readAt (in, position, chunk, 8))
                return false;

            const auto length = juce::ByteOrder::bigEndianInt (chunk + 4);
            const auto body = position + 8;

            if (hasId (chunk, "COMM") && ! hasCommon)
            {
                // 18 bytes, then in AIFC files the compression type (and its name).
                juce::uint8 common[22] {};

                if (length < 18 || ! readAt (in, body, common, length > 18 ? 22 : 18))
                    return false;

                hasCommon = true;
                layout.numChannels = juce::ByteOrder::bigEndianShort (common);
                claimedFrames = juce::ByteOrder::bigEndianInt (common + 2);
                layout.bitsPerSample = juce::ByteOrder::bigEndianShort (common + 6);
                layout.sampleRate = readAiffRate (common + 8);
                layout.isLittleEndian = false;
                layout.isFloat = false;

                if (length > 18)
                {
                    const auto* type = common + 18;

                    if (hasId (type, "sowt"))
                        layout.isLittleEndian = true;
                    else if (hasId (type, "fl32") || hasId (type, "FL32"))
                        layout.isFloat = true;
                    else if (! (hasId (type, "NONE") || hasId (type, "twos")))
                        return false;
                }

                if (! isPlayable (layout))
                    return false;
            }
            else if (hasId (chunk, "SSND") && ! hasSound)
            {
                // An offset to the first frame, and a block size that playback ignores.
                juce::uint8 sound[8];

                if (length < 8 || ! readAt (in, body, sound, 8))
                    return false;

                const auto offset = juce::ByteOrder::bigEndianInt (sound);

                if (offset > length - 8)
                    return false;

                hasSound = true;
                layout.dataStart = body + 8 + offset;
                claimedDataBytes = (juce::int64) (length - 8 - offset);
            }

            position = body + (juce::int64) length + (length & 1);
        }

        // A file without frames may leave out its sound data, but then it has nothing
        // to play either.
        if (! (hasCommon && hasSound))
            return false;

        const auto maxDataBytes = maxAiffFormBytes - 64;
        layout.numFrames = juce::jmin (claimedFrames, framesIn (layout, claimedDataBytes, fileBytes),
                                       maxDataBytes / layout.bytesPerFrame());
        return layout.numFrames > 0;
    }

    //==============================================================================
    /** A header holding only the format and the sample data's size, as JUCE reads it. */
    juce::MemoryBlock writeWavHeader (const Layout& layout)
    {
        const auto dataBytes = (juce::uint64) layout.dataBytes();
        const auto isRF64 = dataBytes > 0xffffffffull - 64;
        juce::MemoryOutputStream out;

        out.write (isRF64 ? "RF64" : "RIFF", 4);
        out.writeInt (isRF64 ? -1 : (int) (juce::uint32) (4 + 8 + 16 + 8 + dataBytes));
        out.write ("WAVE", 4);

        if (isRF64)
        {
            out.write ("ds64", 4);
            out.writeInt (28);
            out.writeInt64 ((juce::int64) (4 + 8 + 28 + 8 + 16 + 8 + dataBytes));
            out.writeInt64 ((juce::int64) dataBytes);
            out.writeInt64 (layout.numFrames);
            out.writeInt (0);
        }

        out.write ("fmt ", 4);
        out.writeInt (16);
        out.writeShort (layout.isFloat ? 3 : 1);
        out.writeShort ((short) layout.numChannels);
        out.writeInt (layout.sampleRate);
        out.writeInt (layout.sampleRate * layout.bytesPerFrame());
        out.writeShort ((short) layout.bytesPerFrame());
        out.writeShort ((short) layout.bitsPerSample);

        out.write ("data", 4);
        out.writeInt (isRF64 ? -1 : (int) (juce::uint32) dataBytes);
        return out.getMemoryBlock();
    }

    /** The rate as an 80-bit float whose top 32 mantissa bits hold it whole; JUCE reads
        no exponent below 2^1, so a rate of 1 Hz is written unnormalised. */
    void writeAiffRate (juce::MemoryOutputStream& out, int rate)
    {
        const auto value = (juce::uint32) rate;
        const auto exponent = juce::jmax (1, juce::findHighestSetBit (value));
        out.writeShortBigEndian ((short) (16383 + exponent));
        out.writeIntBigEndian ((int) (value << (31 - exponent)));
        out.writeIntBigEndian (0);
    }

    juce::MemoryBlock writeAiffHeader (const Layout& layout)
    {
        const auto dataBytes = layout.dataBytes();
        const char* type = layout.isFloat ? "fl32" : (layout.isLittleEndian ? "sowt" : "NONE");
        juce::MemoryOutputStream out;

        out.write ("FORM", 4);
        out.writeIntBigEndian ((int) (4 + 8 + 24 + 8 + 8 + dataBytes));
        out.write ("AIFC", 4);

        out.write ("COMM", 4);
        out.writeIntBigEndian (24);
        out.writeShortBigEndian ((short) layout.numChannels);
        out.writeIntBigEndian ((int) layout.numFrames);
        out.writeShortBigEndian ((short) layout.bitsPerSample);
        writeAiffRate (out, layout.sampleRate);
        out.write (type, 4);
        out.writeShort (0);    // an empty compression name, padded

        out.write ("SSND", 4);
        out.writeIntBigEndian ((int) (8 + dataBytes));
        out.writeIntBigEndian (0);
        out.writeIntBigEndian (0);
        return out.getMemoryBlock();
    }

    //==============================================================================
    /** A header of our own followed by a stretch of the file: all a reader sees. Several
        views may read one file, one after the other: each read sets the file's position.

        A reader that trusts its header to the end (JUCE's WAV and AIFF readers) can be
        told where the frames it can have end: reads that come back short of the end of
        the view keep a count, which only a read past the furthest byte read so far
        clears, and once that count reaches PadInput::failedReadsBeforeEnd the reader's
        length is cut to the frames read, so a file cut short or failing for good ends
        there, as at its end. */
    class HeaderAndSamples : public juce::InputStream
    {
    public:
        HeaderAndSamples (juce::MemoryBlock headerToUse, juce::InputStream& fileToRead,
                          juce::int64 dataStartInFile, juce::int64 dataBytes,
                          std::unique_ptr<juce::InputStream> fileToOwn = {})
            : header (std::move (headerToUse)), ownedFile (std::move (fileToOwn)), file (fileToRead),
              dataStart (dataStartInFile), totalLength ((juce::int64) header.getSize() + dataBytes)
        {
        }

        /** Cuts the reader's length where the reads stop getting any further. */
        void endReaderWhereReadsFail (juce::AudioFormatReader& readerToEnd, int bytesPerFrameToUse) noexcept
        {
            endedReader = &readerToEnd;
            bytesPerFrame = bytesPerFrameToUse;
        }

        juce::int64 getTotalLength() override   { return totalLength; }
        bool isExhausted() override              { return position >= totalLength; }
        juce::int64 getPosition() override       { return position; }

        bool setPosition (juce::int64 newPosition) override
        {
            position = juce::jlimit ((juce::int64) 0, totalLength, newPosition);
            return true;
        }

        int read (void* destination, int maxBytes) override
        {
            auto* out = static_cast<char*> (destination);
            const auto wanted = (int) juce::jlimit ((juce::int64) 0, totalLength - position, (juce::int64) maxBytes);
            const auto headerBytes = (juce::int64) header.getSize();
            int done = 0;

            if (position < headerBytes)
            {
                done = (int) juce::jmin ((juce::int64) wanted, headerBytes - position);
                std::memcpy (out, static_cast<const char*> (header.getData()) + position, (size_t) done);
            }

            if (done < wanted && file.setPosition (dataStart + position + done - headerBytes))
                done += juce::jmax (0, file.read (out + done, wanted - done));

            position += done;

            if (done > 0 && position > furthest)
            {
                furthest = position;
                failedReads = 0;
            }

            if (done < wanted && endedReader != nullptr && ++failedReads >= PadInput::failedReadsBeforeEnd)
                endedReader->lengthInSamples = juce::jmin (endedReader->lengthInSamples,
                                                           juce::jmax ((juce::int64) 0, furthest - headerBytes) / bytesPerFrame);

            return done;
        }

    private:
        const juce::MemoryBlock header;
        const std::unique_ptr<juce::InputStream> ownedFile;
        juce::InputStream& file;
        const juce::int64 dataStart;
        const juce::int64 totalLength;
        juce::int64 position = 0;

        juce::AudioFormatReader* endedReader = nullptr;
        int bytesPerFrame = 1;
        juce::int64 furthest = 0;
        int failedReads = 0;
    };

    std::unique_ptr<juce::AudioFormatReader> readerOver (juce::AudioFormat& format, juce::InputStream* stream)
    {
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream, true));
    }

    /** A WAV or AIFF file's reader over a plain header written from what was checked. */
    std::unique_ptr<juce::AudioFormatReader> openUncompressed (juce::AudioFormat& format, bool isWav,
                                                               std::unique_ptr<juce::InputStream> in)
    {
        const auto fileBytes = in->getTotalLength();
        Layout layout;
        bool isReadable = false;

        {
            // Headers are read a few bytes at a time.
            juce::BufferedInputStream buffered (*in, 4096);
            isReadable = isWav ? readWavLayout (buffered, fileBytes, layout) : readAiffLayout (buffered, fileBytes, layout);
        }

        if (! isReadable)
            return {};

        auto header = isWav ? writeWavHeader (layout) : writeAiffHeader (layout);
        auto& file = *in;
        auto* view = new HeaderAndSamples (std::move (header), file, layout.dataStart, layout.dataBytes(), std::move (in));
        auto reader = readerOver (format, view);

        if (reader != nullptr)
            view->endReaderWhereReadsFail (*reader, layout.bytesPerFrame());

        return reader;
    }

    //==============================================================================
    /** An Ogg Vorbis file's reader (ours, see PadOggReader) once its streams are checked. */
    std::unique_ptr<juce::AudioFormatReader> openOggVorbis (std::unique_ptr<juce::InputStream> in)
    {
        if (! OggVorbisCheck::isSafeToRead (*in, in->getTotalLength()) || ! in->setPosition (0))
            return {};

        auto reader = std::make_unique<PadOggReader> (in.release());
        return reader->isOpen() ? std::move (reader) : nullptr;
    }

    std::unique_ptr<juce::AudioFormatReader> openM4a (juce::AudioFormat& format, std::unique_ptr<juce::InputStream> in)
    {
        {
            juce::BufferedInputStream buffered (*in, 4096);

            if (! Mp4ContainerCheck::isSafeToRead (buffered, in->getTotalLength()))
                return {};
        }

        return readerOver (format, in.release());
    }

    //==============================================================================
    constexpr int flacStreamInfoBytes = 34;

    // The most metadata blocks a FLAC header walk looks at; writers put a handful.
    constexpr int maxFlacBlocks = 256;

    // No FLAC frame is smaller: a header of 6 bytes, a subframe of 2 and a 2-byte check.
    constexpr juce::int64 minFlacFrameBytes = 10;

    /** What a FLAC reader needs: the stream's STREAMINFO and where its frames begin.
        Everything else in the metadata (seek table, tags, pictures, cue sheets) is left
        behind. */
    struct FlacLayout
    {
        juce::uint8 streamInfo[flacStreamInfoBytes] {};
        juce::int64 framesStart = 0;
        juce::int64 fileBytes = 0;
    };

    /** Finds the STREAMINFO and the first frame of a FLAC file, and checks that the
        stream is one the pads play and that its frames could hold the samples it
        claims. */
    bool readFlacLayout (juce::InputStream& in, juce::int64 fileBytes, FlacLayout& layout)
    {
        juce::uint8 head[10];

        if (! readAt (in, 0, head, 10))
            return false;

        juce::int64 position = 0;

        // Some taggers put an ID3v2 tag in front of the stream; its size is 28 bits,
        // seven to a byte.
        if (std::memcmp (head, "ID3", 3) == 0)
        {
            if (((head[6] | head[7] | head[8] | head[9]) & 0x80) != 0)
                return false;

            const auto tagBytes = ((juce::int64) head[6] << 21) | (head[7] << 14) | (head[8] << 7) | head[9];
            position = 10 + tagBytes + ((head[5] & 0x10) != 0 ? 10 : 0);

            if (! readAt (in, position, head, 4))
                return false;
        }

        if (std::memcmp (head, "fLaC", 4) != 0)
            return false;

        position += 4;

        for (int blocks = 0;; ++blocks)
        {
            juce::uint8 block[4];

            if (blocks == maxFlacBlocks || ! readAt (in, position, block, 4))
                return false;

            const auto isLast = (block[0] & 0x80) != 0;
            const auto type = block[0] & 0x7f;
            const auto length = ((juce::int64) block[1] << 16) | (block[2] << 8) | block[3];
            const auto body = position + 4;

            // STREAMINFO comes first and only there; 127 is no block type; a seek table
            // holds whole points of 18 bytes; every block ends inside the file.
            if ((type == 0) != (blocks == 0) || type == 127 || (type == 3 && length % 18 != 0) || body + length > fileBytes)
                return false;

            if (type == 0 && (length != flacStreamInfoBytes || ! readAt (in, body, layout.streamInfo, flacStreamInfoBytes)))
                return false;

            position = body + length;

            if (isLast)
                break;
        }

        // The frames follow the metadata, the first one beginning with its sync code.
        juce::uint8 sync[2];

        if (! readAt (in, position, sync, 2) || sync[0] != 0xff || (sync[1] & 0xfe) != 0xf8)
            return false;

        const auto* info = layout.streamInfo;
        const auto maxBlockSize = (juce::int64) juce::ByteOrder::bigEndianShort (info + 2);
        const auto rate = (info[10] << 12) | (info[11] << 4) | (info[12] >> 4);
        const auto bits = (((info[12] & 1) << 4) | (info[13] >> 4)) + 1;
        const auto samples = ((juce::uint64) (info[13] & 0x0f) << 32) | juce::ByteOrder::bigEndianInt (info + 14);

        // Up to 8 channels of up to 32 bits is all the fields can say.
        if (maxBlockSize < 16 || rate < 1 || rate > maxSampleRate || bits < 4)
            return false;

        layout.framesStart = position;
        layout.fileBytes = fileBytes;

        // A damaged STREAMINFO can claim days of samples in a few hundred bytes, and
        // the decoder believes it when it seeks.
        const auto mostFrames = (fileBytes - position) / minFlacFrameBytes + 1;
        const auto mostSamples = mostFrames > std::numeric_limits<juce::int64>::max() / maxBlockSize
                                     ? std::numeric_limits<juce::int64>::max()
                                     : mostFrames * maxBlockSize;

        return samples <= (juce::uint64) mostSamples;
    }

    /** "fLaC" and the STREAMINFO, marked as the last metadata block. */
    juce::MemoryBlock writeFlacHeader (const FlacLayout& layout)
    {
        juce::MemoryOutputStream out;
        out.write ("fLaC", 4);
        out.writeByte ((char) 0x80);
        out.writeByte (0);
        out.writeByte (0);
        out.writeByte ((char) flacStreamInfoBytes);
        out.write (layout.streamInfo, flacStreamInfoBytes);
        return out.getMemoryBlock();
    }

    /** A FLAC file's reader (ours, see PadFlacReader) over a view holding only its
        STREAMINFO and its frames. */
    std::unique_ptr<juce::AudioFormatReader> openFlac (std::unique_ptr<juce::InputStream> in)
    {
        FlacLayout layout;

        {
            juce::BufferedInputStream buffered (*in, 4096);

            if (! readFlacLayout (buffered, in->getTotalLength(), layout))
                return {};
        }

        auto& file = *in;
        auto reader = std::make_unique<PadFlacReader> (new HeaderAndSamples (writeFlacHeader (layout), file, layout.framesStart,
                                                                             layout.fileBytes - layout.framesStart, std::move (in)));
        return reader->isOpen() ? std::move (reader) : nullptr;
    }

    //==============================================================================
    std::unique_ptr<juce::AudioFormatReader> openChecked (juce::AudioFormat& format, PadInput& input)
    {
        auto in = input.open();

        if (in == nullptr)
            return {};

        if (dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr)
            return openUncompressed (format, true, std::move (in));

        if (dynamic_cast<juce::AiffAudioFormat*> (&format) != nullptr)
            return openUncompressed (format, false, std::move (in));

        if (dynamic_cast<juce::FlacAudioFormat*> (&format) != nullptr)
            return openFlac (std::move (in));

        if (dynamic_cast<juce::OggVorbisAudioFormat*> (&format) != nullptr)
            return openOggVorbis (std::move (in));

        if (dynamic_cast<M4aAudioFormat*> (&format) != nullptr)
            return openM4a (format, std::move (in));

        return readerOver (format, in.release());
    }
} // namespace

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> PadFileCheck::createReaderFor (juce::AudioFormatManager& formats, PadInput& input)
{
    for (auto* format : formats)
    {
        if (! format->canHandleFile (input.getFile()))
            continue;

        // A reader with no frame to play loads no pad.
        if (auto reader = openChecked (*format, input); reader != nullptr && reader->lengthInSamples > 0)
            return reader;
    }

    return {};
}
