// Audio files other than wave files, decoded as they play.
//
// A media stream is a stream source (platform/audio.h) that decodes a file
// with FFmpeg and converts it to 44100 Hz 16-bit stereo.  The file is read
// only through the layer's files group (never as a URL or protocol: the name
// is a system path and nothing in it is parsed), and only these container
// formats are accepted: wav, mp3, ogg, flac, asf, avi, mpeg, mov/mp4 and
// matroska.  Formats that refer to other files or addresses (playlists,
// concatenations, image sequences) can never be opened, and a container
// never opens a second file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include "platform/api.h"
#include "platform/audio.h"

namespace plat {

class mediastream;

// Opens path and prepares its first audio stream; none when the file cannot
// be read, its container is not allowed, it has no audio stream or its
// codec cannot be opened.
PLAT_API mediastream* openmediastream(std::string_view path);
// The same over bytes in memory (fuzzing, tests); the bytes must outlive
// the stream.
PLAT_API mediastream* openmediastreammemory(std::span<const uint8_t> bytes);
PLAT_API void closemediastream(mediastream* m);
// The stream as a source for plat::voice::createstream (owned by m).
PLAT_API streamsource* mediastreamsource(mediastream* m);

// Frames a stream voice of a media stream keeps ready ahead: about a second.
inline constexpr size_t mediastreamahead = 44100;

}  // namespace plat
