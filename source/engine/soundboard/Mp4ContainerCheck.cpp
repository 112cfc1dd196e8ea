#include "Mp4ContainerCheck.h"

#include <cstring>

namespace
{
    constexpr int maxTopLevelBoxes = 4096;
    constexpr juce::int64 maxIndexBytes = 64 * 1024 * 1024;
    constexpr int maxIndexBoxes = 4096;

    bool isBoxType (const juce::uint8* type, const char* name) noexcept
    {
        return std::memcmp (type, name, 4) == 0;
    }

    /** Box types are four printable characters. */
    bool isPrintable (const juce::uint8* type) noexcept
    {
        for (int i = 0; i < 4; ++i)
            if (type[i] < 0x20 || type[i] > 0x7e)
                return false;

        return true;
    }

    /** Reads the header of the box at `position`, which must end by `end`: its type,
        and its size including the header. */
    bool readBoxHeader (juce::InputStream& in, juce::int64 position, juce::int64 end,
                        juce::uint8 (&type)[4], juce::int64& size, juce::int64& headerBytes)
    {
        juce::uint8 header[16];

        if (end - position < 8 || ! in.setPosition (position) || in.read (header, 8) != 8)
            return false;

        std::memcpy (type, header + 4, 4);
        size = (juce::int64) juce::ByteOrder::bigEndianInt (header);
        headerBytes = 8;

        if (size == 1)
        {
            if (in.read (header + 8, 8) != 8)
                return false;

            const auto large = juce::ByteOrder::bigEndianInt64 (header + 8);

            if (large > (juce::uint64) (end - position))
                return false;

            size = (juce::int64) large;
            headerBytes = 16;
        }
        else if (size == 0)
        {
            size = end - position;   // the last box, to the end of what holds it
        }

        return isPrintable (type) && size >= headerBytes && size <= end - position;
    }

    /** The boxes inside the index that lead to a track's sample sizes. A table of
        sample sizes holds four bytes a sample; one that gives every sample the same
        size holds none, and its count could then name billions of samples (the
        demuxer keeps an entry for each) in a few bytes: those samples must fit in the
        file. */
    bool areSampleCountsPossible (juce::InputStream& in, juce::int64 position, juce::int64 end,
                                  juce::int64 fileBytes, int depth, int& boxes)
    {
        while (position < end)
        {
            juce::uint8 type[4];
            juce::int64 size = 0, headerBytes = 0;

            if (++boxes > maxIndexBoxes || ! readBoxHeader (in, position, end, type, size, headerBytes))
                return false;

            const auto body = position + headerBytes;

            if (isBoxType (type, "trak") || isBoxType (type, "mdia") || isBoxType (type, "minf") || isBoxType (type, "stbl"))
            {
                if (depth == 4 || ! areSampleCountsPossible (in, body, position + size, fileBytes, depth + 1, boxes))
                    return false;
            }
            else if (isBoxType (type, "stsz"))
            {
                juce::uint8 fields[12];

                if (size - headerBytes < 12 || ! in.setPosition (body) || in.read (fields, 12) != 12)
                    return false;

                const auto sampleSize = (juce::int64) juce::ByteOrder::bigEndianInt (fields + 4);
                const auto count = (juce::int64) juce::ByteOrder::bigEndianInt (fields + 8);

                if (sampleSize == 0 ? count * 4 > size - headerBytes - 12 : count > fileBytes / sampleSize)
                    return false;
            }

            position += size;
        }

        return true;
    }
} // namespace

bool Mp4ContainerCheck::isSafeToRead (juce::InputStream& in, juce::int64 fileBytes)
{
    juce::int64 position = 0;
    int indexes = 0;

    for (int boxes = 0; position < fileBytes; ++boxes)
    {
        juce::uint8 type[4];
        juce::int64 size = 0, headerBytes = 0;

        if (boxes == maxTopLevelBoxes || ! readBoxHeader (in, position, fileBytes, type, size, headerBytes)
            || (boxes == 0) != isBoxType (type, "ftyp") || isBoxType (type, "moof"))
            return false;

        if (isBoxType (type, "moov"))
        {
            int indexBoxes = 0;

            if (++indexes > 1 || size > maxIndexBytes
                || ! areSampleCountsPossible (in, position + headerBytes, position + size, fileBytes, 0, indexBoxes))
                return false;
        }

        position += size;
    }

    return indexes == 1;
}
