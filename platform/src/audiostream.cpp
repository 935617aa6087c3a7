// Audio files decoded as they play, through FFmpeg.
//
// The container is read through our own I/O over the files group, so no
// name is ever parsed as a URL or protocol, only allowed demuxers may take
// the file, and any attempt of a demuxer to open a second file or address is
// refused.
#include "platform/audiostream.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/channel_layout.h>
#include <libswresample/swresample.h>
}

#include <algorithm>
#include <cstring>

#include "mediainput.h"

namespace plat {

class mediastream : public streamsource {
public:
    ~mediastream() override;
    bool open();
    streamchunk produce(int16_t* out, size_t frames) override;
    int rewind() override;

    mediainput in;

private:
    bool decodemore();
    bool convert(const AVFrame* f);
    bool setupconverter(const AVFrame* f);
    void widen(int got);

    AVFormatContext* format = nullptr;  // in's
    AVCodecContext* codec = nullptr;
    SwrContext* swr = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* frame = nullptr;
    int stream = -1;
    // What the converter was set up for.
    int swrrate = 0;
    int swrformat = -1;
    AVChannelLayout swrlayout{};
    bool mono = false;
    std::vector<int16_t> pending;  // converted frames not handed out yet
    size_t pendingat = 0;          // samples
    bool demuxdone = false;
    bool flushed = false;
    bool drained = false;
};

mediastream::~mediastream() {
    if (swr) swr_free(&swr);
    av_channel_layout_uninit(&swrlayout);
    if (codec) avcodec_free_context(&codec);
    if (packet) av_packet_free(&packet);
    if (frame) av_frame_free(&frame);
}

bool mediastream::open() {
    format = in.format;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return false;
    codec = avcodec_alloc_context3(decoder);
    if (!codec) return false;
    if (avcodec_parameters_to_context(codec, format->streams[stream]->codecpar) < 0) return false;
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
    if (codec->sample_rate <= 0 || codec->sample_rate > 768000) return false;
    if (codec->ch_layout.nb_channels <= 0 || codec->ch_layout.nb_channels > 64) return false;
    packet = av_packet_alloc();
    frame = av_frame_alloc();
    return packet && frame;
}

bool mediastream::setupconverter(const AVFrame* f) {
    AVChannelLayout layout{};
    if (f->ch_layout.order != AV_CHANNEL_ORDER_UNSPEC && f->ch_layout.nb_channels > 0) {
        if (av_channel_layout_copy(&layout, &f->ch_layout) < 0) return false;
    } else {
        int n = f->ch_layout.nb_channels > 0 ? f->ch_layout.nb_channels : codec->ch_layout.nb_channels;
        if (n <= 0 || n > 64) return false;
        av_channel_layout_default(&layout, n);
    }
    if (swr && swrrate == f->sample_rate && swrformat == f->format && !av_channel_layout_compare(&swrlayout, &layout)) {
        av_channel_layout_uninit(&layout);
        return true;
    }
    if (f->sample_rate <= 0 || f->sample_rate > 768000) {
        av_channel_layout_uninit(&layout);
        return false;
    }
    if (swr) swr_free(&swr);
    // Mono is converted as mono and then given to both channels at its own
    // level, as wave sounds are.
    mono = layout.nb_channels == 1;
    AVChannelLayout target{};
    av_channel_layout_default(&target, mono ? 1 : 2);
    int r = swr_alloc_set_opts2(&swr, &target, AV_SAMPLE_FMT_S16, audiorate, &layout, AVSampleFormat(f->format),
                                f->sample_rate, 0, nullptr);
    if (r < 0 || swr_init(swr) < 0) {
        if (swr) swr_free(&swr);
        av_channel_layout_uninit(&layout);
        return false;
    }
    av_channel_layout_uninit(&swrlayout);
    swrlayout = layout;
    swrrate = f->sample_rate;
    swrformat = f->format;
    return true;
}

bool mediastream::convert(const AVFrame* f) {
    if (!setupconverter(f)) return false;
    int room = swr_get_out_samples(swr, f->nb_samples);
    if (room <= 0) return true;
    pending.resize(size_t(room) * 2);
    pendingat = 0;
    uint8_t* outp = reinterpret_cast<uint8_t*>(pending.data());
    int got = swr_convert(swr, &outp, room, const_cast<const uint8_t**>(f->extended_data), f->nb_samples);
    widen(got);
    return got >= 0;
}

// The converter's output, got frames, as stereo in pending.
void mediastream::widen(int got) {
    size_t n = got > 0 ? size_t(got) : 0;
    if (mono)
        for (size_t i = n; i-- > 0;) pending[i * 2] = pending[i * 2 + 1] = pending[i];
    pending.resize(n * 2);
}

// Decodes until there are converted frames, or the stream is over.
bool mediastream::decodemore() {
    while (!drained) {
        int r = avcodec_receive_frame(codec, frame);
        if (r == 0) {
            bool ok = convert(frame);
            av_frame_unref(frame);
            if (!ok) {
                drained = true;
                return false;
            }
            if (!pending.empty()) return true;
            continue;
        }
        if (r != AVERROR(EAGAIN)) {
            // The end (or a decoder that gives up): what the converter holds
            // comes last.
            drained = true;
            if (swr) {
                int room = swr_get_out_samples(swr, 0);
                if (room > 0) {
                    pending.resize(size_t(room) * 2);
                    pendingat = 0;
                    uint8_t* outp = reinterpret_cast<uint8_t*>(pending.data());
                    int got = swr_convert(swr, &outp, room, nullptr, 0);
                    widen(got);
                }
            }
            return !pending.empty();
        }
        if (demuxdone) {
            if (flushed) {
                drained = true;
                continue;
            }
            avcodec_send_packet(codec, nullptr);
            flushed = true;
            continue;
        }
        if (av_read_frame(format, packet) < 0) {
            demuxdone = true;
            continue;
        }
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);  // a bad packet is skipped
        av_packet_unref(packet);
    }
    return false;
}

streamchunk mediastream::produce(int16_t* out, size_t frames) {
    streamchunk c;
    while (c.frames < frames) {
        if (pendingat >= pending.size()) {
            pending.clear();
            pendingat = 0;
            if (!decodemore()) {
                c.ended = true;
                break;
            }
        }
        size_t take = std::min((pending.size() - pendingat) / 2, frames - c.frames);
        std::memcpy(out + c.frames * 2, pending.data() + pendingat, take * 4);
        pendingat += take * 2;
        c.frames += take;
    }
    return c;
}

int mediastream::rewind() {
    pending.clear();
    pendingat = 0;
    demuxdone = flushed = drained = false;
    if (avformat_seek_file(format, -1, INT64_MIN, 0, 0, 0) < 0 &&
        av_seek_frame(format, stream, 0, AVSEEK_FLAG_BACKWARD | AVSEEK_FLAG_BYTE) < 0)
        return 0;
    avcodec_flush_buffers(codec);
    if (swr) swr_free(&swr);
    swrrate = 0;
    return 1;
}

mediastream* openmediastream(std::string_view path) {
    auto* m = new mediastream;
    if (!m->in.open(path) || !m->open()) {
        delete m;
        return nullptr;
    }
    return m;
}

mediastream* openmediastreammemory(std::span<const uint8_t> bytes) {
    auto* m = new mediastream;
    if (!m->in.open(bytes) || !m->open()) {
        delete m;
        return nullptr;
    }
    return m;
}

void closemediastream(mediastream* m) { delete m; }

streamsource* mediastreamsource(mediastream* m) { return m; }

}  // namespace plat
