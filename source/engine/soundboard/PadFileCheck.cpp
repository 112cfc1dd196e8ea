#include "PadFileCheck.h"

#include <cstring>
#include <limits>

namespace
{
    constexpr int maxChannels = 8;
    constexpr int maxSampleRate = 768000;

    // JUCE's WAV and AIFF readers convert samples through a buffer of this many bytes,
    // as many whole frames at a time as fit: a wider frame would read none, for ever.
    constexpr int juceReadBufferBytes = 480 * 3 * 4;
    static_assert (maxChannels * 4 <= juceReadBufferBytes, "every frame the check lets through fits the buffer");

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
    /** What a header check found: samples to read, a compressed stream for another
        reader, or nothing that can be read safely. */
    enum class Verdict { refused, samples, oggVorbis };

    bool isOggVorbisTag (juce::uint16 tag) noexcept
    {
        return (tag >= 0x674f && tag <= 0x6751) || (tag >= 0x676f && tag <= 0x6771);
    }

    /** The tail every WAVE_FORMAT_EXTENSIBLE sub-format GUID for PCM or float shares. */
    constexpr juce::uint8 subFormatTail[12] = { 0x00, 0x00, 0x10, 0x00, 0x80, 0x00, 0x00, 0xaa, 0x00, 0x38, 0x9b, 0x71 };

    // The sub-format JUCE reads as PCM for ambisonic files.
    constexpr juce::uint8 ambisonicSubFormat[16] = { 0x01, 0x00, 0x00, 0x00, 0x21, 0x07, 0xd3, 0x11,
                                                     0x86, 0x44, 0xc8, 0xc1, 0xca, 0x00, 0x00, 0x00 };

    /** Reads a "fmt " chunk of `length` bytes starting at `body` into the layout. */
    Verdict readWavFormat (juce::InputStream& in, juce::int64 body, juce::uint32 length, Layout& layout)
    {
        juce::uint8 fmt[40] {};

        if (length < 16 || ! readAt (in, body, fmt, length >= 40 ? 40 : 16))
            return Verdict::refused;

        const auto tag = juce::ByteOrder::littleEndianShort (fmt);
        const auto rate = (juce::int32) juce::ByteOrder::littleEndianInt (fmt + 4);
        const auto bytesPerSecond = (juce::int32) juce::ByteOrder::littleEndianInt (fmt + 8);
        layout.numChannels = juce::ByteOrder::littleEndianShort (fmt + 2);
        layout.bitsPerSample = juce::ByteOrder::littleEndianShort (fmt + 14);
        layout.sampleRate = rate;
        layout.isLittleEndian = true;

        if (isOggVorbisTag (tag))
            return Verdict::oggVorbis;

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
                return Verdict::refused;
        }
        else
        {
            return Verdict::refused;
        }

        return isPlayable (layout) ? Verdict::samples : Verdict::refused;
    }

    /** Finds the format and the sample data of a RIFF or RF64 WAVE file. */
    Verdict readWavLayout (juce::InputStream& in, juce::int64 fileBytes, Layout& layout)
    {
        juce::uint8 head[12];

        if (! readAt (in, 0, head, 12) || ! hasId (head + 8, "WAVE"))
            return Verdict::refused;

        const auto isRF64 = hasId (head, "RF64");

        if (! isRF64 && ! hasId (head, "RIFF"))
            return Verdict::refused;

        auto end = 8 + (juce::int64) juce::ByteOrder::littleEndianInt (head + 4);
        auto position = (juce::int64) 12;
        juce::int64 rf64DataBytes = 0;

        // RF64 keeps the true sizes in a "ds64" chunk that must come first.
        if (isRF64)
        {
            juce::uint8 ds64[8 + 28];

            if (! readAt (in, position, ds64, (int) sizeof (ds64)) || ! hasId (ds64, "ds64"))
                return Verdict::refused;

            const auto length = juce::ByteOrder::littleEndianInt (ds64 + 4);

            if (length < 28)
                return Verdict::refused;

            const auto riffBytes = juce::ByteOrder::littleEndianInt64 (ds64 + 8);
            end = riffBytes < (juce::uint64) fileBytes ? 8 + (juce::int64) riffBytes : fileBytes;
            rf64DataBytes = (juce::int64) juce::jmin (juce::ByteOrder::littleEndianInt64 (ds64 + 16), (juce::uint64) fileBytes);
            position += 8 + (juce::int64) length + (length & 1);
        }

        end = juce::jmin (end, fileBytes);
        bool hasFormat = false, hasData = false;
        juce::int64 claimedDataBytes = 0;

        while (position + 8 <= end && ! (hasFormat && hasData))
        {
            juce::uint8 chunk[8];

            if (! readAt (in, position, chunk, 8))
                return Verdict::refused;

            const auto length = juce::ByteOrder::littleEndianInt (chunk + 4);
            const auto body = position + 8;

            if (hasId (chunk, "fmt ") && ! hasFormat)
            {
                const auto kind = readWavFormat (in, body, length, layout);

                if (kind != Verdict::samples)
                    return kind;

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
            return Verdict::refused;

        layout.numFrames = framesIn (layout, claimedDataBytes, fileBytes);
        return Verdict::samples;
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

        while (position + 8 <= end && ! (hasCommon && hasSound))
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

        // A file without frames may leave out its sound data.
        if (! hasCommon || ! (hasSound || claimedFrames == 0))
            return false;

        const auto maxDataBytes = maxAiffFormBytes - 64;
        layout.numFrames = hasSound ? juce::jmin (claimedFrames,
                                                  framesIn (layout, claimedDataBytes, fileBytes),
                                                  maxDataBytes / layout.bytesPerFrame())
                                    : 0;
        return true;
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
    /** A header of our own followed by a stretch of the file: all a reader sees. */
    class HeaderAndSamples : public juce::InputStream
    {
    public:
        HeaderAndSamples (juce::MemoryBlock headerToUse, std::unique_ptr<juce::InputStream> fileToUse,
                          juce::int64 dataStartInFile, juce::int64 dataBytes)
            : header (std::move (headerToUse)), file (std::move (fileToUse)),
              dataStart (dataStartInFile), totalLength ((juce::int64) header.getSize() + dataBytes)
        {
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

            if (done < wanted && file->setPosition (dataStart + position + done - headerBytes))
                done += juce::jmax (0, file->read (out + done, wanted - done));

            position += done;
            return done;
        }

    private:
        const juce::MemoryBlock header;
        const std::unique_ptr<juce::InputStream> file;
        const juce::int64 dataStart;
        const juce::int64 totalLength;
        juce::int64 position = 0;
    };

    std::unique_ptr<juce::AudioFormatReader> readerOver (juce::AudioFormat& format, juce::InputStream* stream)
    {
        return std::unique_ptr<juce::AudioFormatReader> (format.createReaderFor (stream, true));
    }

    std::unique_ptr<juce::AudioFormatReader> openChecked (juce::AudioFormatManager& formats, juce::AudioFormat& format,
                                                          const juce::File& file)
    {
        auto in = file.createInputStream();

        if (in == nullptr)
            return {};

        const auto fileBytes = in->getTotalLength();
        const auto isWav = dynamic_cast<juce::WavAudioFormat*> (&format) != nullptr;
        Layout layout;
        auto kind = Verdict::refused;

        {
            // Headers are read a few bytes at a time.
            juce::BufferedInputStream buffered (*in, 4096);

            if (isWav)
                kind = readWavLayout (buffered, fileBytes, layout);
            else if (readAiffLayout (buffered, fileBytes, layout))
                kind = Verdict::samples;
        }

        // Vorbis inside a WAVE wrapper is a compressed stream for the Ogg reader, which
        // JUCE's WAV reader hands the whole file to.
        if (kind == Verdict::oggVorbis)
        {
            auto* ogg = formats.findFormatForFileExtension (".ogg");
            return ogg != nullptr && in->setPosition (0) ? readerOver (*ogg, in.release()) : nullptr;
        }

        if (kind != Verdict::samples)
            return {};

        auto header = isWav ? writeWavHeader (layout) : writeAiffHeader (layout);
        return readerOver (format, new HeaderAndSamples (std::move (header), std::move (in),
                                                         layout.dataStart, layout.dataBytes()));
    }
} // namespace

//==============================================================================
std::unique_ptr<juce::AudioFormatReader> PadFileCheck::createReaderFor (juce::AudioFormatManager& formats,
                                                                        const juce::File& file)
{
    for (auto* format : formats)
    {
        if (! format->canHandleFile (file))
            continue;

        std::unique_ptr<juce::AudioFormatReader> reader;

        if (dynamic_cast<juce::WavAudioFormat*> (format) != nullptr || dynamic_cast<juce::AiffAudioFormat*> (format) != nullptr)
            reader = openChecked (formats, *format, file);
        else if (auto in = file.createInputStream())
            reader = readerOver (*format, in.release());

        if (reader != nullptr)
            return reader;
    }

    return {};
}
