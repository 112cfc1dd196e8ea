#include "OggVorbisCheck.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>

namespace
{
    /** Reads exactly `count` bytes at `position`. */
    bool readAt (juce::InputStream& in, juce::int64 position, void* destination, int count)
    {
        return in.setPosition (position) && in.read (destination, count) == count;
    }

    /** The Ogg page checksum: CRC-32 of the page with its checksum field read as zero,
        polynomial 0x04c11db7, not reflected. */
    juce::uint32 oggChecksum (const juce::uint8* bytes, size_t count)
    {
        static const auto table = []
        {
            std::array<juce::uint32, 256> t {};

            for (juce::uint32 i = 0; i < 256; ++i)
            {
                auto crc = i << 24;

                for (int bit = 0; bit < 8; ++bit)
                    crc = (crc & 0x80000000u) != 0 ? (crc << 1) ^ 0x04c11db7u : crc << 1;

                t[i] = crc;
            }

            return t;
        }();

        juce::uint32 crc = 0;

        for (size_t i = 0; i < count; ++i)
        {
            const auto byte = (22 <= i && i < 26) ? 0u : (juce::uint32) bytes[i];
            crc = (crc << 8) ^ table[((crc >> 24) ^ byte) & 0xff];
        }

        return crc;
    }

    /** Bits read from a Vorbis packet, lowest bit of each byte first. Reading past the
        end gives zeros and marks the reader as overrun. */
    class VorbisBits
    {
    public:
        VorbisBits (const juce::uint8* dataToRead, size_t bytes) : data (dataToRead), totalBits ((juce::uint64) bytes * 8) {}

        juce::uint32 read (int count)
        {
            juce::uint32 value = 0;

            for (int i = 0; i < count; ++i, ++position)
            {
                if (position >= totalBits)
                {
                    overrun = true;
                    return 0;
                }

                value |= (juce::uint32) ((data[position >> 3] >> (position & 7)) & 1) << i;
            }

            return value;
        }

        /** Skips `count` bits; false when the packet is shorter. */
        bool skip (juce::uint64 count)
        {
            if (count > totalBits - position)
            {
                overrun = true;
                return false;
            }

            position += count;
            return true;
        }

        bool isOverrun() const noexcept  { return overrun; }

    private:
        const juce::uint8* data;
        juce::uint64 totalBits, position = 0;
        bool overrun = false;
    };

    int bitsToHold (juce::uint32 value) noexcept
    {
        int bits = 0;

        for (; value != 0; value >>= 1)
            ++bits;

        return bits;
    }

    /** The number of values a lookup table of type 1 holds: the largest q with
        q^dimensions <= entries. */
    juce::uint64 latticeValues (juce::uint32 entries, juce::uint32 dimensions)
    {
        const auto holds = [&] (juce::uint64 q)
        {
            juce::uint64 product = 1;

            for (juce::uint32 d = 0; d < dimensions; ++d)
                if ((product *= q) > entries)
                    return false;

            return true;
        };

        // A guess from the root, then the last step or two counted exactly.
        auto q = (juce::uint64) std::floor (std::pow ((double) entries, 1.0 / (double) dimensions));

        while (q > 0 && ! holds (q))
            --q;

        while (holds (q + 1))
            ++q;

        return q;
    }

    /** Whether every codebook of a Vorbis setup header has a whole prefix code: the code
        lengths of the entries it uses fill the code space exactly (a book of one entry
        excepted). libvorbis takes a book that does not for a broken header only when it
        builds its decoder; a second try then finds the books after it left empty, and
        decoding divides by their dimension of zero. */
    bool codebooksAreWhole (const std::vector<juce::uint8>& setup)
    {
        if (setup.size() < 8 || std::memcmp (setup.data(), "\x05vorbis", 7) != 0)
            return false;

        VorbisBits bits (setup.data() + 7, setup.size() - 7);
        const auto books = bits.read (8) + 1;

        for (juce::uint32 b = 0; b < books; ++b)
        {
            if (bits.read (24) != 0x564342)
                return false;

            const auto dimensions = bits.read (16);
            const auto entries = bits.read (24);

            if (dimensions == 0 || bitsToHold (dimensions) + bitsToHold (entries) > 24)
                return false;

            juce::uint64 codeSpace = 0, used = 0;

            if (bits.read (1) == 0)
            {
                const auto isSparse = bits.read (1) != 0;

                for (juce::uint32 e = 0; e < entries && ! bits.isOverrun(); ++e)
                {
                    if (isSparse && bits.read (1) == 0)
                        continue;

                    codeSpace += (juce::uint64) 1 << (32 - (int) (bits.read (5) + 1));
                    ++used;
                }
            }
            else
            {
                // Lengths in increasing order, each for a run of entries.
                auto length = (int) bits.read (5) + 1;

                for (juce::uint32 e = 0; e < entries && ! bits.isOverrun(); ++length)
                {
                    const auto run = bits.read (bitsToHold (entries - e));

                    if (length > 32 || run > entries - e)
                        return false;

                    codeSpace += (juce::uint64) run << (32 - length);
                    used += run;
                    e += run;
                }
            }

            if (bits.isOverrun() || (used > 1 && codeSpace != ((juce::uint64) 1 << 32)))
                return false;

            const auto lookup = bits.read (4);

            if (lookup == 1 || lookup == 2)
            {
                bits.read (32);
                bits.read (32);
                const auto valueBits = bits.read (4) + 1;
                bits.read (1);
                const auto values = lookup == 1 ? latticeValues (entries, dimensions) : (juce::uint64) entries * dimensions;

                if (! bits.skip (values * valueBits))
                    return false;
            }
            else if (lookup != 0)
            {
                return false;
            }
        }

        return ! bits.isOverrun();
    }

    /** Reads the Ogg pages of one file one after the other, as libogg finds them: a
        whole page with the right checksum, or else the next one after it. The file is
        read through a window of its own; the bytes read are counted against a budget,
        so that no file costs more than a few passes. */
    class OggPageWalk
    {
    public:
        OggPageWalk (juce::InputStream& inToUse, juce::int64 fileBytesToUse, juce::int64& budgetToUse)
            : in (inToUse), fileBytes (fileBytesToUse), budget (budgetToUse) {}

        /** Finds the next page from `position` on and moves past it; false at the end. */
        bool next (juce::int64& position)
        {
            for (; position + 27 <= fileBytes; ++position)
            {
                const auto* head = view (position, 27);

                if (head == nullptr)
                    return false;

                if (std::memcmp (head, "OggS", 4) != 0)
                    continue;

                const int segments = head[26];
                const auto* table = view (position, 27 + segments);

                if (table == nullptr)
                    continue;

                int bodyBytes = 0;

                for (int s = 0; s < segments; ++s)
                    bodyBytes += table[27 + s];

                const auto pageBytes = 27 + segments + bodyBytes;
                const auto* whole = view (position, pageBytes);

                if (whole == nullptr || oggChecksum (whole, (size_t) pageBytes) != juce::ByteOrder::littleEndianInt (whole + 22))
                    continue;

                page.assign (whole, whole + pageBytes);
                position += pageBytes;
                return true;
            }

            return false;
        }

        std::vector<juce::uint8> page;

    private:
        /** The bytes at `position`, or null past the end of the file or the budget. */
        const juce::uint8* view (juce::int64 position, int count)
        {
            if (position + count > fileBytes)
                return nullptr;

            if (position < windowStart || position + count > windowStart + (juce::int64) windowBytes)
            {
                window.resize ((size_t) juce::jmax (count, 1 << 14));
                windowBytes = (size_t) juce::jmin ((juce::int64) window.size(), fileBytes - position);
                windowStart = position;

                if ((budget -= (juce::int64) windowBytes) < 0 || ! readAt (in, position, window.data(), (int) windowBytes))
                {
                    windowBytes = 0;
                    return nullptr;
                }
            }

            return window.data() + (position - windowStart);
        }

        juce::InputStream& in;
        const juce::int64 fileBytes;
        juce::int64& budget;
        std::vector<juce::uint8> window;
        juce::int64 windowStart = 0;
        size_t windowBytes = 0;
    };

    /** The setup header (the third packet) of the Vorbis stream whose first page starts
        at `firstPage`, gathered from the stream's pages as libogg gathers them. Legal
        setup headers are a few kilobytes. */
    bool readVorbisSetup (juce::InputStream& in, juce::int64 fileBytes, juce::int64 firstPage,
                          juce::int64& budget, std::vector<juce::uint8>& setup)
    {
        constexpr size_t maxSetupBytes = 1 << 20;
        OggPageWalk walk (in, fileBytes, budget);
        auto position = firstPage;
        juce::uint32 serial = 0, sequence = 0;
        int packets = 0;
        setup.clear();

        while (walk.next (position))
        {
            const auto& page = walk.page;
            const auto pageSerial = juce::ByteOrder::littleEndianInt (page.data() + 14);

            if (sequence == 0)
                serial = pageSerial;
            else if (pageSerial != serial)
                continue;

            // A page lost among the headers leaves them unreadable.
            if (juce::ByteOrder::littleEndianInt (page.data() + 18) != sequence++)
                return false;

            const int segments = page[26];
            size_t body = 27 + (size_t) segments;

            for (int s = 0; s < segments; ++s)
            {
                const auto lacing = (size_t) page[(size_t) (27 + s)];

                if (packets == 2)
                {
                    if (setup.size() + lacing > maxSetupBytes)
                        return false;

                    setup.insert (setup.end(), page.begin() + (long) body, page.begin() + (long) (body + lacing));
                }

                body += lacing;

                if (lacing < 255 && ++packets == 3)
                    return true;
            }
        }

        return false;
    }

    //==============================================================================
} // namespace

//==============================================================================
bool OggVorbisCheck::isSafeToRead (juce::InputStream& in, juce::int64 fileBytes)
{
    constexpr int pageHeaderBytes = 27;
    constexpr int identificationBytes = 30;
    constexpr int blockBytes = 1 << 16;

    // Each block also holds what a page starting in it needs to be read.
    constexpr int overlap = pageHeaderBytes + 255 + identificationBytes;
    std::vector<juce::uint8> block ((size_t) (blockBytes + overlap));

    int channels = 0;
    juce::uint32 rate = 0;

    // Reading each stream's headers costs no more, in all, than a few more passes
    // over the file.
    auto budget = 4 * fileBytes + (1 << 22);
    std::vector<juce::uint8> setup;

    for (juce::int64 blockStart = 0; blockStart < fileBytes; blockStart += blockBytes)
    {
        const auto count = (int) juce::jmin ((juce::int64) block.size(), fileBytes - blockStart);

        if (! readAt (in, blockStart, block.data(), count))
            return false;

        const auto* bytes = block.data();
        const auto searchEnd = juce::jmin (blockBytes, count);

        for (auto* hit = bytes; hit < bytes + searchEnd;)
        {
            hit = static_cast<const juce::uint8*> (std::memchr (hit, 'O', (size_t) (bytes + searchEnd - hit)));

            if (hit == nullptr)
                break;

            const auto* page = hit++;
            const auto available = (int) (bytes + count - page);

            // Version 0, first page of its stream, and room for the segment table.
            if (available < pageHeaderBytes || std::memcmp (page, "OggS", 4) != 0 || page[4] != 0 || (page[5] & 2) == 0)
                continue;

            const int segments = page[26];
            int bodyBytes = 0;

            for (int s = 0; s < segments && pageHeaderBytes + s < available; ++s)
                bodyBytes += page[pageHeaderBytes + s];

            const auto* packet = page + pageHeaderBytes + segments;

            // A page cut off by the end of the file is no page; nor is a first page
            // of any other codec.
            if (available < pageHeaderBytes + segments + 7 || std::memcmp (packet, "\x01vorbis", 7) != 0)
                continue;

            if (bodyBytes < identificationBytes || available < pageHeaderBytes + segments + identificationBytes)
                return false;

            const int streamChannels = packet[11];
            const auto streamRate = juce::ByteOrder::littleEndianInt (packet + 12);

            if (channels == 0)
            {
                channels = streamChannels;
                rate = streamRate;
            }

            if (streamChannels == 0 || streamRate == 0 || streamChannels != channels || streamRate != rate)
                return false;

            if (! readVorbisSetup (in, fileBytes, blockStart + (page - bytes), budget, setup) || ! codebooksAreWhole (setup))
                return false;
        }
    }

    return channels > 0;
}
