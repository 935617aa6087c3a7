// Save slots and the persistent-globals file of an app folder.
//
// Slot file "<app folder>data%03d.dat", slots 0 to 255, little-endian, in
// this order (sections marked 2.2+ only from version 2.2 on, those marked
// <2.2 only below it; a variable position is a 16-bit frame index and a
// 32-bit variable index, 65535 and -1 meaning none):
//   time         32-bit seconds since 1970-01-01 UTC
//   frames       16-bit F: the variable frames after frame 0
//   modules      16-bit M; each: 8-bit name length, the name's bytes
//                inverted, 16-bit index of its frame (65535 none)
//   calls        16-bit C; each: 32-bit waiting flag, 16-bit module index,
//                32-bit program counter
//   events <2.2  16-bit N; each: 16-bit kind, 16-bit module index,
//                32-bit handler address
//   variables    per frame after frame 0: 32-bit count; each: 16-bit type
//                number, 32-bit reference flag, then the referent's position
//                (a reference) or the object's own state record
//   stack        16-bit S, bottom first; each: 32-bit kind; kind 2: the
//                variable's position; others: 16-bit type number and state
//   objects      16-bit R; each: the object's position; <2.2 also four
//                handler slots: 16-bit module index (65535 empty), 32-bit
//                address, 32-bit value, 16-bit frame index
//   display      16-bit D, drawing order; each: the object's position,
//                32-bit visible flag, 32-bit param
//   events 2.2+  16-bit E; each: 16-bit kind, 16-bit module index, 32-bit
//                address, 32-bit polled-first flag, the owner plug-in's
//                256-byte name field, then what its saveeventdata writes
// Frame 0 (general's globals) is kept in "<app folder>general.dat" instead:
// 32-bit count, then per variable a 16-bit type number and its state record.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

class Process;

constexpr int slotcount = 256;

// "<basedir>data%03d.dat" for a slot; the empty string for a slot outside
// 0-255 (such slots are refused).
std::string slotpath(const char* basedir, int slot);
// "<basedir>general.dat".
std::string generalpath(const char* basedir);

// Reads a persistent-globals image (or "<basedir>general.dat", missing
// being no error) into frame 0.  With deferrefs, references to variables
// that do not exist yet stay in Process::unresolved for the restore that is
// running; otherwise they are settled at once.  0 when the count, a type or
// a record does not match.
int readgeneraldata(Process* p, const uint8_t* data, size_t size, bool deferrefs);
int readgeneralfile(Process* p, bool deferrefs);

// Messages and captions of the save code.
extern const char* const textsavefailed;     // "データの保存に失敗しました。"
extern const char* const textloadfailed;     // "データの読み込みに失敗しました。"
extern const char* const textpluginmissing;  // the same, and that a plug-in is missing
extern const char* const textnoslot;         // "%sがありません。"
extern const char* const textopenfailed;     // "ファイルのオープンに失敗しました"
extern const char* const captionsave;        // "ソラン言語"
extern const char* const captionslot;        // "OK"
