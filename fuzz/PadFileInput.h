#pragma once

#include "engine/soundboard/M4aAudioFormat.h"
#include "engine/soundboard/Mpg123AudioFormat.h"
#include "support/PadFileBytes.h"

#include <juce_audio_formats/juce_audio_formats.h>

#include <cstdint>
#include <cstring>
#include <vector>

/** How the pad-file target turns an input into a file: the first byte picks one of the
    extensions the soundboard's formats claim, the rest is the file. The formats are
    registered as the soundboard registers them.

    Also the container knowledge the target's mutations use: Ogg pages and their
    checksums, FLAC metadata blocks and RIFF chunks. */
namespace padfileinput
{
    inline juce::AudioFormatManager& formats()
    {
        // Left alive to the end, as JUCE's own statics may go first.
        static auto* manager = []
        {
            auto* m = new juce::AudioFormatManager();
            m->registerBasicFormats();
            m->registerFormat (new Mpg123AudioFormat(), false);
            m->registerFormat (new M4aAudioFormat(), false);
            return m;
        }();

        return *manager;
    }

    /** ".wav", ".bwf", ".aiff", ... in the formats' order. */
    inline const juce::StringArray& extensions()
    {
        static const auto list = []
        {
            juce::StringArray all;

            for (auto* format : formats())
                all.addArray (format->getFileExtensions());

            all.removeDuplicates (true);
            return all;
        }();

        return list;
    }

    /** The first byte that picks the extension. */
    inline juce::uint8 selectorFor (const juce::String& extension)
    {
        return (juce::uint8) juce::jmax (0, extensions().indexOf (extension, true));
    }

    inline juce::String extensionFor (juce::uint8 selector)
    {
        return extensions()[selector % extensions().size()];
    }

    //==============================================================================
    using Bytes = std::vector<std::uint8_t>;

    inline bool hasAt (const Bytes& file, size_t position, const char* id, size_t length)
    {
        return position + length <= file.size() && std::memcmp (file.data() + position, id, length) == 0;
    }

    inline std::uint32_t readLittle32 (const std::uint8_t* p)  { return (std::uint32_t) p[0] | ((std::uint32_t) p[1] << 8) | ((std::uint32_t) p[2] << 16) | ((std::uint32_t) p[3] << 24); }
    inline void writeLittle32 (std::uint8_t* p, std::uint32_t v)  { for (int i = 0; i < 4; ++i) p[i] = (std::uint8_t) (v >> (8 * i)); }

    //==============================================================================
    // Ogg

    /** An Ogg page: where it starts, its header with the segment table, and its body. */
    struct OggPage
    {
        size_t start = 0, headerBytes = 0, bodyBytes = 0;

        size_t end() const noexcept  { return start + headerBytes + bodyBytes; }
    };

    /** The whole pages found by searching the file for the capture pattern. */
    inline std::vector<OggPage> oggPages (const Bytes& file)
    {
        std::vector<OggPage> pages;

        for (size_t p = 0; p + 27 <= file.size();)
        {
            if (! hasAt (file, p, "OggS", 4))
            {
                ++p;
                continue;
            }

            OggPage page;
            page.start = p;
            page.headerBytes = 27 + (size_t) file[p + 26];

            if (p + page.headerBytes > file.size())
                break;

            for (size_t s = 0; s < file[p + 26]; ++s)
                page.bodyBytes += file[p + 27 + s];

            if (page.end() > file.size())
            {
                ++p;
                continue;
            }

            pages.push_back (page);
            p = page.end();
        }

        return pages;
    }

    /** Sets every whole page's checksum, so that the decoder reads what was changed
        instead of skipping the page. */
    inline void repairOggChecksums (Bytes& file)
    {
        for (const auto& page : oggPages (file))
        {
            testsupport::padfiles::setOggChecksum (file.data() + page.start);
        }
    }

    /** Where the Vorbis identification headers' packets start: the bodies of first
        pages of a stream that begin "\x01vorbis" and hold 30 bytes. */
    inline std::vector<size_t> vorbisIdentifications (const Bytes& file)
    {
        std::vector<size_t> found;

        for (const auto& page : oggPages (file))
        {
            const auto body = page.start + page.headerBytes;

            if ((file[page.start + 5] & 2) != 0 && page.bodyBytes >= 30 && hasAt (file, body, "\x01vorbis", 7))
                found.push_back (body);
        }

        return found;
    }

    //==============================================================================
    // FLAC

    struct FlacBlock
    {
        size_t start = 0;   // the block's 4-byte header
        int type = 0;
        size_t length = 0;
        bool isLast = false;
    };

    /** The metadata blocks after "fLaC" at the start, as far as they lie inside the file. */
    inline std::vector<FlacBlock> flacBlocks (const Bytes& file)
    {
        std::vector<FlacBlock> blocks;

        if (! hasAt (file, 0, "fLaC", 4))
            return blocks;

        for (size_t p = 4; p + 4 <= file.size() && blocks.size() < 64;)
        {
            FlacBlock block;
            block.start = p;
            block.type = file[p] & 0x7f;
            block.isLast = (file[p] & 0x80) != 0;
            block.length = ((size_t) file[p + 1] << 16) | ((size_t) file[p + 2] << 8) | file[p + 3];
            blocks.push_back (block);
            p += 4 + block.length;

            if (block.isLast)
                break;
        }

        return blocks;
    }

    //==============================================================================
    // RIFF

    /** Where the chunk with this id starts (its 8-byte header) in a RIFF or RF64 file,
        or file.size(). */
    inline size_t findRiffChunk (const Bytes& file, const char* id)
    {
        if (! (hasAt (file, 0, "RIFF", 4) || hasAt (file, 0, "RF64", 4)))
            return file.size();

        for (size_t p = 12, chunks = 0; p + 8 <= file.size() && chunks < 64; ++chunks)
        {
            if (hasAt (file, p, id, 4))
                return p;

            const auto length = (size_t) readLittle32 (file.data() + p + 4);

            if (length > file.size())
                break;

            p += 8 + length + (length & 1);
        }

        return file.size();
    }

    //==============================================================================
    // MPEG-4

    inline std::uint32_t readBig32 (const std::uint8_t* p)  { return ((std::uint32_t) p[0] << 24) | ((std::uint32_t) p[1] << 16) | ((std::uint32_t) p[2] << 8) | p[3]; }
    inline void writeBig32 (std::uint8_t* p, std::uint32_t v)  { for (int i = 0; i < 4; ++i) p[i] = (std::uint8_t) (v >> (24 - 8 * i)); }

    /** Where a box starts (its 8-byte header) and how long it says it is. */
    struct Mp4Box
    {
        size_t start;
        std::uint32_t size;
        bool isContainer;
    };

    /** The boxes of an MPEG-4 file, those inside the containers that lead to a
        track's sample tables included, as far as their sizes hold; empty for a file
        that does not begin with "ftyp". */
    inline std::vector<Mp4Box> mp4Boxes (const Bytes& file)
    {
        std::vector<Mp4Box> boxes;

        if (! hasAt (file, 4, "ftyp", 4))
            return boxes;

        const auto walk = [&] (auto& self, size_t from, size_t to, int depth) -> void
        {
            for (auto p = from; p + 8 <= to && boxes.size() < 512;)
            {
                const auto size = readBig32 (file.data() + p);
                const auto isContainer = depth < 6 && (hasAt (file, p + 4, "moov", 4) || hasAt (file, p + 4, "trak", 4)
                                                       || hasAt (file, p + 4, "mdia", 4) || hasAt (file, p + 4, "minf", 4)
                                                       || hasAt (file, p + 4, "stbl", 4) || hasAt (file, p + 4, "edts", 4));
                boxes.push_back ({ p, size, isContainer });

                if (size < 8 || size > to - p)
                    break;

                if (isContainer)
                    self (self, p + 8, p + size, depth + 1);

                p += size;
            }
        };

        walk (walk, 0, file.size(), 0);
        return boxes;
    }

    /** A RIFF/WAVE file of a "fmt " chunk with the format tag and the bytes as its data. */
    inline Bytes wavWrapping (const Bytes& data, std::uint16_t tag, int channels, std::uint32_t rate)
    {
        Bytes file (12 + 8 + 16 + 8);
        std::memcpy (file.data(), "RIFF", 4);
        writeLittle32 (file.data() + 4, (std::uint32_t) (4 + 8 + 16 + 8 + data.size()));
        std::memcpy (file.data() + 8, "WAVEfmt ", 8);
        writeLittle32 (file.data() + 16, 16);
        file[20] = (std::uint8_t) tag;
        file[21] = (std::uint8_t) (tag >> 8);
        file[22] = (std::uint8_t) channels;
        writeLittle32 (file.data() + 24, rate);
        writeLittle32 (file.data() + 28, rate * 4);
        file[32] = 4;
        file[34] = 16;
        std::memcpy (file.data() + 36, "data", 4);
        writeLittle32 (file.data() + 40, (std::uint32_t) data.size());
        file.insert (file.end(), data.begin(), data.end());
        return file;
    }
} // namespace padfileinput
