// Movie fixtures through libavformat and libavcodec, muxed into memory.
#include "movietools/movietools.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/channel_layout.h>
#include <libavutil/opt.h>
#include <libswscale/swscale.h>
}

#include <cmath>
#include <cstring>

namespace tqmov {

// Computes a moving colour pattern and encodes it, with an optional tone, into a movie held in
// memory. writemovie opens the encoders, writes the header, then feeds pictures and sound through
// drain, which passes finished packets to the muxer; the muxer's output reaches a memoryout
// through writeout and seekout. The order is fixed: streams before the header, both encoders
// emptied before the trailer, and the output flushed before its bytes are returned.
uint32_t patternpixel(int frame, int x, int y) {
    // The masks wrap each channel within a byte, so red repeats every 32 pixels across. Frame 1 at
    // (3, 2) gives red 24 + 40 = 64, green 8 + 24 = 32 and blue 0 + 56 = 56, which is 0x402038.
    uint32_t r = uint32_t((x * 8 + frame * 40) & 0xF8);
    uint32_t g = uint32_t((y * 4 + frame * 24) & 0xFC);
    uint32_t b = uint32_t(((x / 8 + y / 8) * 8 + frame * 56) & 0xF8);
    return r << 16 | g << 8 | b;
}

namespace {

// Owns the codec context but not the stream, which belongs to the format context and goes with it.
struct encoder {
    AVCodecContext* codec = nullptr;
    AVStream* stream = nullptr;
    ~encoder() { avcodec_free_context(&codec); }
};

// Sends one frame and writes out every packet the encoder has ready, which may be none or several.
// A null frame marks the end of input and makes the encoder give up what it still holds.
bool drain(AVFormatContext* out, encoder& e, AVFrame* frame) {
    if (avcodec_send_frame(e.codec, frame) < 0) return false;
    AVPacket* pkt = av_packet_alloc();
    bool ok = true;
    for (;;) {
        int r = avcodec_receive_packet(e.codec, pkt);
        // EAGAIN means the encoder wants another frame first, EOF that it is empty after a null
        // frame; both are normal ends.
        if (r == AVERROR(EAGAIN) || r == AVERROR_EOF) break;
        if (r < 0) {
            ok = false;
            break;
        }
        // The muxer may have changed the stream's time base when the header was written. With a
        // 1/90000 base, picture 3 at 30 a second becomes 9000.
        av_packet_rescale_ts(pkt, e.codec->time_base, e.stream->time_base);
        pkt->stream_index = e.stream->index;
        if (av_interleaved_write_frame(out, pkt) < 0) ok = false;
    }
    av_packet_free(&pkt);
    return ok;
}

// A growable, seekable output in memory: the AVI muxer goes back to fill in
// its header sizes at the end.
struct memoryout {
    std::vector<uint8_t> bytes;
    int64_t at = 0;
};

int writeout(void* opaque, uint8_t* buf, int n) {
    auto* m = static_cast<memoryout*>(opaque);
    // Grows the buffer just when the write passes its end, so a write after seeking back replaces
    // bytes in place.
    if (size_t(m->at) + size_t(n) > m->bytes.size()) m->bytes.resize(size_t(m->at) + size_t(n));
    std::memcpy(m->bytes.data() + m->at, buf, size_t(n));
    m->at += n;
    return n;
}

int64_t seekout(void* opaque, int64_t offset, int whence) {
    auto* m = static_cast<memoryout*>(opaque);
    // A size query must answer without moving the position.
    if (whence & AVSEEK_SIZE) return int64_t(m->bytes.size());
    whence &= ~AVSEEK_FORCE;
    int64_t base = whence == SEEK_CUR ? m->at : whence == SEEK_END ? int64_t(m->bytes.size()) : 0;
    if (base + offset < 0) return -1;
    m->at = base + offset;
    return m->at;
}

}  // namespace

std::vector<uint8_t> writemovie(const moviespec& spec) {
    av_log_set_level(AV_LOG_QUIET);
    bool lossless = spec.container == kind::ffv1avi;
    AVFormatContext* out = nullptr;
    if (avformat_alloc_output_context2(&out, nullptr, lossless ? "avi" : "mpeg", nullptr) < 0 || !out) return {};
    memoryout sink;
    encoder video, sound;
    AVFrame* picture = av_frame_alloc();
    AVFrame* rgb = av_frame_alloc();
    AVFrame* tone = av_frame_alloc();
    SwsContext* sws = nullptr;
    bool ok = false;
    // Runs once; a break at any failure jumps to the shared cleanup below with ok still false.
    do {
        const AVCodec* vc = avcodec_find_encoder(lossless ? AV_CODEC_ID_FFV1 : AV_CODEC_ID_MPEG1VIDEO);
        if (!vc) break;
        video.codec = avcodec_alloc_context3(vc);
        video.codec->width = spec.width;
        video.codec->height = spec.height;
        // One tick is one picture, which is why pts can simply be k.
        video.codec->time_base = AVRational{1, spec.fps};
        video.codec->framerate = AVRational{spec.fps, 1};
        video.codec->pix_fmt = lossless ? AV_PIX_FMT_0RGB32 : AV_PIX_FMT_YUV420P;
        video.codec->gop_size = 5;
        video.codec->bit_rate = 4000000;
        video.codec->thread_count = 1;
        // Must be set before the encoder is opened, as that is when it prepares its header data;
        // the parameters are copied to the stream afterwards.
        if (out->oformat->flags & AVFMT_GLOBALHEADER) video.codec->flags |= AV_CODEC_FLAG_GLOBAL_HEADER;
        if (avcodec_open2(video.codec, vc, nullptr) < 0) break;
        video.stream = avformat_new_stream(out, nullptr);
        avcodec_parameters_from_context(video.stream->codecpar, video.codec);
        video.stream->time_base = video.codec->time_base;

        if (spec.sound) {
            const AVCodec* ac = avcodec_find_encoder(lossless ? AV_CODEC_ID_PCM_S16LE : AV_CODEC_ID_MP2);
            if (!ac) break;
            sound.codec = avcodec_alloc_context3(ac);
            sound.codec->sample_rate = 44100;
            sound.codec->sample_fmt = AV_SAMPLE_FMT_S16;
            av_channel_layout_default(&sound.codec->ch_layout, 2);
            sound.codec->bit_rate = 192000;
            sound.codec->time_base = AVRational{1, 44100};
            if (avcodec_open2(sound.codec, ac, nullptr) < 0) break;
            sound.stream = avformat_new_stream(out, nullptr);
            avcodec_parameters_from_context(sound.stream->codecpar, sound.codec);
            sound.stream->time_base = sound.codec->time_base;
        }
        auto* iobuf = static_cast<uint8_t*>(av_malloc(65536));
        out->pb = avio_alloc_context(iobuf, 65536, 1, &sink, nullptr, writeout, seekout);
        if (!out->pb) break;
        if (avformat_write_header(out, nullptr) < 0) break;

        rgb->format = AV_PIX_FMT_0RGB32;
        rgb->width = spec.width;
        rgb->height = spec.height;
        picture->format = video.codec->pix_fmt;
        picture->width = spec.width;
        picture->height = spec.height;
        if (av_frame_get_buffer(rgb, 0) < 0 || av_frame_get_buffer(picture, 0) < 0) break;
        sws = sws_getContext(spec.width, spec.height, AV_PIX_FMT_0RGB32, spec.width, spec.height,
                             video.codec->pix_fmt, SWS_POINT, nullptr, nullptr, nullptr);
        bool good = true;
        int64_t samples = 0;
        // PCM reports a frame size of 0 because it takes blocks of any length, so 1152 samples are
        // used for it.
        int framesize = sound.codec ? (sound.codec->frame_size > 0 ? sound.codec->frame_size : 1152) : 0;
        for (int k = 0; k < spec.frames && good; ++k) {
            // The encoder may still hold a reference to the last picture; this gives a new buffer
            // where the old one is shared.
            av_frame_make_writable(rgb);
            av_frame_make_writable(picture);
            for (int y = 0; y < spec.height; ++y) {
                // Rows are stepped by linesize because they may be padded beyond width * 4 bytes.
                auto* row = reinterpret_cast<uint32_t*>(rgb->data[0] + ptrdiff_t(y) * rgb->linesize[0]);
                for (int x = 0; x < spec.width; ++x) row[x] = patternpixel(k, x, y);
            }
            if (lossless) {
                av_frame_copy(picture, rgb);
            } else {
                sws_scale(sws, rgb->data, rgb->linesize, 0, spec.height, picture->data, picture->linesize);
            }
            picture->pts = k;
            good = drain(out, video, picture);
            // The sound up to the end of this frame.
            int64_t until = int64_t(k + 1) * 44100 / spec.fps;
            // Whole blocks are sent, so sound runs ahead by less than one block. At 30 pictures a
            // second with blocks of 1152, the first picture needs 1470 samples and gets two blocks
            // (2304); the second needs 2940 and gets one more (3456).
            while (good && sound.codec && samples < until) {
                av_frame_unref(tone);
                tone->format = AV_SAMPLE_FMT_S16;
                tone->nb_samples = framesize;
                tone->sample_rate = 44100;
                av_channel_layout_default(&tone->ch_layout, 2);
                if (av_frame_get_buffer(tone, 0) < 0) {
                    good = false;
                    break;
                }
                auto* s = reinterpret_cast<int16_t*>(tone->data[0]);
                for (int i = 0; i < framesize; ++i) {
                    // The phase comes from the sample's place in the whole movie, so the tone runs
                    // on without a jump between blocks.
                    auto v = int16_t(std::lround(8000 * std::sin(2 * 3.14159265358979 * 440 * double(samples + i) / 44100)));
                    s[2 * i] = s[2 * i + 1] = v;
                }
                tone->pts = samples;
                samples += framesize;
                good = drain(out, sound, tone);
            }
        }
        if (!good) break;
        drain(out, video, nullptr);
        if (sound.codec) drain(out, sound, nullptr);
        if (av_write_trailer(out) < 0) break;
        ok = true;
    } while (false);
    if (out->pb) {
        avio_flush(out->pb);
        // The buffer is freed through the context, since libavformat may have replaced the one
        // first handed over.
        av_freep(&out->pb->buffer);
        avio_context_free(&out->pb);
    }
    sws_freeContext(sws);
    av_frame_free(&picture);
    av_frame_free(&rgb);
    av_frame_free(&tone);
    avformat_free_context(out);
    // Drops a partly written movie, so that an empty result means failure to the caller.
    if (!ok) sink.bytes.clear();
    return sink.bytes;
}

}  // namespace tqmov
