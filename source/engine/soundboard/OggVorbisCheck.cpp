#include "OggVorbisCheck.h"

#include <vorbis/codec.h>

#include <algorithm>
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
                if (view (position, 27) == nullptr)
                    return false;

                if (readPageAt (position))
                {
                    position += (juce::int64) page.size();
                    return true;
                }
            }

            return false;
        }

        /** Reads the page that starts at `position`; false when none does. */
        bool readPageAt (juce::int64 position)
        {
            const auto* head = view (position, 27);

            if (head == nullptr || std::memcmp (head, "OggS", 4) != 0)
                return false;

            const int segments = head[26];
            const auto* table = view (position, 27 + segments);

            if (table == nullptr)
                return false;

            int bodyBytes = 0;

            for (int s = 0; s < segments; ++s)
                bodyBytes += table[27 + s];

            const auto pageBytes = 27 + segments + bodyBytes;
            const auto* whole = view (position, pageBytes);

            if (whole == nullptr || oggChecksum (whole, (size_t) pageBytes) != juce::ByteOrder::littleEndianInt (whole + 22))
                return false;

            page.assign (whole, whole + pageBytes);
            return true;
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

    /** Follows a Vorbis comment header (the second packet) as its bytes come, however
        long it is (a cover picture can make it megabytes): the vendor string, the
        comments, each after its length, and the framing bit must all lie inside the
        packet, as libvorbis reads them. */
    class CommentHeaderWalk
    {
    public:
        void take (const juce::uint8* bytes, size_t count)
        {
            for (size_t i = 0; i < count && stage != done && stage != broken;)
            {
                if (skipping > 0)
                {
                    const auto skipped = (size_t) juce::jmin ((juce::uint64) (count - i), skipping);
                    skipping -= skipped;
                    i += skipped;
                    continue;
                }

                const auto byte = bytes[i++];

                if (stage == magic)
                {
                    stage = byte != (juce::uint8) "\x03vorbis"[got] ? broken : (++got == 7 ? vendorLength : magic);

                    if (stage == vendorLength)
                        got = 0;
                }
                else if (stage == framing)
                {
                    stage = (byte & 1) != 0 ? done : broken;
                }
                else
                {
                    value |= (juce::uint32) byte << (8 * got);

                    if (++got == 4)
                        takeLength();
                }
            }
        }

        bool isWhole() const noexcept  { return stage == done; }

    private:
        void takeLength()
        {
            if (stage == vendorLength)
            {
                skipping = value;
                stage = commentCount;
            }
            else if (stage == commentCount)
            {
                commentsLeft = value;
                stage = commentsLeft > 0 ? commentLength : framing;
            }
            else
            {
                skipping = value;
                stage = --commentsLeft > 0 ? commentLength : framing;
            }

            got = 0;
            value = 0;
        }

        enum Stage { magic, vendorLength, commentCount, commentLength, framing, done, broken };
        Stage stage = magic;
        int got = 0;
        juce::uint32 value = 0, commentsLeft = 0;
        juce::uint64 skipping = 0;
    };

    /** The three headers of the Vorbis stream whose first page starts at `firstPage`,
        gathered from the stream's pages as libogg gathers them: the identification and
        setup headers whole (legal ones are a few kilobytes), the comment header
        followed as it comes. */
    struct VorbisHeaders
    {
        std::vector<juce::uint8> identification, setup;
        CommentHeaderWalk comment;
    };

    bool readVorbisHeaders (juce::InputStream& in, juce::int64 fileBytes, juce::int64 firstPage,
                            juce::int64& budget, VorbisHeaders& headers)
    {
        constexpr size_t maxHeaderBytes = 1 << 20;
        OggPageWalk walk (in, fileBytes, budget);
        auto position = firstPage;
        juce::uint32 serial = 0, sequence = 0;
        int packets = 0;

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
                const auto* bytes = page.data() + body;

                if (packets == 1)
                {
                    headers.comment.take (bytes, lacing);
                }
                else
                {
                    auto& packet = packets == 0 ? headers.identification : headers.setup;

                    if (packet.size() + lacing > maxHeaderBytes)
                        return false;

                    packet.insert (packet.end(), bytes, bytes + lacing);
                }

                body += lacing;

                if (lacing < 255 && ++packets == 3)
                    return true;
            }
        }

        return false;
    }

    /** Whether libvorbis takes the identification and setup headers, as it does when
        the file is opened: a link it refuses makes libvorbisfile give up the whole
        file, leaving what it made for the links before behind. The comment header
        between them is an empty one (see CommentHeaderWalk for the file's own). */
    bool libvorbisTakes (std::vector<juce::uint8>& identification, std::vector<juce::uint8>& setup)
    {
        static const unsigned char emptyComment[] = { 3, 'v', 'o', 'r', 'b', 'i', 's', 0, 0, 0, 0, 0, 0, 0, 0, 1 };
        unsigned char comment[sizeof (emptyComment)];
        std::copy (std::begin (emptyComment), std::end (emptyComment), comment);

        vorbis_info info;
        vorbis_comment comments;
        vorbis_info_init (&info);
        vorbis_comment_init (&comments);

        const auto takes = [&info, &comments] (unsigned char* bytes, size_t count, int number)
        {
            ogg_packet packet {};
            packet.packet = bytes;
            packet.bytes = (long) count;
            packet.b_o_s = number == 0 ? 1 : 0;
            packet.packetno = number;
            return vorbis_synthesis_headerin (&info, &comments, &packet) == 0;
        };

        const auto taken = takes (identification.data(), identification.size(), 0)
                        && takes (comment, sizeof (comment), 1)
                        && takes (setup.data(), setup.size(), 2);

        vorbis_comment_clear (&comments);
        vorbis_info_clear (&info);
        return taken;
    }

    //==============================================================================
} // namespace

//==============================================================================
bool OggVorbisCheck::isSafeToRead (juce::InputStream& in, juce::int64 fileBytes)
{
    constexpr int pageHeaderBytes = 27;
    constexpr int identificationBytes = 30;
    constexpr int blockBytes = 1 << 16;

    // Each block also holds a page's header and segment table.
    constexpr int overlap = pageHeaderBytes + 255;
    std::vector<juce::uint8> block ((size_t) (blockBytes + overlap));

    int channels = 0;
    juce::uint32 rate = 0;

    // Reading each stream's headers costs no more, in all, than a few more passes
    // over the file.
    auto budget = 4 * fileBytes + (1 << 22);

    // The streams of one link of a chain begin on first pages that follow one another.
    // libvorbisfile refuses a link without a Vorbis stream or with two streams of one
    // serial number, and a later link it refuses costs it the memory of the ones before.
    juce::int64 linkEnd = -1;
    bool linkHasVorbis = true;
    std::vector<juce::uint32> linkSerials;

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

            const auto* candidate = hit++;
            const auto available = (int) (bytes + count - candidate);

            // Version 0 and first page of its stream.
            if (available < pageHeaderBytes || std::memcmp (candidate, "OggS", 4) != 0 || candidate[4] != 0 || (candidate[5] & 2) == 0)
                continue;

            // Only a whole page with its checksum is a page to the decoder.
            const auto pageStart = blockStart + (candidate - bytes);
            OggPageWalk walk (in, fileBytes, budget);
            const auto isPage = walk.readPageAt (pageStart);

            if (budget < 0)
                return false;

            if (! isPage)
                continue;

            const auto pageEnd = pageStart + (juce::int64) walk.page.size();

            const auto* page = walk.page.data();
            const auto serial = juce::ByteOrder::littleEndianInt (page + 14);

            if (pageStart != linkEnd)
            {
                if (! linkHasVorbis)
                    return false;

                linkHasVorbis = false;
                linkSerials.clear();
            }

            if (std::find (linkSerials.begin(), linkSerials.end(), serial) != linkSerials.end())
                return false;

            linkSerials.push_back (serial);
            linkEnd = pageEnd;

            // The first page of any other codec.
            const int segments = page[26];
            const auto bodyBytes = (int) walk.page.size() - pageHeaderBytes - segments;
            const auto* packet = page + pageHeaderBytes + segments;

            if (bodyBytes < 7 || std::memcmp (packet, "\x01vorbis", 7) != 0)
                continue;

            linkHasVorbis = true;

            if (bodyBytes < identificationBytes)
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

            VorbisHeaders headers;

            if (! readVorbisHeaders (in, fileBytes, pageStart, budget, headers) || ! headers.comment.isWhole()
                || ! codebooksAreWhole (headers.setup) || ! libvorbisTakes (headers.identification, headers.setup))
                return false;
        }
    }

    return channels > 0 && linkHasVorbis;
}
