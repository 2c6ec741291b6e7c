// The three-way plan of a sync: the organizer's items and the vdir's files
// now, against the status of the last sync.
//
// Organizer items carry no identity (a deletion moves the last record into
// the hole), so they are found again by content:
//   1. an item and a file with equal fields are in step, whatever the status
//      says (this is also what lets a sync cut short be finished without
//      duplicating: what it already carried over pairs up here);
//   2. the other items are matched to the status entries: equal fields
//      (unchanged), then equal key fields (changed), then the closest match
//      of the other fields (a changed key field); ties go in index order and
//      are reported;
//   3. the files are matched to the entries by file name; a file whose
//      etag changed is read, and counts as changed when its fields differ.
// Each entry then has a state on each side, and the table in plan.cpp says
// what is done.  Changed on both sides keeps both.
#pragma once
#include <string>
#include <vector>

#include "sync/status_file.h"
#include "sync/sync_record.h"

namespace pqdsync {

struct SyncOptions {
  bool keepDeleted = false;  // a deletion on one side keeps the item on the other
};

struct SyncInput {
  ModeRules rules;
  std::vector<OrganizerItem> organizer;  // in display order
  std::vector<VdirItem> vdir;            // every file of the vdir
  Status status;
};

enum class StepKind {
  CreateFile,  // an organizer item becomes a new vdir file
  UpdateFile,  // its changed fields go into its file, the file's others kept
  DeleteFile,
  AddItem,     // a vdir file becomes a new organizer item
  UpdateItem,  // a changed file's fields replace an organizer item's
  DeleteItem,
};

struct Step {
  StepKind kind;
  int organizer = -1;  // index into SyncInput::organizer
  int vdir = -1;       // index into SyncInput::vdir
  Fields fields;       // what is written
  Fields previous;     // UpdateFile: the fields when last in step
  bool conflict = false;  // one half of keeping both
  // What the status remembers afterwards.  `entry` when the step is done
  // (a file step's name, etag and UID are filled in by the writer); when it
  // fails, `fallback` if hasFallback, else nothing, so the step is planned
  // again next time.
  StatusEntry entry;
  bool hasEntry = true;
  StatusEntry fallback;
  bool hasFallback = false;
};

struct PlanCounts {
  int toVdirNew = 0, toVdirChanged = 0, toVdirDeleted = 0;
  int toOrganizerNew = 0, toOrganizerChanged = 0, toOrganizerDeleted = 0;
  int conflicts = 0;
  int unreadable = 0;
  int ties = 0;
};

struct Plan {
  std::vector<Step> steps;             // vdir steps first, then the organizer's
  std::vector<StatusEntry> inStep;     // entries that stand as they are
  std::vector<std::string> notes;      // conflicts, ties, unreadable files
  PlanCounts counts;
};

// The indices of the files whose fields must be read: those whose etag is
// not the one the status remembers for their name.  The others take the
// status's fields (fillFromStatus).
std::vector<int> filesToRead(const Status &status, const std::vector<VdirItem> &vdir);
void fillFromStatus(const Status &status, std::vector<VdirItem> *vdir);

Plan makePlan(const SyncInput &input, const SyncOptions &options);

// The organizer's item matched to each status entry (-1 none), from step 2
// above, for the tests and for makePlan.
struct OrganizerMatch {
  std::vector<int> entryOfItem;   // per organizer item
  std::vector<int> itemOfEntry;   // per status entry
  std::vector<std::string> ties;  // one note per tie
};
// `itemTaken` and `entryTaken` exclude what step 1 paired already.
OrganizerMatch matchOrganizer(const ModeRules &rules, const std::vector<OrganizerItem> &items,
                              const std::vector<StatusEntry> &entries, const std::vector<bool> &itemTaken,
                              const std::vector<bool> &entryTaken);

// A one-line description of an item for reports: its key fields, or its first
// field when the mode has none.
std::string describe(const ModeRules &rules, const Fields &fields);

}  // namespace pqdsync
