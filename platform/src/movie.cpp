// Movies through FFmpeg: demux, decode, convert to the 16-bit frame, paced
// by the millisecond clock; the sound through a stream voice of the mixer.
#include "platform/movie.h"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/imgutils.h>
#include <libswscale/swscale.h>
}

#include <cstring>
#include <memory>
#include <vector>

#include "mediainput.h"
#include "platform/audio.h"
#include "platform/audiostream.h"
#include "platform/clock.h"

namespace plat {

class movie {
public:
    ~movie();
    bool open(int pixelformat);
    int update();

    mediainput in;
    int width = 0, height = 0;
    std::vector<uint16_t> frame;  // bottom-up rows
    int64_t decoded = 0;
    bool ended = false;

    // The sound, when the file has some and it opened.
    mediastream* soundstream = nullptr;
    voice* sound = nullptr;

private:
    // Decodes the next frame into picture; false at the end of the video.
    bool decodenext();
    void convert(const AVFrame* f);
    double seconds(int64_t pts) const;

    AVCodecContext* codec = nullptr;
    AVPacket* packet = nullptr;
    AVFrame* picture = nullptr;  // the decoded frame waiting for its time
    AVFrame* due = nullptr;      // the newest frame that became due
    // The conversion's destination, laid out as libswscale's vector code
    // needs it (aligned rows, padding past each row and past the end); the
    // frame buffer gets a copy of exactly width x height pixels.
    AVFrame* scaled = nullptr;
    SwsContext* scaler = nullptr;
    int stream = -1;
    AVPixelFormat target = AV_PIX_FMT_RGB565LE;
    uint32_t started = 0;   // clock at the open
    double nexttime = 0;    // presentation time of the decoded frame not yet shown, seconds
    double lasttime = -1;   // of the previous frame, for frames without a time
    bool havenext = false;  // a decoded frame waits for its time
    bool demuxdone = false;
    bool flushed = false;
};

movie::~movie() {
    if (sound) {
        sound->stop();
        delete sound;
    }
    if (soundstream) closemediastream(soundstream);
    sws_freeContext(scaler);
    if (codec) avcodec_free_context(&codec);
    if (packet) av_packet_free(&packet);
    if (picture) av_frame_free(&picture);
    if (due) av_frame_free(&due);
    if (scaled) av_frame_free(&scaled);
}

bool movie::open(int pixelformat) {
    target = pixelformat == 24 ? AV_PIX_FMT_RGB555LE : AV_PIX_FMT_RGB565LE;
    const AVCodec* decoder = nullptr;
    stream = av_find_best_stream(in.format, AVMEDIA_TYPE_VIDEO, -1, -1, &decoder, 0);
    if (stream < 0 || !decoder) return false;
    const AVCodecParameters* par = in.format->streams[stream]->codecpar;
    if (par->width <= 0 || par->height <= 0 || par->width > maxmoviesize || par->height > maxmoviesize) return false;
    codec = avcodec_alloc_context3(decoder);
    if (!codec || avcodec_parameters_to_context(codec, par) < 0) return false;
    codec->thread_count = 1;
    if (avcodec_open2(codec, decoder, nullptr) < 0) return false;
    packet = av_packet_alloc();
    picture = av_frame_alloc();
    due = av_frame_alloc();
    scaled = av_frame_alloc();
    if (!packet || !picture || !due || !scaled) return false;
    width = par->width;
    height = par->height;
    scaled->width = width;
    scaled->height = height;
    scaled->format = target;
    if (av_frame_get_buffer(scaled, 64) < 0) return false;
    frame.assign(size_t(width) * size_t(height), 0);  // black until the first frame
    started = timegettime();
    return true;
}

double movie::seconds(int64_t pts) const {
    AVRational tb = in.format->streams[stream]->time_base;
    int64_t start = in.format->streams[stream]->start_time;
    if (start != AV_NOPTS_VALUE) pts -= start;
    return double(pts) * av_q2d(tb);
}

bool movie::decodenext() {
    for (;;) {
        int r = avcodec_receive_frame(codec, picture);
        if (r == 0) {
            ++decoded;
            int64_t pts = picture->best_effort_timestamp;
            double t;
            if (pts != AV_NOPTS_VALUE) {
                t = seconds(pts);
            } else {
                // No time stamp: one frame period after the last.
                AVRational rate = in.format->streams[stream]->avg_frame_rate;
                t = lasttime + (rate.num > 0 && rate.den > 0 ? av_q2d(av_inv_q(rate)) : 1.0 / 30);
            }
            if (t < lasttime) t = lasttime;
            lasttime = t;
            nexttime = t;
            return true;
        }
        if (r == AVERROR_EOF) return false;
        if (r != AVERROR(EAGAIN)) {
            // A frame that cannot be decoded is skipped; the last one stays.
            continue;
        }
        if (flushed) return false;
        if (demuxdone) {
            avcodec_send_packet(codec, nullptr);
            flushed = true;
            continue;
        }
        int got = av_read_frame(in.format, packet);
        if (got < 0) {
            demuxdone = true;
            continue;
        }
        if (packet->stream_index == stream) avcodec_send_packet(codec, packet);
        av_packet_unref(packet);
    }
}

namespace {

// A decoded frame must be one that libswscale can read: a size within the
// bounds a movie may have and a known pixel format.  A frame of another size
// or format than the opened one is scaled to the opened size (the context is
// made anew for it); anything else is skipped and the last frame stays.
bool convertible(const AVFrame* f) {
    if (f->width <= 0 || f->height <= 0 || f->width > maxmoviesize || f->height > maxmoviesize) return false;
    if (f->format < 0 || !f->data[0]) return false;
    return sws_isSupportedInput(AVPixelFormat(f->format)) > 0;
}

}  // namespace

void movie::convert(const AVFrame* f) {
    if (!convertible(f)) return;
    scaler = sws_getCachedContext(scaler, f->width, f->height, AVPixelFormat(f->format), width,
                                  height, target, SWS_POINT, nullptr, nullptr, nullptr);
    if (!scaler) return;
    if (av_frame_make_writable(scaled) < 0) return;
    if (sws_scale(scaler, f->data, f->linesize, 0, f->height, scaled->data, scaled->linesize) != height) return;
    // Bottom-up into the frame buffer, exactly one row of pixels at a time.
    const size_t rowbytes = size_t(width) * sizeof(uint16_t);
    for (int y = 0; y < height; ++y)
        std::memcpy(frame.data() + size_t(height - 1 - y) * size_t(width),
                    scaled->data[0] + ptrdiff_t(y) * scaled->linesize[0], rowbytes);
    if (target == AV_PIX_FMT_RGB555LE)
        for (uint16_t& p : frame) p &= 0x7FFF;
}

int movie::update() {
    double now = double(timegettime() - started) / 1000.0;
    bool show = false;
    for (;;) {
        if (!havenext) {
            if (ended || !decodenext()) {
                ended = true;
                break;
            }
            havenext = true;
        }
        if (nexttime > now) break;
        // Due.  Only the newest due frame is converted; earlier ones were
        // decoded and are passed over.
        av_frame_unref(due);
        av_frame_move_ref(due, picture);
        havenext = false;
        show = true;
    }
    if (!show) return 0;
    convert(due);
    return 1;
}

}  // namespace plat

namespace plat {

namespace {

movie* finishopen(std::unique_ptr<movie> m, int format) {
    if (!m->open(format)) return nullptr;
    return m.release();
}

}  // namespace

movie* openmovie(std::string_view path, int format) {
    auto m = std::make_unique<movie>();
    if (!m->in.open(path)) return nullptr;
    movie* opened = finishopen(std::move(m), format);
    if (!opened) return nullptr;
    // The sound of the file plays at full volume from the start, through a
    // second reader of the same file.
    if (av_find_best_stream(opened->in.format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0) >= 0) {
        opened->soundstream = openmediastream(path);
        if (opened->soundstream) {
            opened->sound = voice::createstream(mediastreamsource(opened->soundstream), mediastreamahead);
            if (opened->sound) {
                opened->sound->setvolume(volume_max);
                opened->sound->play();
            }
        }
    }
    return opened;
}

movie* openmoviememory(std::span<const uint8_t> bytes, int format) {
    auto m = std::make_unique<movie>();
    if (!m->in.open(bytes)) return nullptr;
    return finishopen(std::move(m), format);
}

void closemovie(movie* m) { delete m; }

int moviewidth(const movie* m) { return m ? m->width : 0; }
int movieheight(const movie* m) { return m ? m->height : 0; }
int updatemovie(movie* m) { return m ? m->update() : 0; }
const uint16_t* movieframe(const movie* m) { return m && !m->frame.empty() ? m->frame.data() : nullptr; }
int64_t moviedecoded(const movie* m) { return m ? m->decoded : 0; }
int movieended(const movie* m) { return m && m->ended ? 1 : 0; }

}  // namespace plat
