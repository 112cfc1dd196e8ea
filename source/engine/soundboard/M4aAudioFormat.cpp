#include "M4aAudioFormat.h"

#include "PadInput.h"

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/avutil.h>
}

#include <cstring>
#include <dlfcn.h>
#include <limits>
#include <vector>

namespace
{
    /** libavformat, libavcodec and libavutil, loaded at the first ".m4a" file opened
        rather than with the program: they bring over a hundred libraries of their own,
        which would cost every start of the program and every host's scan of the
        plug-in. They are never unloaded (a reader thread let go may still be in them). */
    class LibAv
    {
    public:
        #define ZORVIK_LIBAV_FUNCTIONS(X) \
        X (util, av_dict_free) \
        X (util, av_dict_set) \
        X (util, av_frame_alloc) \
        X (util, av_frame_free) \
        X (util, av_free) \
        X (util, av_freep) \
        X (util, av_get_packed_sample_fmt) \
        X (util, av_malloc) \
        X (util, av_rescale_q) \
        X (util, av_sample_fmt_is_planar) \
        X (util, av_strdup) \
        X (codec, av_packet_alloc) \
        X (codec, av_packet_free) \
        X (codec, av_packet_unref) \
        X (codec, avcodec_alloc_context3) \
        X (codec, avcodec_find_decoder) \
        X (codec, avcodec_free_context) \
        X (codec, avcodec_open2) \
        X (codec, avcodec_parameters_to_context) \
        X (codec, avcodec_receive_frame) \
        X (codec, avcodec_send_packet) \
        X (format, av_find_input_format) \
        X (format, av_read_frame) \
        X (format, avformat_alloc_context) \
        X (format, avformat_close_input) \
        X (format, avformat_open_input) \
        X (format, avio_alloc_context) \
        X (format, avio_context_free)

        #define ZORVIK_LIBAV_DECLARE(library, name) decltype (&::name) name = nullptr;
        ZORVIK_LIBAV_FUNCTIONS (ZORVIK_LIBAV_DECLARE)
        #undef ZORVIK_LIBAV_DECLARE

        /** The libraries, or null when they cannot be loaded: then no ".m4a" file opens. */
        static const LibAv* get()
        {
            static const LibAv instance;
            return instance.isLoaded ? &instance : nullptr;
        }

    private:
        LibAv()
        {
            void* util = open ("libavutil.so.", LIBAVUTIL_VERSION_MAJOR);
            void* codec = open ("libavcodec.so.", LIBAVCODEC_VERSION_MAJOR);
            void* format = open ("libavformat.so.", LIBAVFORMAT_VERSION_MAJOR);

            if (util == nullptr || codec == nullptr || format == nullptr)
                return;

            isLoaded = true;

            #define ZORVIK_LIBAV_RESOLVE(library, name) \
                name = reinterpret_cast<decltype (name)> (::dlsym (library, #name)); \
                isLoaded = isLoaded && name != nullptr;
            ZORVIK_LIBAV_FUNCTIONS (ZORVIK_LIBAV_RESOLVE)
            #undef ZORVIK_LIBAV_RESOLVE
        }

        /** The version the program was built against, and no other. */
        static void* open (const char* name, int major)
        {
            return ::dlopen ((juce::String (name) + juce::String (major)).toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        }

        bool isLoaded = false;
    };

    #undef ZORVIK_LIBAV_FUNCTIONS

    constexpr int ioBufferBytes = 32 * 1024;
    constexpr int maxChannels = 8;
    constexpr int maxSampleRate = 768000;

    // Apple's own writers put 4096 samples in an Apple Lossless frame; a header may
    // claim up to sixteen million, which the decoder would then allocate per channel.
    constexpr juce::uint32 maxLosslessFrameSamples = 65536;

    // A demuxed packet that decodes to nothing is skipped; this many in a row end the
    // track, so a file of damaged packets costs a bounded amount of work per read.
    constexpr int maxPacketsWithoutAFrame = 256;

    // The demuxer reads no more tracks than this from a file's header.
    constexpr const char* maxTracks = "16";

    /** What the library's I/O callbacks read from: the reader's stream, and whether a
        read failed before the end of the file (a read error, or a cancelled input),
        which must not be taken for the end of the track. */
    struct Source
    {
        juce::InputStream* stream = nullptr;
        bool readFailed = false;
    };

    int readPacket (void* opaque, uint8_t* buffer, int numBytes)
    {
        auto& source = *static_cast<Source*> (opaque);
        const auto got = source.stream->read (buffer, numBytes);

        if (got > 0)
            return got;

        if (PadInput::isAtItsEnd (*source.stream))
            return AVERROR_EOF;

        source.readFailed = true;
        return AVERROR (EIO);
    }

    int64_t seekStream (void* opaque, int64_t offset, int whence)
    {
        auto& stream = *static_cast<Source*> (opaque)->stream;
        const auto total = stream.getTotalLength();
        whence &= ~AVSEEK_FORCE;

        if (whence == AVSEEK_SIZE)
            return total >= 0 ? total : AVERROR (ENOSYS);

        juce::int64 base = 0;

        if (whence == SEEK_CUR)
            base = stream.getPosition();
        else if (whence == SEEK_END)
            base = total;
        else if (whence != SEEK_SET)
            return AVERROR (EINVAL);

        if (base < 0 || (offset < 0 && -offset > base) || (offset > 0 && offset > std::numeric_limits<juce::int64>::max() - base))
            return AVERROR (EINVAL);

        if (! stream.setPosition (base + offset))
            return AVERROR (EIO);

        return stream.getPosition();
    }

    /** Files name other files (external media references, chapters kept elsewhere);
        none is ever opened, whatever the name. */
    int refuseToOpen (AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**)
    {
        return AVERROR (EPERM);
    }

    bool isLosslessFrameSizeSafe (const AVCodecParameters& parameters)
    {
        const auto* data = parameters.extradata;
        const auto size = parameters.extradata_size;

        // The specific config, behind an atom header of its own or not.
        const auto offset = size >= 12 && std::memcmp (data + 4, "alac", 4) == 0 ? 12 : 0;

        if (data == nullptr || size < offset + 4)
            return false;

        const auto frameSamples = juce::ByteOrder::bigEndianInt (data + offset);
        return frameSamples >= 1 && frameSamples <= maxLosslessFrameSamples;
    }

    //==============================================================================
    /** One pass of the demuxer and the decoder over the stream, from its start. */
    class Decoding
    {
    public:
        Decoding (const LibAv& libraries, juce::InputStream& stream)
            : libav (libraries)
        {
            source.stream = &stream;
        }

        ~Decoding()
        {
            libav.av_frame_free (&frame);
            libav.av_packet_free (&packet);
            libav.avcodec_free_context (&codec);
            libav.avformat_close_input (&format);

            if (io != nullptr)
            {
                libav.av_freep (&io->buffer);
                libav.avio_context_free (&io);
            }
        }

        /** Opens the first AAC or Apple Lossless track and decodes its first frame. */
        bool open()
        {
            if (! source.stream->setPosition (0))
                return false;

            auto* buffer = static_cast<unsigned char*> (libav.av_malloc (ioBufferBytes));

            if (buffer == nullptr)
                return false;

            io = libav.avio_alloc_context (buffer, ioBufferBytes, 0, &source, readPacket, nullptr, seekStream);

            if (io == nullptr)
            {
                libav.av_free (buffer);
                return false;
            }

            format = libav.avformat_alloc_context();

            if (format == nullptr)
                return false;

            format->pb = io;
            format->flags |= AVFMT_FLAG_CUSTOM_IO;
            format->io_open = refuseToOpen;
            format->format_whitelist = libav.av_strdup ("mov,mp4,m4a,3gp,3g2,mj2");
            format->codec_whitelist = libav.av_strdup ("aac,alac");
            format->protocol_whitelist = libav.av_strdup ("none");

            AVDictionary* options = nullptr;
            libav.av_dict_set (&options, "max_streams", maxTracks, 0);
            libav.av_dict_set (&options, "enable_drefs", "0", 0);
            libav.av_dict_set (&options, "use_absolute_path", "0", 0);
            libav.av_dict_set (&options, "ignore_chapters", "1", 0);
            const auto opened = libav.avformat_open_input (&format, "", libav.av_find_input_format ("mov"), &options);
            libav.av_dict_free (&options);

            if (opened < 0)
                return false;   // the context is freed already, the I/O context is ours

            for (unsigned int i = 0; i < format->nb_streams; ++i)
            {
                const auto& parameters = *format->streams[i]->codecpar;
                const auto isWanted = track < 0 && parameters.codec_type == AVMEDIA_TYPE_AUDIO
                                   && (parameters.codec_id == AV_CODEC_ID_AAC || parameters.codec_id == AV_CODEC_ID_ALAC);

                if (isWanted)
                    track = (int) i;
                else
                    format->streams[i]->discard = AVDISCARD_ALL;
            }

            if (track < 0)
                return false;

            const auto& stream = *format->streams[track];

            if (stream.codecpar->codec_id == AV_CODEC_ID_ALAC && ! isLosslessFrameSizeSafe (*stream.codecpar))
                return false;

            const auto* decoder = libav.avcodec_find_decoder (stream.codecpar->codec_id);

            if (decoder == nullptr || (codec = libav.avcodec_alloc_context3 (decoder)) == nullptr
                || libav.avcodec_parameters_to_context (codec, stream.codecpar) < 0)
                return false;

            codec->thread_count = 1;
            codec->pkt_timebase = stream.time_base;

            if (libav.avcodec_open2 (codec, decoder, nullptr) < 0
                || (packet = libav.av_packet_alloc()) == nullptr || (frame = libav.av_frame_alloc()) == nullptr)
                return false;

            return nextFrame();
        }

        /** Decodes the next frame into getFrame(); false once the track ends or stops
            decoding. */
        bool nextFrame()
        {
            for (int packets = 0; packets < maxPacketsWithoutAFrame;)
            {
                const auto received = libav.avcodec_receive_frame (codec, frame);

                if (received == 0)
                {
                    if (frame->nb_samples > 0)
                        return true;

                    ++packets;
                    continue;
                }

                if (received == AVERROR_EOF || flushed)
                    return false;

                if (received != AVERROR (EAGAIN))
                {
                    ++packets;
                    continue;
                }

                ++packets;

                if (libav.av_read_frame (format, packet) < 0)
                {
                    // Whatever the decoder still holds comes out before its end.
                    libav.avcodec_send_packet (codec, nullptr);
                    flushed = true;
                    continue;
                }

                // A packet the decoder refuses is skipped.
                if (packet->stream_index == track)
                    libav.avcodec_send_packet (codec, packet);

                libav.av_packet_unref (packet);
            }

            return false;
        }

        const AVFrame& getFrame() const noexcept     { return *frame; }
        int getFrameChannels() const noexcept        { return frame->ch_layout.nb_channels; }

        /** The track's length in frames at the given rate, or -1 when it does not say. */
        juce::int64 getTrackLength (int rate) const noexcept
        {
            const auto& stream = *format->streams[track];

            if (stream.duration == AV_NOPTS_VALUE || stream.duration <= 0
                || stream.time_base.num <= 0 || stream.time_base.den <= 0)
                return -1;

            return libav.av_rescale_q (stream.duration, stream.time_base, AVRational { 1, rate });
        }

        /** True when the last read of the file failed before its end. */
        bool didReadFail() const noexcept            { return source.readFailed; }

    private:
        const LibAv& libav;
        Source source;
        AVIOContext* io = nullptr;
        AVFormatContext* format = nullptr;
        AVCodecContext* codec = nullptr;
        AVPacket* packet = nullptr;
        AVFrame* frame = nullptr;
        int track = -1;
        bool flushed = false;

        JUCE_DECLARE_NON_COPYABLE (Decoding)
    };

    using Converter = float (*) (const uint8_t* plane, size_t index);

    /** Reads one sample of a decoded frame as a float; null for a layout no decoder
        used here gives. */
    Converter converterFor (AVSampleFormat packedFormat)
    {
        if (packedFormat == AV_SAMPLE_FMT_FLT)
            return [] (const uint8_t* p, size_t i) { return reinterpret_cast<const float*> (p)[i]; };

        if (packedFormat == AV_SAMPLE_FMT_DBL)
            return [] (const uint8_t* p, size_t i) { return (float) reinterpret_cast<const double*> (p)[i]; };

        if (packedFormat == AV_SAMPLE_FMT_S16)
            return [] (const uint8_t* p, size_t i) { return (float) reinterpret_cast<const int16_t*> (p)[i] / 32768.0f; };

        if (packedFormat == AV_SAMPLE_FMT_S32)
            return [] (const uint8_t* p, size_t i) { return (float) ((double) reinterpret_cast<const int32_t*> (p)[i] / 2147483648.0); };

        if (packedFormat == AV_SAMPLE_FMT_U8)
            return [] (const uint8_t* p, size_t i) { return ((float) p[i] - 128.0f) / 128.0f; };

        return nullptr;
    }

    //==============================================================================
    class M4aReader : public juce::AudioFormatReader
    {
    public:
        M4aReader (const LibAv& libraries, juce::InputStream* stream, const juce::String& nameOfFormat)
            : juce::AudioFormatReader (stream, nameOfFormat), libav (libraries)
        {
        }

        bool open()
        {
            decoding = std::make_unique<Decoding> (libav, *input);

            if (! decoding->open())
                return false;

            const auto& frame = decoding->getFrame();
            const auto channels = decoding->getFrameChannels();

            if (channels < 1 || channels > maxChannels || frame.sample_rate < 1 || frame.sample_rate > maxSampleRate)
                return false;

            sampleRate = (double) frame.sample_rate;
            numChannels = (unsigned int) channels;
            bitsPerSample = 32;
            usesFloatingPointData = true;

            const auto trackLength = decoding->getTrackLength (frame.sample_rate);
            lengthInSamples = trackLength > 0 ? trackLength : std::numeric_limits<juce::int64>::max();
            return takeFrame();
        }

        bool readSamples (int* const* destChannels, int numDestChannels, int startOffsetInDestBuffer,
                          juce::int64 startSampleInFile, int numSamples) override
        {
            // A read that fails before the end of the file is tried again at once, so a
            // read error that passes costs nothing; after that the rest of this read is
            // silent, and the next one starts over to where it is wanted.
            for (int tries = 0; tries < 2 && numSamples > 0 && startSampleInFile < lengthInSamples; ++tries)
            {
                if (startSampleInFile < position || position < 0)
                    startOver();

                while (position >= 0 && position < startSampleInFile && haveSamples())
                {
                    const auto skipped = (int) juce::jmin ((juce::int64) (frameSamples - frameTaken), startSampleInFile - position);
                    frameTaken += skipped;
                    position += skipped;
                }

                while (numSamples > 0 && position == startSampleInFile && position < lengthInSamples && haveSamples())
                {
                    const auto count = (int) juce::jmin ((juce::int64) juce::jmin (numSamples, frameSamples - frameTaken),
                                                         lengthInSamples - position);

                    for (int ch = 0; ch < numDestChannels; ++ch)
                    {
                        if (destChannels[ch] == nullptr)
                            continue;

                        auto* dest = reinterpret_cast<float*> (destChannels[ch]) + startOffsetInDestBuffer;

                        if (ch < (int) numChannels)
                            std::memcpy (dest, samples.data() + (size_t) ch * (size_t) frameSamples + (size_t) frameTaken,
                                         (size_t) count * sizeof (float));
                        else
                            juce::FloatVectorOperations::clear (dest, count);
                    }

                    frameTaken += count;
                    startOffsetInDestBuffer += count;
                    numSamples -= count;
                    startSampleInFile += count;
                    position += count;
                }
            }

            // Past the end, after a decoding error or a failed read the rest is silence.
            PadInput::silenceRest (destChannels, numDestChannels, startOffsetInDestBuffer, numSamples);

            return true;
        }

    private:
        /** Decoding again from the first frame; the position is -1 when that fails. */
        void startOver()
        {
            const auto wasAt = position;
            position = -1;
            frameSamples = frameTaken = 0;
            decoding = std::make_unique<Decoding> (libav, *input);

            if (decoding->open() && decoding->getFrame().sample_rate == (int) sampleRate
                && decoding->getFrameChannels() == (int) numChannels && takeFrame())
            {
                position = 0;
                return;
            }

            decoding.reset();
            noteFailedRead (juce::jmax ((juce::int64) 0, wasAt));
        }

        /** True when the current frame has samples left, decoding the next one if it
            has none. At the end of what decodes the length becomes the position, unless
            a read of the file failed on the way: then the position is lost (the next
            read starts over), and only failures that go on without new ground being
            won end the track there. */
        bool haveSamples()
        {
            if (frameTaken < frameSamples)
                return true;

            if (decoding != nullptr && decoding->nextFrame())
            {
                const auto& frame = decoding->getFrame();

                // A later frame of another format ends the track instead of changing
                // what the samples mean.
                if (frame.sample_rate == (int) sampleRate && decoding->getFrameChannels() == (int) numChannels && takeFrame())
                    return true;
            }
            else if (decoding != nullptr && decoding->didReadFail())
            {
                noteFailedRead (position);
                position = -1;
                return false;
            }

            lengthInSamples = juce::jmin (lengthInSamples, position);
            return false;
        }

        void noteFailedRead (juce::int64 where)
        {
            if (++failedReads >= PadInput::failedReadsBeforeEnd)
                lengthInSamples = juce::jmin (lengthInSamples, juce::jmax (where, furthest));
        }

        /** Converts the decoded frame to float, one channel after another. */
        bool takeFrame()
        {
            const auto& frame = decoding->getFrame();
            const auto count = frame.nb_samples;
            const auto channels = (int) numChannels;
            const auto format = (AVSampleFormat) frame.format;
            const auto planar = libav.av_sample_fmt_is_planar (format) != 0;
            const auto convert = converterFor (libav.av_get_packed_sample_fmt (format));

            if (convert == nullptr)
                return false;

            samples.resize ((size_t) count * (size_t) channels);

            for (int ch = 0; ch < channels; ++ch)
            {
                auto* out = samples.data() + (size_t) ch * (size_t) count;
                const auto* plane = frame.extended_data[planar ? ch : 0];
                const auto step = (size_t) (planar ? 1 : channels);
                const auto first = (size_t) (planar ? 0 : ch);

                for (int i = 0; i < count; ++i)
                    out[i] = convert (plane, first + (size_t) i * step);
            }

            frameSamples = count;
            frameTaken = 0;

            if (position >= 0 && position + count > furthest)
            {
                furthest = position + count;
                failedReads = 0;
            }

            return true;
        }

        const LibAv& libav;
        std::unique_ptr<Decoding> decoding;
        std::vector<float> samples;     // the current frame, one channel after another
        int frameSamples = 0, frameTaken = 0;
        juce::int64 position = 0;       // of the next sample the frame gives; -1 when lost
        juce::int64 furthest = 0;       // the furthest any decoding has got
        int failedReads = 0;
    };
} // namespace

//==============================================================================
M4aAudioFormat::M4aAudioFormat()  : juce::AudioFormat ("M4A file", ".m4a") {}
M4aAudioFormat::~M4aAudioFormat() = default;

juce::Array<int> M4aAudioFormat::getPossibleSampleRates()
{
    return { 8000, 11025, 12000, 16000, 22050, 24000, 32000, 44100, 48000, 88200, 96000 };
}

juce::AudioFormatReader* M4aAudioFormat::createReaderFor (juce::InputStream* sourceStream, bool deleteStreamIfOpeningFails)
{
    if (sourceStream == nullptr)
        return nullptr;

    const auto* libav = LibAv::get();

    if (libav == nullptr)
    {
        if (deleteStreamIfOpeningFails)
            delete sourceStream;

        return nullptr;
    }

    auto reader = std::make_unique<M4aReader> (*libav, sourceStream, getFormatName());

    if (reader->open())
        return reader.release();

    if (! deleteStreamIfOpeningFails)
        reader->input = nullptr;

    return nullptr;
}
