#pragma once

#include <juce_core/juce_core.h>

/** The check an ".m4a" pad file passes before the demuxer sees it: the file is a whole
    MPEG-4 container, one top-level box after another from its first byte to its last.

    The first box is "ftyp"; there is exactly one "moov" (the index of every track),
    of at most 64 MB, since the demuxer keeps its tables in memory; no box reaches past
    the end of the file, so a file cut short is refused here rather than half read; no
    track claims more samples than the file could hold (the demuxer keeps an entry for
    each, so a count of billions in a few bytes would cost gigabytes); and a
    fragmented file (one "moof" after another, each adding to the index as it is
    played) is refused, as no phone or music library writes one for a song. Which
    tracks the file holds, and whether one of them is AAC or Apple Lossless, is for
    the reader to find (see M4aAudioFormat). The walk looks at a fixed number of
    boxes, however large the file. */
class Mp4ContainerCheck
{
public:
    /** True when the file's boxes are whole and as above; reads only the headers of
        the top-level boxes and of those in the index that lead to sample counts. */
    static bool isSafeToRead (juce::InputStream& in, juce::int64 fileBytes);
};
