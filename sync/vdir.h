// A vdir: one folder per address book or calendar, one file per item
// (UID.vcf, UID.ics), the layout that vdirsyncer syncs with a server and
// khard and khal read.  Files are replaced whole (temporary file and
// rename); a file that changed since the plan was made is not touched, so a
// vdirsyncer run at the same time loses nothing: its change is seen next
// time.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "sync/apply.h"

namespace pqdsync {

// A mode's mapping between files and organizer fields.
struct VdirCodec {
  std::string extension;  // ".vcf" or ".ics"
  // The fields the organizer would store for a file, and its UID.  false
  // with `problem` when the file is not an item of this mode or the
  // organizer cannot store it as it is.
  std::function<bool(const std::string &text, Fields *fields, std::string *uid, std::string *problem)> read;
  // A whole file for the fields, with this UID.
  std::function<std::string(const Fields &fields, const std::string &uid)> write;
  // The UID of a new item.
  std::function<std::string(const Fields &fields)> newUid;
};

// Every item file of the vdir (hidden files passed over) with its etag, in
// file-name order.  false when the folder cannot be read.
bool listVdir(const std::string &directory, const std::string &extension, std::vector<VdirItem> *items,
              std::string *problem);
// Reads and parses the files at `which`.
void readVdirFiles(const std::string &directory, const VdirCodec &codec, const std::vector<int> &which,
                   std::vector<VdirItem> *items);

// The file name for a UID: the UID itself when it is made of letters,
// digits, '-', '_', '.' and '@' (not starting with a dot), else its
// hexadecimal form; either way it stays inside the folder.
std::string fileNameForUid(const std::string &uid, const std::string &extension);

// New and changed files are written beside their names as temporary files
// and held back until commit(): one flush of the file system, the renames,
// one flush of the folder.  A first sync of thousands of items takes
// seconds, not a flush per file; a crash before the commit leaves only
// hidden temporary files, which the next sync removes.
class FileVdir : public VdirSide {
 public:
  FileVdir(std::string directory, VdirCodec codec) : directory_(std::move(directory)), codec_(std::move(codec)) {}
  ~FileVdir() override;
  bool create(const Fields &fields, VdirItem *written, std::string *problem) override;
  bool update(const VdirItem &file, const Fields &previous, const Fields &fields, VdirItem *written,
              std::string *problem) override;
  bool remove(const VdirItem &file, std::string *problem) override;
  bool commit(std::string *problem) override;
  // Temporary files a sync cut short left behind.
  void removeLeftovers();

 private:
  std::string pathOf(const std::string &href) const;
  bool unchangedSincePlan(const VdirItem &file, std::string *problem) const;
  bool stage(const std::string &href, const std::string &bytes, VdirItem *written, std::string *problem);
  std::string directory_;
  VdirCodec codec_;
  std::vector<std::string> staged_;  // hrefs whose temporary files wait for commit()
  bool removed_ = false;
};

}  // namespace pqdsync
