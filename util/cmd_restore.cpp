// pqdutil restore DIR: a backup's files back into the data directory, in
// place of the data set there.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/data_lock.h"
#include "util/command.h"
#include "util/util_common.h"

namespace fs = std::filesystem;

namespace {

constexpr const char *kRestoreHelp =
    "\nPuts the data set saved in DIR by 'pqdutil backup' back into the data\n"
    "directory: afterwards the data directory holds exactly the backup's data set\n"
    "files, byte for byte (its other files stay).  A data directory that holds items\n"
    "is not overwritten unless --force is given.  The backup's files are first copied\n"
    "beside the data set and flushed, then each takes its place under its own name,\n"
    "so every file is either the old one or the restored one.  Needs the data\n"
    "directory to itself (exit 3 while pqdtool runs on it).\n"
    "\n"
    "Example:\n"
    "  pqdutil restore ~/organizer-2027-01-15 --force\n";

// CLI11 keeps references to these members and fills them while parsing, after defineRestore has
// returned, so the one object they belong to has static storage.
struct RestoreOptions {
  std::string directory;
  bool force = false;
};
RestoreOptions restoreOptions;

// The staged files lie in the data directory itself, so the later rename stays within one file
// system and cannot turn into a copy. The prefix also keeps them from matching a data set name in
// findHostFile, which compares whole names.
constexpr const char *kStagePrefix = ".pqdutil-restore-";

// Takes the full list even when only some files were staged or some are already renamed: the
// error_code form of fs::remove treats a missing file as no error.
void removeStaged(const std::string &directory, const std::vector<std::string> &names) {
  std::error_code error;
  for (const std::string &name : names) {
    fs::remove(fs::path(directory) / (kStagePrefix + name), error);
  }
}

int runRestore(const UtilOptions &options) {
  const std::string directory = resolveDataDirectory(options);
  if (directory.empty()) {
    return kExitFailed;
  }
  std::error_code error;
  const fs::path source = fs::absolute(restoreOptions.directory, error);
  if (!fs::is_directory(source, error)) {
    return utilFail(kExitFailed, "%s: no such directory; name a directory made by 'pqdutil backup'", source.c_str());
  }
  const std::vector<std::string> names = dataSetFilesIn(source.string());
  // An empty list must stop here. The replacing loop below removes each data set file that is not
  // in names, so going on would empty the data directory.
  if (names.empty()) {
    return utilFail(kExitFailed, "%s: holds no data set; name a directory made by 'pqdutil backup'",
                    source.c_str());
  }
  // Compares the identity of the directories, not their spelling, so a symbolic link or a relative
  // path to the data directory is caught too.
  if (fs::equivalent(source, directory, error)) {
    return utilFail(kExitFailed, "%s: is the data directory itself", source.c_str());
  }
  DataLock lock;
  // Locked before the check for items, so that its answer still holds when the files are replaced.
  if (int held = lock.acquireForWriting(directory); held != kExitOk) {
    return held;
  }
  if (!restoreOptions.force && dataSetHoldsItems(directory)) {
    return utilFail(kExitFailed,
                    "%s: holds items; back them up with 'pqdutil backup' or restore over them with --force",
                    directory.c_str());
  }
  // Staged beside their places and flushed, so that the renames below only
  // exchange names.
  for (const std::string &name : names) {
    // The staged file takes the DOS name, while the source is looked up in any case: a backup file
    // in lower case comes back in upper case.
    const fs::path staged = fs::path(directory) / (kStagePrefix + name);
    fs::copy_file(fs::path(findHostFile(source.string(), name)), staged, fs::copy_options::overwrite_existing,
                  error);
    if (error || syncPath(staged.string()) != 0) {
      removeStaged(directory, names);
      return utilFail(kExitFailed, "%s: cannot be written (%s); check the free space and the permissions",
                      staged.c_str(), error ? error.message().c_str() : std::strerror(errno));
    }
  }
  // Opened after the staging, so the slow copying is over and just the renames, removals and the
  // directory flush run within it.
  const DataWriteScope writing;
  // Walks the full list of data set names, not the backup's, because files the backup lacks have
  // to go as well.
  for (const std::string &name : dataSetFileNames()) {
    // Looked up before the rename. Afterwards findHostFile would find the new file under the exact
    // name, and an old one in lower case would stay beside it.
    const std::string present = findHostFile(directory, name);
    const bool restored = std::find(names.begin(), names.end(), name) != names.end();
    const fs::path place = fs::path(directory) / name;
    if (restored) {
      fs::rename(fs::path(directory) / (kStagePrefix + name), place, error);
      if (error) {
        removeStaged(directory, names);
        return utilFail(kExitFailed, "%s: cannot be replaced (%s); run 'pqdutil restore' again", place.c_str(),
                        error.message().c_str());
      }
    }
    // A file of the data set the backup does not have goes, and so does one
    // under another case of the same name.
    if (!present.empty() && (!restored || present != place.string())) {
      fs::remove(present, error);
    }
  }
  // Flushing the staged files saved their contents; the new names are entries of the directory and
  // need a flush of their own.
  if (syncDirectory(directory) != 0) {
    return utilFail(kExitFailed, "%s: cannot be written to the disk (%s); check the disk", directory.c_str(),
                    std::strerror(errno));
  }
  return kExitOk;
}

void defineRestore(CLI::App *app) {
  app->footer(kRestoreHelp);
  app->add_option("DIR", restoreOptions.directory, "a directory made by 'pqdutil backup'")->required();
  app->add_flag("--force", restoreOptions.force, "replace a data set that holds items");
}

}  // namespace

// A const object at namespace scope has internal linkage by default; extern lets the table in
// commands.cpp refer to this one.
extern const UtilCommand kRestoreCommand = {"restore", "put a backup's data set back into the data directory",
                                            defineRestore, runRestore};
