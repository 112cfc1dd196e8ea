#pragma once

#include <juce_audio_formats/juce_audio_formats.h>

#include "PadInput.h"

#include <memory>

/** The gate every pad file passes on its way to a reader.

    JUCE's WAV and AIFF readers trust their headers: a frame of zero bits divides by
    zero, a frame wider than the buffer they convert through reads nothing for ever,
    and the metadata chunks they walk (AIFF comments and markers, WAV cue lists) can
    claim far more entries than the file holds. So a WAV or AIFF pad file is read here
    first: its format and sample-data chunks are found and checked (1 to 8 channels,
    whole-byte integer samples of 8 to 32 bits or 32-bit float, a rate up to 768 kHz,
    sample data inside the file), and JUCE's reader is then given a view of the file
    holding a plain header written from what was checked and the file's sample data,
    nothing more. It never sees the file's own header or any metadata, so opening a
    file costs the same whatever its header claims, and reading it costs what its
    samples cost. The header walk looks at a fixed number of chunks, however large the
    file; compressed data in a WAVE wrapper is refused, never handed to another reader.

    The other containers are checked before their decoders see them too. Every Vorbis
    stream in an Ogg file must have the channel count and rate of the first (its reader,
    PadOggReader, plays a chain with those of the first stream), whole headers, and
    whole codebooks in its setup header (libvorbis divides by zero after one that is
    not). A FLAC file's metadata blocks must lie inside the file and its STREAMINFO
    must claim no more samples than its frames could hold; it is read by PadFlacReader
    over a view of only the STREAMINFO and the frames, so the seek table is never seen
    and libFLAC is never asked to seek. An ".m4a" file's top-level boxes must be whole
    and hold one index of bounded size (see Mp4ContainerCheck) before the demuxer reads
    it (see M4aAudioFormat).

    A file whose reader finds not one whole frame is refused like one no reader opens. */
class PadFileCheck
{
public:
    /** A reader for the input's file from the first format that claims its extension
        and opens it, as juce::AudioFormatManager would choose one; null when no format
        can read the file safely. Every stream the reader and the checks read comes
        from the input, so cancelling it stops them at their next read. */
    static std::unique_ptr<juce::AudioFormatReader> createReaderFor (juce::AudioFormatManager& formats, PadInput& input);
};
