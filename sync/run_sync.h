// One sync of a mode's data set with a vdir, from the command: the status
// read, the vdir listed and its changed files read, the plan made, shown
// (--dry-run) or carried out, the notes and the summary line written.
#pragma once
#include <ostream>
#include <string>

#include "sync/apply.h"
#include "sync/organizer_fields.h"
#include "sync/vdir.h"

namespace pqdsync {

struct SyncCommand {
  SyncMode mode = SyncMode::Telephone;
  std::string vdir;           // the folder as given
  std::string dataDirectory;  // where the status file lives
  bool dryRun = false;
  bool keepDeleted = false;
};

// 0 when every step was done (items the organizer could not store are
// reported and counted, and tried again next time: that is not a failure);
// 1 when the vdir or the status could not be read or written, or a step
// failed.  Notes go to `err`, the plan (--dry-run) and the summary to `out`.
int runSync(const SyncCommand &command, OrganizerSide &organizer, const VdirCodec &codec, std::ostream &out,
            std::ostream &err);

}  // namespace pqdsync
