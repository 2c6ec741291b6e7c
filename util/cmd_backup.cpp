// pqdutil backup DIR: a consistent copy of the whole data set in a new
// directory, taken while no write operation is under way.
#include <CLI/CLI.hpp>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "util/command.h"
#include "util/util_common.h"

namespace fs = std::filesystem;

namespace {

// Makes the backup command out of two callbacks that kBackupCommand hands over: defineBackup binds
// the DIR argument to backupOptions, and runBackup later reads it from there, so parsing must come
// first. The run refuses an unsuitable target, fills a temporary directory and then renames it to
// the requested name.
constexpr const char *kBackupHelp =
    "\nCopies every file of the data set - both areas' data and mark files, PQD@SYS\n"
    "(the settings and the secret area's password record), the FREE titles and the\n"
    "calendar - into DIR, which must not exist yet (or be empty).  The copy is taken\n"
    "while pqdtool completes no write, so it is one consistent state even while\n"
    "pqdtool runs, and it is on the disk (flushed) when pqdutil ends.  The files keep\n"
    "their bytes and their names; 'pqdutil restore DIR' puts them back.\n"
    "\n"
    "Example:\n"
    "  pqdutil backup ~/organizer-$(date +%F)\n";

struct BackupOptions {
  std::string directory;
};
// At namespace scope because CLI11 keeps a reference to the string and writes it during parsing,
// after defineBackup has returned.
BackupOptions backupOptions;

int runBackup(const UtilOptions &options) {
  const std::string directory = resolveDataDirectory(options);
  if (directory.empty()) {
    return kExitFailed;
  }
  std::error_code error;
  const fs::path target = fs::absolute(backupOptions.directory, error);
  // A plain file is refused as well as a filled directory; only a missing name or an empty
  // directory passes.
  if (fs::exists(target, error) && !(fs::is_directory(target, error) && fs::is_empty(target, error))) {
    return utilFail(kExitFailed, "%s: already exists; name a new directory for the backup", target.c_str());
  }
  // Catches an empty data directory, which passes the check above and would otherwise be removed
  // below. For a missing target the call returns false.
  if (fs::equivalent(target, directory, error)) {
    return utilFail(kExitFailed, "%s: is the data directory itself; name a new directory", target.c_str());
  }
  // Copied beside the target first, so that a failed backup leaves no half
  // of one under its name.
  std::string partial = target.string() + ".partial-XXXXXX";
  // mkdtemp replaces the X's in place, so from here on partial holds the real name.
  if (mkdtemp(partial.data()) == nullptr) {
    return utilFail(kExitFailed, "%s: cannot be made (%s); check the parent directory", target.c_str(),
                    std::strerror(errno));
  }
  const int copied = copyDataSet(directory, partial, true);
  if (copied != kExitOk) {
    fs::remove_all(partial, error);
    return copied;
  }
  // Removes nothing that has contents: if files have appeared there meanwhile, this fails and so
  // does the rename, whose result replaces this one in error.
  fs::remove(target, error);  // an empty directory that was there
  fs::rename(partial, target, error);
  if (error || syncDirectory(target.parent_path().string()) != 0) {
    fs::remove_all(partial, error);
    return utilFail(kExitFailed, "%s: cannot be made (%s); check the parent directory", target.c_str(),
                    error ? error.message().c_str() : std::strerror(errno));
  }
  return kExitOk;
}

void defineBackup(CLI::App *app) {
  app->footer(kBackupHelp);
  app->add_option("DIR", backupOptions.directory, "the new directory for the copy")->required();
}

}  // namespace

// A const at namespace scope is local to its file unless declared extern.
extern const UtilCommand kBackupCommand = {"backup", "copy the whole data set into a new directory", defineBackup,
                                           runBackup};
