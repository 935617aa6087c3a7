// The parameter plug-in's files in the game folder: the log and the
// heroines' parameter store "data\hs.ini".
#pragma once
#include <cstdint>
#include <string>

// One heroine's parameters.  For each of acting, charm and love: the current
// value, its current maximum, and both as they were at the last history
// update (shown beside the current ones).
struct StatusRecord {
    int32_t level = 1;
    int32_t acting = 0, max_acting = 0, his_acting = 0, his_max_acting = 0;
    int32_t charm = 0, max_charm = 0, his_charm = 0, his_max_charm = 0;
    int32_t love = 0, max_love = 0, his_love = 0, his_max_love = 0;
};

// The store's file and its two sections: heroine 0 and every other number.
inline constexpr const char* statusfile = "data\\hs.ini";
const char* statussection(int heroine);

// Reads one section of the store (level defaults to 1, the rest to 0).
StatusRecord readstatus(const char* file, const char* section);

// Writes one key of a heroine's section as "%d"; 1 on success.
int writestatus(int heroine, const char* key, int value);

// Copies acting, charm and love and their maxima of both heroines into
// their history keys, as one replacement of the file: all twelve keys or
// none.  1 on success.
int updatehistory();

// Appends "HH:MM:SS " (local time of the wall clock) and then the message to "log.txt" in the
// game folder, each with its own open and close.  A piece that cannot be
// written is skipped without a report.
void writelog(const char* message);
