// The status of a sync: for every pair of an organizer item and a vdir file
// that were in step at the end of the last sync, the file's name, etag and
// UID and the organizer's fields as they were then.  It is what tells a
// change from a new item and a deletion from an item never seen.
//
// It lives in the data directory, beside the data set it describes, so a
// data set restored from a backup is synced against what it held then.  One
// file per mode and vdir: pqdsync-MODE-HASH.status, HASH from the vdir's
// absolute path, which the file also names.
//
// Text, UTF-8, one entry a line, TAB-separated, a TAB, line break or
// backslash inside a field written as \t, \n, \\.  It is written to a
// temporary file that is flushed and renamed over the old one, so a crash
// leaves the old status or the new, never a part.
#pragma once
#include <string>
#include <vector>

#include "sync/sync_record.h"

namespace pqdsync {

enum class EntrySides {
  Both,           // an organizer item and a vdir file in step
  OrganizerOnly,  // the vdir deleted it and --keep-deleted kept the item
  VdirOnly,       // the organizer deleted it and --keep-deleted kept the file
};

struct StatusEntry {
  std::string href;  // empty for OrganizerOnly
  std::string etag;
  std::string uid;
  EntrySides sides = EntrySides::Both;
  Fields fields;     // the organizer's fields when the two were last in step

  bool hasOrganizerSide() const { return sides != EntrySides::VdirOnly; }
  bool hasVdirSide() const { return sides != EntrySides::OrganizerOnly; }
};

struct Status {
  std::string mode;
  std::string vdir;
  std::vector<StatusEntry> entries;  // in the organizer's display order
};

// The status file's path for this data directory, mode and vdir (the vdir as
// an absolute path).
std::string statusPath(const std::string &dataDirectory, const std::string &mode,
                       const std::string &absoluteVdir);

// Reads the status; a missing file is an empty status (the first sync).
// false with `problem` set when the file exists but cannot be read, is not a
// status file, or belongs to another mode or vdir.
bool readStatus(const std::string &path, const std::string &mode, const std::string &vdir,
                Status *status, std::string *problem);
// Writes it crash-safe (temporary file, flush, rename, flush the directory).
bool writeStatus(const std::string &path, const Status &status, std::string *problem);

// The text form, for the tests and for writeStatus.
std::string formatStatus(const Status &status);
bool parseStatus(const std::string &text, Status *status, std::string *problem);

}  // namespace pqdsync
