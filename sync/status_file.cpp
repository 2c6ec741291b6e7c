/*
 * Keeps the state of the last sync as text, one record per line with tabs between values.
 * formatStatus and parseStatus share that layout and must change together. Reading is strict: one
 * line that is not understood fails the whole read, since a silently dropped entry would leave the
 * plan without its history. The mode and vdir choose the file's name and are stored inside too, so
 * readStatus can refuse a file of another pair.
 */
#include "sync/status_file.h"

#include <cinttypes>
#include <cstdio>
#include <filesystem>
#include <sstream>

#include "sync/atomic_file.h"

namespace pqdsync {
namespace {

constexpr const char *kMagic = "pqdsync status 1";

const char *sidesName(EntrySides sides) {
  switch (sides) {
    case EntrySides::Both: return "both";
    case EntrySides::OrganizerOnly: return "organizer-only";
    case EntrySides::VdirOnly: return "vdir-only";
  }
  return "both";
}

// Compares with sidesName, so each spelling is kept in one place. A new kind must also join this
// list, or entries written with it cannot be read back.
bool sidesFromName(const std::string &name, EntrySides *sides) {
  for (EntrySides s : {EntrySides::Both, EntrySides::OrganizerOnly, EntrySides::VdirOnly}) {
    if (name == sidesName(s)) {
      *sides = s;
      return true;
    }
  }
  return false;
}

// Empty values are kept, and even an empty line gives one empty part, so parts[0] is there for
// parseStatus.
std::vector<std::string> splitTabs(const std::string &line) {
  std::vector<std::string> parts;
  size_t start = 0;
  for (;;) {
    size_t tab = line.find('\t', start);
    parts.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
    if (tab == std::string::npos) {
      return parts;
    }
    start = tab + 1;
  }
}

// The result names files on disk: another constant or order of steps would make existing status
// files unfindable. Bytes are taken unsigned so that non-ASCII paths hash alike on every platform.
uint64_t fnv1a(const std::string &text) {
  uint64_t hash = 1469598103934665603ULL;
  for (unsigned char c : text) {
    hash = (hash ^ c) * 1099511628211ULL;
  }
  return hash;
}

}  // namespace

std::string statusPath(const std::string &dataDirectory, const std::string &mode,
                       const std::string &absoluteVdir) {
  // Sixteen hex digits and the closing null.
  char hash[17];
  std::snprintf(hash, sizeof hash, "%016" PRIx64, fnv1a(absoluteVdir));
  return (std::filesystem::path(dataDirectory) / ("pqdsync-" + mode + "-" + hash + ".status")).string();
}

std::string formatStatus(const Status &status) {
  std::string out = std::string(kMagic) + "\n";
  out += "mode\t" + escapeField(status.mode) + "\n";
  out += "vdir\t" + escapeField(status.vdir) + "\n";
  for (const StatusEntry &e : status.entries) {
    out += "entry\t";
    out += sidesName(e.sides);
    out += "\t" + escapeField(e.href) + "\t" + escapeField(e.etag) + "\t" + escapeField(e.uid);
    for (const std::string &f : e.fields) {
      out += "\t" + escapeField(f);
    }
    out += "\n";
  }
  return out;
}

bool parseStatus(const std::string &text, Status *status, std::string *problem) {
  *status = Status();
  std::istringstream in(text);
  std::string line;
  if (!std::getline(in, line) || line != kMagic) {
    *problem = "not a sync status file";
    return false;
  }
  int lineNumber = 1;
  while (std::getline(in, line)) {
    ++lineNumber;
    std::vector<std::string> parts = splitTabs(line);
    std::vector<std::string> values(parts.size());
    // Unescaping comes after the split, so a tab inside a value cannot be taken for a separator.
    for (size_t i = 1; i < parts.size(); ++i) {
      if (!unescapeField(parts[i], &values[i])) {
        *problem = "bad escape in line " + std::to_string(lineNumber);
        return false;
      }
    }
    if (parts[0] == "mode" && parts.size() == 2) {
      status->mode = values[1];
    } else if (parts[0] == "vdir" && parts.size() == 2) {
      status->vdir = values[1];
    } else if (parts[0] == "entry" && parts.size() >= 5) {
      StatusEntry e;
      if (!sidesFromName(parts[1], &e.sides)) {
        *problem = "unknown entry kind in line " + std::to_string(lineNumber);
        return false;
      }
      e.href = values[2];
      e.etag = values[3];
      e.uid = values[4];
      // A line of exactly five parts gives an entry without fields.
      e.fields.assign(values.begin() + 5, values.end());
      status->entries.push_back(std::move(e));
    } else {
      *problem = "unreadable line " + std::to_string(lineNumber);
      return false;
    }
  }
  return true;
}

bool readStatus(const std::string &path, const std::string &mode, const std::string &vdir,
                Status *status, std::string *problem) {
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    *status = Status();
    status->mode = mode;
    status->vdir = vdir;
    return true;
  }
  std::string text;
  if (!readWholeFile(path, &text, problem)) {
    return false;
  }
  std::string why;
  if (!parseStatus(text, status, &why)) {
    *problem = path + ": " + why + "; move it away to sync as for the first time";
    return false;
  }
  // Also catches two vdirs whose paths hash alike and so share a file name.
  if (status->mode != mode || status->vdir != vdir) {
    *problem = path + ": belongs to " + status->mode + " and " + status->vdir + ", not to " + mode + " and " + vdir;
    return false;
  }
  return true;
}

bool writeStatus(const std::string &path, const Status &status, std::string *problem) {
  return writeFileAtomically(path, formatStatus(status), problem);
}

}  // namespace pqdsync
