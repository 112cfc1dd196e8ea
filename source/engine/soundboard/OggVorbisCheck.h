#pragma once

#include <juce_core/juce_core.h>

/** The check an Ogg Vorbis pad file passes before PadOggReader (and libvorbis) sees
    it: every Vorbis stream in the file has the channel count and rate of the first,
    its three headers are whole as libvorbis reads them, and every codebook in their
    setup headers is whole; every link of a chain holds a Vorbis stream.

    A logical stream begins on a page flagged as a stream's first, whose packet is,
    for Vorbis, its identification header: "\x01vorbis", a version, the channel count
    and the rate. A chained file holds one logical stream after another, and the
    reader plays them all with the channels and rate of the first one it meets.
    libvorbisfile reads the headers of every link when it opens a file, and a later
    link it refuses leaves what it made for the earlier ones behind. The decoder looks
    for pages again wherever a file is damaged, so the whole file is searched for the
    capture pattern rather than walked from one page to the next: no first page it
    could find is missed. That costs one pass over the file, the same as reading it. */
class OggVorbisCheck
{
public:
    /** True when the file's streams are safe to decode; reads the file once, and the
        headers of each stream. */
    static bool isSafeToRead (juce::InputStream& in, juce::int64 fileBytes);
};
