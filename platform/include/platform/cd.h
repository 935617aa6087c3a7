// CD audio: the MCI command strings of the "cdaudio" device, and the drive
// queries that find a CD-ROM drive and its label.
//
// There is no disc here: a CD is the folder "cdda" of the app folder, and
// track t is the file "cdda\trackNN.*" (NN the track number in two digits,
// letters in any case, the first such name in byte-wise order; any format
// the media streams read).  A track plays as a stream voice of the mixer
// (platform/audio.h).  The drive is present exactly while "cdda" exists; its
// volume label is the first line of "cdda\label.txt" (empty without one).
//
// Commands understood, words in any letter case, separated by blanks:
//   open cdaudio
//   set cdaudio time format tmsf
//   play cdaudio from T to U [notify]     (U = T + 1: track T to its end)
//   stop cdaudio
//   close cdaudio
// Anything else returns an error code and changes nothing.
//
// Completion notices: a play with "notify" and a callback window posts
// MM_MCINOTIFY to that window when it ends: MCI_NOTIFY_SUCCESSFUL at the end
// of the track, MCI_NOTIFY_SUPERSEDED when a new play replaces it,
// MCI_NOTIFY_ABORTED when it is stopped or the device closed.  The end of a
// track is seen on the program's thread by mcinotices, which the owner of
// the notify windows calls once per tick; a notice for a window that no
// longer exists is dropped.
//
// Everything here is called from the program's one GUI thread.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "platform/api.h"
#include "platform/window.h"

namespace plat {

// The completion message: wParam one of the MCI_NOTIFY_* flags, lParam the
// device id.
inline constexpr uint32_t MM_MCINOTIFY = 0x03B9;
inline constexpr wparam MCI_NOTIFY_SUCCESSFUL = 0x0001;
inline constexpr wparam MCI_NOTIFY_SUPERSEDED = 0x0002;
inline constexpr wparam MCI_NOTIFY_ABORTED = 0x0004;
inline constexpr wparam MCI_NOTIFY_FAILURE = 0x0008;

// The device id of "cdaudio" while it is open.
inline constexpr uint32_t cddeviceid = 1;

// Results of mcisendstring: 0 on success, else one of these.
enum mcierror : uint32_t {
    MCIERR_UNRECOGNIZED_KEYWORD = 259,
    MCIERR_UNRECOGNIZED_COMMAND = 261,
    MCIERR_HARDWARE = 262,          // the track file cannot be played
    MCIERR_INVALID_DEVICE_NAME = 263,  // not "cdaudio", or not open
    MCIERR_DEVICE_OPEN = 265,
    MCIERR_MISSING_PARAMETER = 273,
    MCIERR_UNSUPPORTED_FUNCTION = 274,
    MCIERR_OUTOFRANGE = 282,        // no such track
    MCIERR_BAD_INTEGER = 270,
    MCIERR_CANNOT_LOAD_DRIVER = 266,   // no drive ("cdda" missing)
};

// Sends one command.  ret (retsize bytes) receives the command's answer,
// always the empty text here; callback is the window for "notify".
PLAT_API uint32_t mcisendstring(const char* command, char* ret, uint32_t retsize, hwnd callback);

// Posts the notices of plays whose track has sounded to its end since the
// last call.  The sound plug-in calls it from each CD's per-tick update.
PLAT_API void mcinotices();

// The app folder (a system path ending in '\') that holds "cdda"; the
// device and the drive queries look there.  The sound plug-in sets it.
PLAT_API void setcdfolder(std::string_view folder);

// Drive types of getdrivetype.
inline constexpr uint32_t DRIVE_UNKNOWN = 0;
inline constexpr uint32_t DRIVE_NO_ROOT_DIR = 1;
inline constexpr uint32_t DRIVE_FIXED = 3;
inline constexpr uint32_t DRIVE_CDROM = 5;

// The type of the drive whose root is given ("E:\"): the CD-ROM drive's
// letter gives DRIVE_CDROM while "cdda" exists, "C:\" is the fixed drive,
// every other root DRIVE_NO_ROOT_DIR.
PLAT_API uint32_t getdrivetype(const char* root);
// The volume label of the drive at root into label (labelsize bytes,
// terminated, cut to fit).  1 for the present CD-ROM drive, 0 otherwise
// (label left as it is).
PLAT_API int getvolumeinformation(const char* root, char* label, uint32_t labelsize);

// Tests: the letter of the CD-ROM drive ('E' unless set), the commands sent
// since the last reset (headless only, in order), and a reset that closes
// the device and forgets the folder, the letter and the record.
PLAT_API void setcddriveletter(char letter);
PLAT_API std::vector<std::string> mcicommands();
PLAT_API void resetcd();

// The file of track t in the folder's "cdda" (a system path), or empty when
// there is none.
PLAT_API std::string cdtrackfile(std::string_view folder, int track);

}  // namespace plat
