#pragma once

#include <juce_core/juce_core.h>

extern "C"
{
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
}

#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

/** ".m4a" files made here with libavcodec's own encoders and libavformat's MPEG-4
    muxer, as a phone or a music library writes them: the tests and the fuzz seeds
    need no file from anywhere else. */
namespace testsupport::m4a
{
    using Tone = std::function<float (int channel, int index)>;

    /** A seekable output in memory: the muxer goes back to write the sizes. */
    struct MemoryOutput
    {
        std::vector<std::uint8_t> bytes;
        std::int64_t position = 0;

        static int write (void* opaque, std::uint8_t* data, int size)
        {
            auto& out = *static_cast<MemoryOutput*> (opaque);
            const auto end = (size_t) out.position + (size_t) size;

            if (out.bytes.size() < end)
                out.bytes.resize (end);

            std::memcpy (out.bytes.data() + out.position, data, (size_t) size);
            out.position = (std::int64_t) end;
            return size;
        }

        static std::int64_t seek (void* opaque, std::int64_t offset, int whence)
        {
            auto& out = *static_cast<MemoryOutput*> (opaque);
            whence &= ~AVSEEK_FORCE;

            if (whence == AVSEEK_SIZE)
                return (std::int64_t) out.bytes.size();

            const auto base = whence == SEEK_CUR ? out.position : whence == SEEK_END ? (std::int64_t) out.bytes.size() : 0;
            out.position = base + offset;
            return out.position;
        }
    };

    /** A muxer of the given format writing into memory; its streams are added by the
        caller. */
    class Muxer
    {
    public:
        explicit Muxer (const char* formatName)
        {
            // The encoders' and muxer's notes on what they did are not wanted in a test's output.
            av_log_set_level (AV_LOG_ERROR);
            avformat_alloc_output_context2 (&context, nullptr, formatName, "pad.m4a");
            auto* buffer = static_cast<unsigned char*> (av_malloc (4096));
            io = avio_alloc_context (buffer, 4096, 1, &output, nullptr, MemoryOutput::write, MemoryOutput::seek);
            context->pb = io;
        }

        ~Muxer()
        {
            avformat_free_context (context);
            av_freep (&io->buffer);
            avio_context_free (&io);
        }

        juce::MemoryBlock finish()
        {
            av_write_trailer (context);
            avio_flush (io);
            return { output.bytes.data(), output.bytes.size() };
        }

        AVFormatContext* context = nullptr;

    private:
        AVIOContext* io = nullptr;
        MemoryOutput output;
    };

    /** `frames` frames of the tone encoded with the codec (AV_CODEC_ID_AAC or
        AV_CODEC_ID_ALAC) in an ".m4a" file; Apple Lossless keeps `bits` bits (16 or
        24) of each sample. `movFlags` are the muxer's, such as "frag_keyframe+empty_moov"
        for a fragmented file. */
    inline juce::MemoryBlock audioFile (AVCodecID codecId, int channels, int rate, int frames, const Tone& tone, int bits = 16,
                                        const char* movFlags = nullptr)
    {
        const auto* encoder = avcodec_find_encoder (codecId);
        auto* codec = avcodec_alloc_context3 (encoder);
        codec->sample_fmt = codecId == AV_CODEC_ID_ALAC ? (bits > 16 ? AV_SAMPLE_FMT_S32P : AV_SAMPLE_FMT_S16P) : AV_SAMPLE_FMT_FLTP;
        codec->bits_per_raw_sample = bits;
        codec->sample_rate = rate;
        av_channel_layout_default (&codec->ch_layout, channels);
        codec->bit_rate = 64000 * channels;
        codec->time_base = { 1, rate };

        Muxer muxer ("ipod");
        codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        avcodec_open2 (codec, encoder, nullptr);

        auto* stream = avformat_new_stream (muxer.context, nullptr);
        avcodec_parameters_from_context (stream->codecpar, codec);
        stream->time_base = { 1, rate };

        AVDictionary* options = nullptr;

        if (movFlags != nullptr)
            av_dict_set (&options, "movflags", movFlags, 0);

        const auto written = avformat_write_header (muxer.context, &options);
        av_dict_free (&options);

        if (written < 0)
        {
            avcodec_free_context (&codec);
            return {};
        }

        auto* frame = av_frame_alloc();
        auto* packet = av_packet_alloc();

        const auto drain = [&]
        {
            while (avcodec_receive_packet (codec, packet) == 0)
            {
                av_packet_rescale_ts (packet, codec->time_base, stream->time_base);
                packet->stream_index = 0;
                av_interleaved_write_frame (muxer.context, packet);
            }
        };

        for (int start = 0; start < frames; start += codec->frame_size)
        {
            frame->nb_samples = juce::jmin (codec->frame_size, frames - start);
            frame->format = codec->sample_fmt;
            frame->sample_rate = rate;
            av_channel_layout_copy (&frame->ch_layout, &codec->ch_layout);
            av_frame_get_buffer (frame, 0);
            frame->pts = start;

            for (int ch = 0; ch < channels; ++ch)
                for (int i = 0; i < frame->nb_samples; ++i)
                {
                    const auto value = juce::jlimit (-1.0f, 1.0f, tone (ch, start + i));

                    if (codec->sample_fmt == AV_SAMPLE_FMT_FLTP)
                        reinterpret_cast<float*> (frame->data[ch])[i] = value;
                    else if (codec->sample_fmt == AV_SAMPLE_FMT_S16P)
                        reinterpret_cast<std::int16_t*> (frame->data[ch])[i] = (std::int16_t) juce::roundToInt (value * 32767.0f);
                    else
                        reinterpret_cast<std::int32_t*> (frame->data[ch])[i] = juce::roundToInt (value * 8388607.0f) * 256;
                }

            avcodec_send_frame (codec, frame);
            av_frame_unref (frame);
            drain();
        }

        avcodec_send_frame (codec, nullptr);
        drain();

        auto file = muxer.finish();
        av_packet_free (&packet);
        av_frame_free (&frame);
        avcodec_free_context (&codec);
        return file;
    }

    /** A valid MPEG-4 file whose only track is of the given kind and codec, its
        packets filled with a pattern: the demuxer lists the track, which no decoder
        is asked to read. */
    inline juce::MemoryBlock fileOfOneTrack (AVMediaType type, AVCodecID codecId)
    {
        Muxer muxer ("mp4");
        auto* stream = avformat_new_stream (muxer.context, nullptr);
        auto& parameters = *stream->codecpar;
        parameters.codec_type = type;
        parameters.codec_id = codecId;

        if (type == AVMEDIA_TYPE_VIDEO)
        {
            parameters.width = 64;
            parameters.height = 48;
            stream->time_base = { 1, 25 };
        }
        else
        {
            parameters.sample_rate = 44100;
            parameters.frame_size = 1152;
            av_channel_layout_default (&parameters.ch_layout, 2);
            stream->time_base = { 1, 44100 };
        }

        if (avformat_write_header (muxer.context, nullptr) < 0)
            return {};

        auto* packet = av_packet_alloc();

        for (int i = 0; i < 10; ++i)
        {
            av_new_packet (packet, 200);
            std::memset (packet->data, 0x5a + i, 200);
            packet->pts = packet->dts = i * (type == AVMEDIA_TYPE_VIDEO ? 1 : 1152);
            packet->duration = type == AVMEDIA_TYPE_VIDEO ? 1 : 1152;
            packet->flags = AV_PKT_FLAG_KEY;
            av_interleaved_write_frame (muxer.context, packet);
        }

        av_packet_free (&packet);
        return muxer.finish();
    }
} // namespace testsupport::m4a
