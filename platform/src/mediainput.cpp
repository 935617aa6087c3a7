// Containers opened only through our own I/O and only by allowed demuxers.
#include "mediainput.h"

#include <algorithm>
#include <cstring>
#include <mutex>

namespace plat {
namespace {

// Containers that hold their media themselves; playlists, concatenations and
// image sequences (which name other files or addresses) are not among them.
constexpr const char* alloweddemuxers = "wav,mp3,ogg,flac,asf,avi,mpeg,mov,matroska";
constexpr int iobuffersize = 32768;

int readpacket(void* opaque, uint8_t* buf, int n) { return static_cast<mediainput*>(opaque)->read(buf, n); }
int64_t seekinput(void* opaque, int64_t offset, int whence) {
    return static_cast<mediainput*>(opaque)->seek(offset, whence);
}

// A container asking to open anything else is refused.
int refuseopen(AVFormatContext*, AVIOContext**, const char*, int, AVDictionary**) { return AVERROR(EPERM); }

}  // namespace

void setupmedialibrary() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        av_max_alloc(mediamaxalloc);
    });
}

mediainput::~mediainput() {
    if (format) avformat_close_input(&format);
    if (avio) {
        av_freep(&avio->buffer);
        avio_context_free(&avio);
    }
}

int mediainput::read(uint8_t* buf, int n) {
    if (file) {
        size_t got = file->read(buf, size_t(n));
        return got ? int(got) : AVERROR_EOF;
    }
    int64_t left = int64_t(memory.size()) - at;
    if (left <= 0) return AVERROR_EOF;
    int take = int(std::min<int64_t>(left, n));
    std::memcpy(buf, memory.data() + at, size_t(take));
    at += take;
    return take;
}

int64_t mediainput::seek(int64_t offset, int whence) {
    int64_t size = file ? file->size() : int64_t(memory.size());
    if (whence & AVSEEK_SIZE) return size;
    whence &= ~AVSEEK_FORCE;
    int64_t base = 0;
    if (whence == SEEK_CUR) base = file ? file->tell() : at;
    else if (whence == SEEK_END) base = size;
    else if (whence != SEEK_SET) return -1;
    int64_t to = base + offset;
    if (to < 0) return -1;
    if (file) return file->seek(to, 0) ? to : -1;
    at = to;
    return to;
}

bool mediainput::open(std::string_view path) {
    file = opennamedptr(path);
    return file && start();
}

bool mediainput::open(std::span<const uint8_t> bytes) {
    memory = bytes;
    return start();
}

bool mediainput::start() {
    setupmedialibrary();
    auto* buffer = static_cast<uint8_t*>(av_malloc(iobuffersize));
    if (!buffer) return false;
    avio = avio_alloc_context(buffer, iobuffersize, 0, this, readpacket, nullptr, seekinput);
    if (!avio) {
        av_free(buffer);
        return false;
    }
    format = avformat_alloc_context();
    if (!format) return false;
    format->pb = avio;
    format->flags |= AVFMT_FLAG_CUSTOM_IO;
    format->io_open = refuseopen;
    format->format_whitelist = av_strdup(alloweddemuxers);
    format->protocol_whitelist = av_strdup("none");
    // No name: nothing is taken from one.
    if (avformat_open_input(&format, "", nullptr, nullptr) < 0) {
        format = nullptr;  // freed by the failed open
        return false;
    }
    return avformat_find_stream_info(format, nullptr) >= 0;
}

}  // namespace plat
