// A pad file as the soundboard opens and plays it: the first byte picks the extension
// (so every format the pads read is reached), the rest is the file. It goes through
// the header check to its reader, the head is decoded, the ring read ahead and the
// sample played to its end and from the start again. Every frame played must be finite.
//
// Besides libFuzzer's byte-level changes, the target's own mutations know the
// containers: they chain Ogg streams and change the channels and rate their
// identification headers give, change STREAMINFO fields, seek tables and block headers
// of FLAC files, change the sizes of MPEG-4 boxes and the words in a track's tables,
// and change a WAVE file's format tag or wrap another input in one.
// Every Ogg page's checksum is set right after a change, so the decoder reads the
// page instead of skipping it. Run it with -timeout to catch a reader that never
// returns.
#include "FuzzTarget.h"
#include "PadFileInput.h"
#include "engine/soundboard/PadFileCheck.h"
#include "engine/soundboard/PadStream.h"

#include <cmath>
#include <random>

extern "C" size_t LLVMFuzzerMutate (uint8_t* data, size_t size, size_t maxSize);
extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed);
extern "C" size_t LLVMFuzzerCustomCrossOver (const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                             uint8_t* out, size_t maxOutSize, unsigned int seed);

extern "C" int LLVMFuzzerTestOneInput (const uint8_t* data, size_t size)
{
    static const bool isolated = isolateFromTheUser();
    juce::ignoreUnused (isolated);

    if (size == 0)
        return 0;

    static const auto folder = []
    {
        auto f = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("pads");
        f.createDirectory();
        return f;
    }();

    const auto file = folder.getChildFile ("pad" + padfileinput::extensionFor (data[0]));
    file.replaceWithData (data + 1, size - 1);

    PadInput input (file);
    auto stream = PadStream::open (PadFileCheck::createReaderFor (padfileinput::formats(), input), file.getSize());
    file.deleteFile();

    if (stream == nullptr)
        return 0;

    // The ring is filled a piece at a time, as the read-ahead thread fills it, and
    // drained by the renderer, for at most a few seconds of the sample.
    float left[512], right[512];
    float* channels[] { left, right };
    constexpr int maxFrames = 1 << 18;

    for (int played = 0; played < maxFrames && ! stream->isAtEnd();)
    {
        stream->readAhead();
        const auto got = stream->read (channels, 2, 512);

        for (int i = 0; i < got; ++i)
            if (! (std::isfinite (left[i]) && std::isfinite (right[i])))
                std::abort();

        // A piece the reader has not reached yet counts as played, so this ends.
        played += juce::jmax (got, 512);
    }

    // A jump back to the start, as a restart or a loop makes.
    stream->rewind();
    stream->readAhead();
    stream->read (channels, 2, 512);
    return 0;
}

//==============================================================================
namespace
{
    using padfileinput::Bytes;
    using Random = std::minstd_rand;

    std::uint64_t pickFrom (Random& random, std::initializer_list<std::uint64_t> values)
    {
        return *(values.begin() + random() % values.size());
    }

    std::uint64_t random64 (Random& random)
    {
        return ((std::uint64_t) random() << 33) ^ ((std::uint64_t) random() << 11) ^ random();
    }

    /** A value for a field of `bits` bits: the edges, small numbers, numbers near one
        the file gives (its size, or the total its header claims), or any. */
    std::uint64_t interestingValue (Random& random, int bits, std::uint64_t fileBytes, std::uint64_t near = 0)
    {
        const auto all = bits >= 64 ? ~(std::uint64_t) 0 : ((std::uint64_t) 1 << bits) - 1;
        const auto value = pickFrom (random, { 0, 1, 2, 7, 8, 16, 255, 4096, 44100, 48000, 65535, 65536,
                                               fileBytes, fileBytes * 8192, 0xffffffffu, (std::uint64_t) 1 << 32,
                                               (std::uint64_t) 1 << 62, all, all / 2, near / 2, near - 1, near + 1,
                                               near + random() % 1024, random64 (random) % (near + 1), random64 (random) });
        return value & all;
    }

    /** The total number of samples a FLAC file's STREAMINFO claims, or its rate (a
        pad keeps a second in memory and reads on from there, so a seek goes there). */
    std::uint64_t flacTotalOrRate (const Bytes& file, Random& random)
    {
        if (file.size() < 8 + 34)
            return 0;

        const auto* info = file.data() + 8;

        if (random() % 2 == 0)
            return ((std::uint64_t) info[10] << 12) | ((std::uint64_t) info[11] << 4) | (info[12] >> 4);

        std::uint64_t total = info[13] & 0x0f;

        for (int i = 14; i < 18; ++i)
            total = (total << 8) | info[i];

        return total;
    }

    //==============================================================================
    /** Appends the Ogg pages of `other` with new serial numbers: a chained file. */
    bool chainOgg (Bytes& file, const Bytes& other, Random& random)
    {
        const auto pages = padfileinput::oggPages (other);

        if (pages.empty())
            return false;

        const auto mask = (std::uint32_t) random() | 1u;
        const auto start = file.size();
        file.insert (file.end(), other.begin() + (long) pages.front().start, other.begin() + (long) pages.back().end());

        for (const auto& page : pages)
        {
            auto* serial = file.data() + start + (page.start - pages.front().start) + 14;
            padfileinput::writeLittle32 (serial, padfileinput::readLittle32 (serial) ^ mask);
        }

        return true;
    }

    /** Sets the channel count or the rate of one Vorbis identification header. */
    bool changeVorbisIdentification (Bytes& file, Random& random)
    {
        const auto found = padfileinput::vorbisIdentifications (file);

        if (found.empty())
            return false;

        const auto packet = found[random() % found.size()];

        if (random() % 2 == 0)
            file[packet + 11] = (std::uint8_t) pickFrom (random, { 0, 1, 2, 3, 6, 8, 255, random() & 0xff });
        else
            padfileinput::writeLittle32 (file.data() + packet + 12,
                                         (std::uint32_t) interestingValue (random, 32, file.size()));

        return true;
    }

    /** Lets libFuzzer change the bytes of one Ogg page's body, keeping its size. */
    bool changeOggPageBody (Bytes& file, Random& random)
    {
        const auto pages = padfileinput::oggPages (file);

        if (pages.empty())
            return false;

        const auto& page = pages[random() % pages.size()];

        if (page.bodyBytes == 0)
            return false;

        auto* body = file.data() + page.start + page.headerBytes;
        Bytes copy (body, body + page.bodyBytes);
        const auto size = LLVMFuzzerMutate (copy.data(), copy.size(), copy.size());
        std::memcpy (body, copy.data(), size);
        return true;
    }

    //==============================================================================
    /** Sets one STREAMINFO field: a block or frame size, the rate, the channels, the
        sample size or the total. */
    bool changeStreamInfo (Bytes& file, Random& random)
    {
        const auto blocks = padfileinput::flacBlocks (file);

        if (blocks.empty() || blocks[0].type != 0 || blocks[0].length != 34 || blocks[0].start + 4 + 34 > file.size())
            return false;

        auto* info = file.data() + blocks[0].start + 4;
        // The total is what a seek believes, so it is changed most often.
        const auto field = random() % 2 == 0 ? 5 : random() % 6;

        if (field < 2)
        {
            const auto value = interestingValue (random, 16, file.size());
            info[2 * field] = (std::uint8_t) (value >> 8);
            info[2 * field + 1] = (std::uint8_t) value;
            return true;
        }

        if (field == 2)
        {
            const auto value = interestingValue (random, 24, file.size());
            auto* size = info + (random() % 2 == 0 ? 4 : 7);
            size[0] = (std::uint8_t) (value >> 16);
            size[1] = (std::uint8_t) (value >> 8);
            size[2] = (std::uint8_t) value;
            return true;
        }

        // The rate (20 bits), channels - 1 (3), bits - 1 (5) and total (36) share 64 bits.
        std::uint64_t packed = 0;

        for (int i = 0; i < 8; ++i)
            packed = (packed << 8) | info[10 + i];

        const int shifts[] = { 44, 41, 36, 0 };
        const int widths[] = { 20, 3, 5, 36 };
        const auto which = field == 5 ? 3u : (std::uint32_t) (random() % 4);
        const auto mask = (((std::uint64_t) 1 << widths[which]) - 1) << shifts[which];
        packed = (packed & ~mask) | ((interestingValue (random, widths[which], file.size()) << shifts[which]) & mask);

        for (int i = 7; i >= 0; --i, packed >>= 8)
            info[10 + i] = (std::uint8_t) packed;

        return true;
    }

    /** Puts a seek table of a few points, of edge values or any, right after STREAMINFO. */
    bool insertSeekTable (Bytes& file, Random& random)
    {
        const auto blocks = padfileinput::flacBlocks (file);

        if (blocks.empty() || blocks[0].start + 4 + blocks[0].length > file.size())
            return false;

        const auto points = 1 + random() % 4;
        Bytes table { (std::uint8_t) (3 | (blocks[0].isLast ? 0x80 : 0)), 0, 0, (std::uint8_t) (18 * points) };

        for (size_t p = 0; p < points; ++p)
        {
            const std::uint64_t values[] = { interestingValue (random, 64, file.size(), flacTotalOrRate (file, random)),
                                             interestingValue (random, 64, file.size(), file.size()) };

            for (auto value : values)
                for (int shift = 56; shift >= 0; shift -= 8)
                    table.push_back ((std::uint8_t) (value >> shift));

            const auto frameSamples = interestingValue (random, 16, file.size());
            table.push_back ((std::uint8_t) (frameSamples >> 8));
            table.push_back ((std::uint8_t) frameSamples);
        }

        file[blocks[0].start] &= 0x7f;
        file.insert (file.begin() + (long) (blocks[0].start + 4 + blocks[0].length), table.begin(), table.end());
        return true;
    }

    /** Changes one metadata block's type, length or last-block flag. */
    bool changeFlacBlockHeader (Bytes& file, Random& random)
    {
        const auto blocks = padfileinput::flacBlocks (file);

        if (blocks.empty())
            return false;

        auto* header = file.data() + blocks[random() % blocks.size()].start;

        switch (random() % 3)
        {
            case 0:  header[0] = (std::uint8_t) ((header[0] & 0x80) | pickFrom (random, { 0, 1, 2, 3, 4, 5, 6, 7, 126, 127 })); break;
            case 1:  header[0] ^= 0x80; break;
            default:
            {
                const auto length = interestingValue (random, 24, file.size());
                header[1] = (std::uint8_t) (length >> 16);
                header[2] = (std::uint8_t) (length >> 8);
                header[3] = (std::uint8_t) length;
                break;
            }
        }

        return true;
    }

    //==============================================================================
    /** Sets an MPEG-4 box's size, or a 32-bit word in the body of one that is not a
        container (the entry counts, sizes and offsets of a track's sample tables, the
        sample entry's channels and rate, an edit's length). */
    bool changeMp4Box (Bytes& file, Random& random)
    {
        const auto boxes = padfileinput::mp4Boxes (file);

        if (boxes.empty())
            return false;

        const auto& box = boxes[random() % boxes.size()];
        const auto end = juce::jmin ((size_t) box.start + box.size, file.size());

        if (box.isContainer || random() % 4 == 0 || box.start + 12 > end)
        {
            padfileinput::writeBig32 (file.data() + box.start,
                                      (std::uint32_t) interestingValue (random, 32, file.size(), box.size));
            return true;
        }

        const auto words = (end - box.start - 8) / 4;
        auto* word = file.data() + box.start + 8 + 4 * (random() % words);
        padfileinput::writeBig32 (word, (std::uint32_t) interestingValue (random, 32, file.size(), padfileinput::readBig32 (word)));
        return true;
    }

    //==============================================================================
    constexpr std::uint16_t vorbisTags[] = { 0x674f, 0x6750, 0x6751, 0x676f, 0x6770, 0x6771 };

    /** Sets the format tag of a WAVE file's "fmt " chunk. */
    bool changeFormatTag (Bytes& file, Random& random)
    {
        const auto format = padfileinput::findRiffChunk (file, "fmt ");

        if (format + 10 > file.size())
            return false;

        const auto tag = (std::uint16_t) pickFrom (random, { 1, 2, 3, 0x11, 0x55, 0xfffe, vorbisTags[random() % 6], random() & 0xffff });
        file[format + 8] = (std::uint8_t) tag;
        file[format + 9] = (std::uint8_t) (tag >> 8);
        return true;
    }

    /** A WAVE file holding the bytes as its data, under a compressed or a plain tag. */
    Bytes wrapInWav (const Bytes& data, Random& random)
    {
        const auto tag = random() % 4 == 0 ? (std::uint16_t) 1 : vorbisTags[random() % 6];
        return padfileinput::wavWrapping (data, tag, 1 + (int) (random() % 2), (std::uint32_t) pickFrom (random, { 8000, 44100, 48000 }));
    }

    /** One change that knows the file's container; false when none applies. */
    bool changeStructure (Bytes& file, Random& random)
    {
        if (! padfileinput::oggPages (file).empty())
        {
            switch (random() % 3)
            {
                case 0:  return chainOgg (file, Bytes (file), random);
                case 1:  return changeVorbisIdentification (file, random);
                default: return changeOggPageBody (file, random);
            }
        }

        if (padfileinput::hasAt (file, 0, "fLaC", 4))
        {
            switch (random() % 3)
            {
                case 0:  return changeStreamInfo (file, random);
                case 1:  return insertSeekTable (file, random);
                default: return changeFlacBlockHeader (file, random);
            }
        }

        if (! padfileinput::mp4Boxes (file).empty())
            return changeMp4Box (file, random);

        return changeFormatTag (file, random);
    }

    /** The input again: the selector, then the file with every Ogg page's checksum set. */
    size_t writeInput (std::uint8_t selector, Bytes& file, uint8_t* out, size_t maxSize)
    {
        padfileinput::repairOggChecksums (file);

        if (file.size() + 1 > maxSize)
            return 0;

        out[0] = selector;
        std::memcpy (out + 1, file.data(), file.size());
        return file.size() + 1;
    }
} // namespace

extern "C" size_t LLVMFuzzerCustomMutator (uint8_t* data, size_t size, size_t maxSize, unsigned int seed)
{
    Random random (seed);

    if (size < 2 || random() % 3 != 0)
        size = LLVMFuzzerMutate (data, size, maxSize);

    if (size < 2)
        return size;

    const auto selector = data[0];
    Bytes file (data + 1, data + size);

    if (random() % 2 == 0)
        changeStructure (file, random);

    const auto written = writeInput (selector, file, data, maxSize);
    return written > 0 ? written : size;
}

extern "C" size_t LLVMFuzzerCustomCrossOver (const uint8_t* data1, size_t size1, const uint8_t* data2, size_t size2,
                                             uint8_t* out, size_t maxOutSize, unsigned int seed)
{
    if (size1 < 2 || size2 < 2)
        return 0;

    Random random (seed);
    auto selector = data1[0];
    Bytes first (data1 + 1, data1 + size1);
    const Bytes second (data2 + 1, data2 + size2);

    switch (random() % 3)
    {
        case 0:
            // Chained, when both are Ogg; otherwise one after the other.
            if (padfileinput::oggPages (first).empty() || ! chainOgg (first, second, random))
                first.insert (first.end(), second.begin(), second.end());
            break;

        case 1:
            first = wrapInWav (second, random);
            selector = padfileinput::selectorFor (random() % 2 == 0 ? ".wav" : ".bwf");
            break;

        default:
        {
            // The head of one and the tail of the other.
            const auto cut1 = random() % (first.size() + 1), cut2 = random() % (second.size() + 1);
            first.resize (cut1);
            first.insert (first.end(), second.begin() + (long) cut2, second.end());
            break;
        }
    }

    return writeInput (selector, first, out, maxOutSize);
}
