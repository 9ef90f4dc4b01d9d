// The clipboard file: one record per stored target (length, target and type
// names, format, data), written whole through a temporary file of mode 0600.
#pragma once
#include <string>
#include <vector>

struct ClipboardManager;

struct ClipboardRecord {
    std::string target;
    std::string type;
    int format = 8;
    std::string data;
};

std::string EncodeClipboardRecords(const std::vector<ClipboardRecord>& records);
// The records of a file's bytes, in file order. False (and out untouched)
// when any record is damaged: a length beyond the rest of the file, a name
// line over 254 bytes, a format other than 8, 16 or 32, a length that is not
// whole items of the format, missing separators.
bool ParseClipboardRecords(const std::string& bytes, std::vector<ClipboardRecord>* out);
// Writes a temporary file of mode 0600 beside path and renames it.
bool WriteClipboardFile(const std::string& path, const std::string& bytes);

// Writes the manager's contents into its own clipboard file; the saving flag
// is cleared in every case.
bool SaveClipboardToFile(ClipboardManager* m);
// Replaces the manager's contents with a level file's; false (the clipboard
// unchanged) when the file is too small, unreadable or damaged.
bool LoadClipboardFromFile(ClipboardManager* m, const std::string& path);
