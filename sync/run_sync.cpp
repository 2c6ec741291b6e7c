/*
 * Joins the pieces of one sync in an order the later steps rely on. The status comes first,
 * because its etags decide which vdir files are opened, and the others take their fields from it.
 * The plan is then made from all three sides, and carrying it out decides the exit code.
 */
#include "sync/run_sync.h"

#include <filesystem>

#include "sync/atomic_file.h"
#include "sync/status_file.h"

namespace pqdsync {
namespace {

class StatusFile : public StatusSink {
 public:
  explicit StatusFile(std::string path) : path_(std::move(path)) {}
  // A sync that changed nothing leaves the file (and its time) as it was.
  bool write(const Status &status, std::string *problem) override {
    // A failed read is not reported: a status file that does not exist yet falls through to the
    // write, which has its own problem text.
    std::string old, unread;
    if (readWholeFile(path_, &old, &unread) && old == formatStatus(status)) {
      return true;
    }
    return writeStatus(path_, status, problem);
  }

 private:
  std::string path_;
};

}  // namespace

int runSync(const SyncCommand &command, OrganizerSide &organizer, const VdirCodec &codec, std::ostream &out,
            std::ostream &err) {
  std::error_code error;
  // The status file's name and its ownership check both use this path as a string, so "cal" and
  // "./cal" must come out the same.
  std::filesystem::path vdir = std::filesystem::weakly_canonical(std::filesystem::absolute(command.vdir, error), error);
  if (error || !std::filesystem::is_directory(vdir, error)) {
    err << "pqdutil: sync: " << command.vdir
        << ": no such folder; create it, or let vdirsyncer make it with \"vdirsyncer discover\"\n";
    return 1;
  }
  const char *mode = syncModeName(command.mode);
  std::string statusFile = statusPath(command.dataDirectory, mode, vdir.string());

  SyncInput input;
  input.rules = rulesFor(command.mode);
  std::string problem;
  if (!readStatus(statusFile, mode, vdir.string(), &input.status, &problem)) {
    err << "pqdutil: sync: " << problem << "\n";
    return 1;
  }
  FileVdir files(vdir.string(), codec);
  if (!command.dryRun) {
    files.removeLeftovers();
  }
  if (!listVdir(vdir.string(), codec.extension, &input.vdir, &problem)) {
    err << "pqdutil: sync: " << problem << "\n";
    return 1;
  }
  readVdirFiles(vdir.string(), codec, filesToRead(input.status, input.vdir), &input.vdir);
  fillFromStatus(input.status, &input.vdir);
  input.organizer = organizer.items();

  Plan plan = makePlan(input, {command.keepDeleted});
  for (const std::string &note : plan.notes) {
    err << "pqdutil: sync: " << note << "\n";
  }
  if (command.dryRun) {
    for (const std::string &line : describePlan(input, plan)) {
      out << line << "\n";
    }
    out << summaryLine(mode, plan.counts, nullptr) << " (dry run: nothing changed)\n";
    return 0;
  }
  StatusFile status(statusFile);
  ApplyResult result = applyPlan(input, plan, organizer, files, status);
  for (const std::string &note : result.notes) {
    err << "pqdutil: sync: " << note << "\n";
  }
  out << summaryLine(mode, plan.counts, &result) << "\n";
  // Items not stored count among the failures but are forgiven: 3 failed with 3 not stored gives
  // 0, 3 failed with 2 not stored gives 1.
  return result.failed > result.notStored || !result.statusWritten ? 1 : 0;
}

}  // namespace pqdsync
