/*
 * Lists and parses a folder's item files and applies the sync's changes to them. create() and
 * update() both go through stage(), which writes a temporary file and notes the name in staged_;
 * commit() later does the renames. remove() instead deletes at once and sets removed_, which
 * leaves commit() just the folder to flush. update() and remove() first compare the etag from the
 * listing with the file's present one. A FileVdir destroyed without a commit deletes the temporary
 * files still noted in staged_.
 */
#include "sync/vdir.h"

#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>

#include "sync/atomic_file.h"
#include "sync/property_merge.h"

namespace pqdsync {

namespace fs = std::filesystem;

bool listVdir(const std::string &directory, const std::string &extension, std::vector<VdirItem> *items,
              std::string *problem) {
  items->clear();
  std::error_code error;
  fs::directory_iterator it(directory, error);
  if (error) {
    *problem = "cannot read the folder " + directory + ": " + error.message();
    return false;
  }
  for (; it != fs::directory_iterator(); it.increment(error)) {
    if (error) {
      *problem = "cannot read the folder " + directory + ": " + error.message();
      return false;
    }
    std::string name = it->path().filename().string();
    // The extension must match in case too: "A.VCF" is not taken for ".vcf".
    if (name.empty() || name[0] == '.' || it->path().extension() != extension ||
        !it->is_regular_file(error)) {
      continue;
    }
    VdirItem item;
    item.href = name;
    item.etag = fileEtag(it->path().string());
    items->push_back(std::move(item));
  }
  std::sort(items->begin(), items->end(), [](const VdirItem &a, const VdirItem &b) { return a.href < b.href; });
  return true;
}

void readVdirFiles(const std::string &directory, const VdirCodec &codec, const std::vector<int> &which,
                   std::vector<VdirItem> *items) {
  for (int k : which) {
    VdirItem &item = (*items)[k];
    std::string text;
    // Set even when the file then fails to read or parse, so readable has to be checked before the
    // fields are used.
    item.parsed = true;
    item.readable = readWholeFile((fs::path(directory) / item.href).string(), &text, &item.problem) &&
                    codec.read(text, &item.fields, &item.uid, &item.problem);
  }
}

std::string fileNameForUid(const std::string &uid, const std::string &extension) {
  // The two limits agree: a plain UID may have 200 bytes, and 100 bytes in hexadecimal make 200
  // digits. Either way the name with its extension stays under the 255 bytes that common file
  // systems allow.
  bool plain = !uid.empty() && uid[0] != '.' && uid.size() <= 200;
  for (unsigned char c : uid) {
    if (!(std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '@')) {
      plain = false;
    }
  }
  if (plain) {
    return uid + extension;
  }
  static const char kHex[] = "0123456789abcdef";
  // "a/b" becomes "612f62", so no slash survives to lead out of the folder. An empty UID leaves
  // the name empty, and "item" stands in.
  std::string name;
  for (unsigned char c : uid.substr(0, 100)) {
    name += kHex[c >> 4];
    name += kHex[c & 15];
  }
  return (name.empty() ? std::string("item") : name) + extension;
}

std::string FileVdir::pathOf(const std::string &href) const { return (fs::path(directory_) / href).string(); }

bool FileVdir::unchangedSincePlan(const VdirItem &file, std::string *problem) const {
  if (fileEtag(pathOf(file.href)) == file.etag) {
    return true;
  }
  *problem = file.href + " changed while the sync ran; it is looked at again next time";
  return false;
}

FileVdir::~FileVdir() {
  for (const std::string &href : staged_) {
    std::error_code ignored;
    fs::remove(temporaryPathFor(pathOf(href)), ignored);
  }
}

// Has to run before anything is staged: it deletes by the form of the name and would take this
// object's own waiting files as well. A folder that cannot be read is passed over without a
// report.
void FileVdir::removeLeftovers() {
  std::error_code error;
  for (fs::directory_iterator it(directory_, error); !error && it != fs::directory_iterator(); it.increment(error)) {
    if (isTemporaryName(it->path().filename().string())) {
      std::error_code ignored;
      fs::remove(it->path(), ignored);
    }
  }
}

bool FileVdir::stage(const std::string &href, const std::string &bytes, VdirItem *written, std::string *problem) {
  std::string temporary = temporaryPathFor(pathOf(href));
  if (!writeFileUnflushed(temporary, bytes, problem)) {
    return false;
  }
  staged_.push_back(href);
  written->href = href;
  written->etag = fileEtag(temporary);  // a rename keeps the time, size and inode
  return true;
}

bool FileVdir::create(const Fields &fields, VdirItem *written, std::string *problem) {
  std::string base = codec_.newUid(fields);
  std::string uid = base;
  std::string href = fileNameForUid(uid, codec_.extension);
  // A file of that name already there is another item (a copy kept in a
  // conflict has the UID its content gives): the new one gets its own.
  for (int n = 2; fs::exists(pathOf(href)) || std::find(staged_.begin(), staged_.end(), href) != staged_.end(); ++n) {
    // With "abc" taken, the next try is "abc-2", for the UID and the file name alike. The loop
    // also looks in staged_ because a staged file does not yet exist under its final name.
    uid = base + "-" + std::to_string(n);
    href = fileNameForUid(uid, codec_.extension);
  }
  if (!stage(href, codec_.write(fields, uid), written, problem)) {
    return false;
  }
  written->uid = uid;
  return true;
}

bool FileVdir::update(const VdirItem &file, const Fields &previous, const Fields &fields, VdirItem *written,
                      std::string *problem) {
  std::string current;
  if (!unchangedSincePlan(file, problem) || !readWholeFile(pathOf(file.href), &current, problem)) {
    return false;
  }
  std::string merged;
  // Both codec texts carry the file's UID, so they differ by what the organizer changed between
  // previous and fields. The merge gets the file's current text beside them, rather than replacing
  // it with the codec's plain output.
  if (!mergeOrganizerChange(current, codec_.write(previous, file.uid), codec_.write(fields, file.uid), &merged,
                            problem)) {
    *problem = file.href + ": " + *problem;
    return false;
  }
  *written = file;
  return stage(file.href, merged, written, problem);
}

bool FileVdir::remove(const VdirItem &file, std::string *problem) {
  if (!unchangedSincePlan(file, problem)) {
    return false;
  }
  // A file that is already gone is as good as deleted, so ENOENT is no failure.
  if (::unlink(pathOf(file.href).c_str()) != 0 && errno != ENOENT) {
    *problem = "cannot delete " + pathOf(file.href) + ": " + std::strerror(errno);
    return false;
  }
  removed_ = true;
  return true;
}

bool FileVdir::commit(std::string *problem) {
  if (staged_.empty() && !removed_) {
    return true;
  }
  // The contents must reach the disk before the renames; otherwise a crash could leave a final
  // name on a file whose bytes were never written.
  if (!staged_.empty() && !flushFileSystemOf(directory_, problem)) {
    return false;
  }
  while (!staged_.empty()) {
    std::string path = pathOf(staged_.back());
    if (!renameFile(temporaryPathFor(path), path, problem)) {
      return false;
    }
    // Dropped as soon as its rename is done, so after a failure staged_ holds just the files still
    // waiting, for another commit() or the destructor.
    staged_.pop_back();
  }
  removed_ = false;
  return flushDirectory(directory_, problem);
}

}  // namespace pqdsync
