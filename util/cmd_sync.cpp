// pqdutil sync: a mode's data set and a vdir kept in step both ways.
#include <CLI/CLI.hpp>

#include <iostream>
#include <string>

#include "sync/organizer_fields.h"
#include "sync/run_sync.h"
#include "sync/store_organizer.h"
#include "sync/vdir_codecs.h"
#include "util/command.h"
#include "util/util_common.h"

namespace {

constexpr const char *kSyncHelp =
    "\nKeeps MODE (telephone, card, schedule, calendar) and a vdir in step both ways: a\n"
    "folder with one .vcf (telephone, card) or .ics (schedule, calendar) file per item,\n"
    "which vdirsyncer keeps in step with a CardDAV or CalDAV server and khard and khal\n"
    "read.  Give each mode a vdir of its own.\n"
    "\n"
    "New on one side, an item is created on the other; changed, it is changed; deleted,\n"
    "it is deleted (with --keep-deleted it is kept on the other side and left alone\n"
    "there from then on).  Changed on both sides since the last sync, both versions are\n"
    "kept on both sides and the conflict is reported.  Items are found again by their\n"
    "fields: unchanged ones by all of them, changed ones by their key fields (NAME;\n"
    "EMPLOYER and NAME; date and start time), and when those changed too by the closest\n"
    "match of the others; ties are paired in index order and reported.  When the\n"
    "organizer changes an item, only the properties it fills are rewritten in the file:\n"
    "a photo, a web address, a second e-mail address stay.  A file the organizer cannot\n"
    "store (over 384 bytes, an alarm clash, the data set full) stays as it is, is\n"
    "reported, and is tried again next time.\n"
    "\n"
    "What was in step last time is kept in the data directory, in\n"
    "pqdsync-MODE-HASH.status.  A sync cut short is finished by the next one.\n"
    "\n"
    "Prints one summary line (the counts each way and the conflicts); a line on\n"
    "standard error for each conflict, tie and item not stored.  The secret area is\n"
    "never synced.\n"
    "\n"
    "Examples:\n"
    "  vdirsyncer sync\n"
    "  pqdutil sync telephone --vdir ~/.local/share/pqdtool/contacts\n"
    "  pqdutil sync schedule --vdir ~/.local/share/pqdtool/calendar --dry-run\n";

// Filled by CLI11 through references during parsing. An empty timeZone means that --tz was not
// given; it is passed on as it is to vdirCodecFor.
struct SyncOptions {
  std::string mode;
  std::string vdir;
  bool dryRun = false;
  bool keepDeleted = false;
  std::string timeZone;
};
SyncOptions syncOptions;

// Runs from the cheap checks to the costly steps: mode name and secret switch, then lock and data
// layer, then codec, then store. Each failure returns at once, and the local objects release what
// has been taken so far.
int runSyncCommand(const UtilOptions &options) {
  const SyncOptions &sync = syncOptions;
  pqdsync::SyncMode mode;
  if (!pqdsync::syncModeFromName(sync.mode, &mode)) {
    return utilFail(kExitUsage, "sync: unknown mode '%s'; the modes are telephone, card, schedule, calendar",
                    sync.mode.c_str());
  }
  if (options.secret) {
    return utilFail(kExitUsage, "sync: the secret area is never synced, its items would leave it in the clear");
  }
  // Declared before the snapshot and the organizer, so it is destroyed after them and the data
  // directory stays locked until the store is done with it.
  DataLock lock;
  std::string directory;
  // A dry run passes false for writes and so takes no lock: it works while pqdtool holds the
  // directory. A real sync ends with exit code 3 in that case.
  if (int started = startWriting(options, !sync.dryRun, &lock, &directory); started != kExitOk) {
    return started;
  }
  // A dry run reads a private copy, so that not even the store's mending of
  // a cut operation touches the user's files.
  DataSnapshot snapshot;
  if (sync.dryRun) {
    // take also points the data layer at the copy. The variable directory keeps naming the user's
    // directory, and that one goes into the messages and the SyncCommand.
    if (int taken = snapshot.take(directory); taken != kExitOk) {
      return taken;
    }
  }
  pqdsync::VdirCodec codec;
  std::string problem;
  // Settled before the store is opened, so a time zone that cannot be used ends the command with
  // no item read.
  if (!pqdsync::vdirCodecFor(mode, sync.timeZone, &codec, &problem)) {
    return utilFail(kExitFailed, "sync: %s", problem.c_str());
  }
  pqdsync::StoreOrganizer organizer(mode);
  if (!organizer.open(&problem)) {
    // The store's own reason waits among the reports. It is added after a colon when there is one,
    // giving "sync: PROBLEM in DIR: REASON", and without the colon otherwise.
    std::string report = reportLine(takeReports());
    return utilFail(kExitFailed, "sync: %s in %s%s%s", problem.c_str(), directory.c_str(),
                    report.empty() ? "" : ": ", report.c_str());
  }
  pqdsync::SyncCommand command;
  command.mode = mode;
  command.vdir = sync.vdir;
  // The real data directory even in a dry run, since the record of the last sync is kept there and
  // not among the data set files that a snapshot copies.
  command.dataDirectory = directory;
  command.dryRun = sync.dryRun;
  command.keepDeleted = sync.keepDeleted;
  // The result is already an exit code, and the summary and the conflict lines go to the two
  // streams given, so nothing is translated afterwards.
  int code = pqdsync::runSync(command, organizer, codec, std::cout, std::cerr);
  // Closed here, while the lock is held or, in a dry run, the private copy still exists.
  organizer.close();
  std::cout.flush();
  return code;
}

void defineSync(CLI::App *app) {
  app->footer(kSyncHelp);
  // Takes any word; runSyncCommand checks it with syncModeFromName and answers with the list of
  // modes. Memo is not in that list, though the other commands know it.
  app->add_option("MODE", syncOptions.mode, "telephone, card, schedule or calendar")->required();
  app->add_option("--vdir", syncOptions.vdir, "the vdir: one .vcf or .ics file per item")
      ->type_name("DIR")
      ->required();
  app->add_flag("--dry-run", syncOptions.dryRun, "show what would be done, and change nothing");
  app->add_option("--tz", syncOptions.timeZone,
                  "write new and changed appointments in this zone (an Olson name such as Europe/Berlin) and "
                  "read other zones into it; without it, local times")
      ->type_name("ZONE");
  app->add_flag("--keep-deleted", syncOptions.keepDeleted,
                "keep on the other side what was deleted on one side, and leave it alone there");
}

}  // namespace

extern const UtilCommand kSyncCommand = {"sync", "keep a mode and a vdir (CardDAV/CalDAV via vdirsyncer) in step",
                                         defineSync, runSyncCommand};
