// Opening media containers with FFmpeg, safely: the bytes come through our
// own I/O over the files group (or memory), so no name is ever parsed as a
// URL or protocol; only allowed demuxers may take the file; any attempt of a
// demuxer to open a second file or address is refused.
#pragma once
extern "C" {
#include <libavformat/avformat.h>
}

#include <cstdint>
#include <span>
#include <string_view>

#include "platform/files.h"

namespace plat {

// An open container.  The format context reads through our I/O context,
// which reads the file or the memory given to open.
class mediainput {
public:
    mediainput() = default;
    mediainput(const mediainput&) = delete;
    mediainput& operator=(const mediainput&) = delete;
    ~mediainput();

    // The file at path (CP932, the layer's path rules), or bytes that must
    // outlive the input.  false when nothing could be opened or no allowed
    // demuxer takes the bytes; stream information is read on success.
    bool open(std::string_view path);
    bool open(std::span<const uint8_t> bytes);

    AVFormatContext* format = nullptr;

    // The I/O callbacks.
    int read(uint8_t* buf, int n);
    int64_t seek(int64_t offset, int whence);

private:
    bool start();

    fileptr file;
    std::span<const uint8_t> memory;
    int64_t at = 0;  // memory position
    AVIOContext* avio = nullptr;
};

// FFmpeg's process-wide settings, made once: its own messages stay off
// stderr (damaged files are normal input), and no single block it allocates
// may exceed mediamaxalloc, so a size field in a damaged header fails the
// open instead of reserving gigabytes for a read that cannot be filled.
constexpr size_t mediamaxalloc = size_t(64) << 20;
void setupmedialibrary();

}  // namespace plat
