// What `pqdutil export` and `pqdutil import` do, without their command line:
// a mode of the data set in the DOS layer's data directory out to a file
// (or one file an item in a directory) in one of the formats, and a file (or
// the files of a directory) back into the mode's files, with the report the
// user reads on standard error.
#pragma once
#include <cstdio>
#include <string>
#include <vector>

// Exit codes, as pqdutil documents them.
constexpr int kTransferDone = 0;
constexpr int kTransferFailed = 1;
constexpr int kTransferUsage = 2;

struct ExportRequest {
  int mode = 0;             // OrganizerMode
  std::string format;       // vcard, ical, csv, json, text
  std::string outputFile;   // empty: standard output
  std::string vdir;         // one file an item: UID.vcf, UID.ics, UID.txt
  std::string timeZone;     // ical: an Olson name, empty for floating times
};
// 0, 1 (the data set or the output failed, told on `err`), 2 (a format the
// mode has no use for).  Nothing is left half-written: files are written
// beside their place and renamed into it.
int exportItems(const ExportRequest &request, std::FILE *out, std::FILE *err);

struct ImportRequest {
  int mode = 0;
  std::string format;        // vcard, ical, csv, json, text
  std::string source;        // a file, or a directory of them
  std::vector<std::string> columns;  // csv: the columns in the file's order
  bool dryRun = false;       // store into a copy; say what would be stored
  std::string timeZone;      // ical: times read are put into this zone
  std::string fallbackCharset = "CP437";  // csv: a file that is not UTF-8
};
// Reads and checks everything first, then stores what can be taken; every
// item not taken is named on `err` with its reason, properties without a
// field are counted, characters outside the organizer's set are counted, and
// the counts of items stored and skipped go to `out`.  0 when the import
// ran (even with items skipped), 1 when the source could not be read or is
// not of the format (nothing stored) or a write failed, 2 for bad usage.
int importItems(const ImportRequest &request, std::FILE *out, std::FILE *err);

// The formats a mode can be exported in and imported from.
bool formatFitsMode(const std::string &format, int mode);
