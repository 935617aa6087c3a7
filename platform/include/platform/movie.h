// Movies: the video of a media file decoded with FFmpeg into a frame of the
// back buffer's 16-bit format, and its sound as a voice of the mixer.
//
// A movie starts playing when it is opened and runs once to its end by the
// millisecond clock (the test clock headless): frame k is due once its
// presentation time has passed since the open.  update decodes every frame
// that has become due and converts only the newest of them; the frame stays
// after the end.  Files open only through the files group and only with the
// allowed containers (see platform/audiostream.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include "platform/api.h"

namespace plat {

// The largest frame a movie may have, in each direction.
inline constexpr int maxmoviesize = 4096;

class movie;

// Opens path with its frame in pixel format 23 (R5G6B5) or 24 (X1R5G5B5,
// bit 15 clear).  None when the file cannot be read, its container is not
// allowed, it has no video stream, the video's size is 0 or beyond
// maxmoviesize, or its codec cannot be opened.  The clock starts now, and
// the sound (if any) starts at full volume.
PLAT_API movie* openmovie(std::string_view path, int format);
// The same over bytes in memory, without sound (fuzzing, tests); the bytes
// must outlive the movie.
PLAT_API movie* openmoviememory(std::span<const uint8_t> bytes, int format);
// Stops the sound and frees everything.
PLAT_API void closemovie(movie* m);

PLAT_API int moviewidth(const movie* m);
PLAT_API int movieheight(const movie* m);

// Decodes what the clock has made due and converts the newest due frame
// into the frame buffer.  1 when the frame buffer changed.
PLAT_API int updatemovie(movie* m);
// The frame buffer: width x height pixels, rows bottom-up, black until the
// first frame is due.  A frame whose size or pixel format changed
// mid-stream is scaled to the opened size; a frame that fails to decode, or
// that comes in a size or form the conversion cannot take, leaves the last
// one.
PLAT_API const uint16_t* movieframe(const movie* m);
// Frames decoded so far (converted or not) and whether the video has ended.
PLAT_API int64_t moviedecoded(const movie* m);
PLAT_API int movieended(const movie* m);

}  // namespace plat
