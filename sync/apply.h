// Carrying out a plan, in the order that keeps a sync cut short at any point
// harmless: the vdir's files first (each written to a temporary file and
// renamed, all made durable before anything else), then the organizer's items (each through the store, which is
// consistent after every operation), the data set saved, and the status
// last.  A crash before the status is written leaves the old status; the
// next sync then finds on both sides the items already carried over with
// equal fields, takes them as in step (plan.h, step 1), and does only the
// rest.
#pragma once
#include <string>
#include <vector>

#include "sync/plan.h"

namespace pqdsync {

// The organizer's data set of one mode.  Items are named by their index in
// the list the plan was made from; an implementation keeps track of them as
// its store moves records.
class OrganizerSide {
 public:
  virtual ~OrganizerSide() = default;
  // `stored` gets the fields as the store keeps them.  false with `problem`
  // when the item cannot be stored (too long, an alarm clash, the data set
  // full, a failed write); nothing is stored then.
  virtual bool add(const Fields &fields, Fields *stored, std::string *problem) = 0;
  virtual bool update(int item, const Fields &fields, Fields *stored, std::string *problem) = 0;
  virtual bool remove(int item, std::string *problem) = 0;
  // Makes the changes durable.
  virtual bool finish(std::string *problem) = 0;
  // The items after the changes, in display order (to order the status).
  virtual std::vector<OrganizerItem> items() = 0;
};

// The vdir.  A written file's href, etag and UID go into `written`.
class VdirSide {
 public:
  virtual ~VdirSide() = default;
  virtual bool create(const Fields &fields, VdirItem *written, std::string *problem) = 0;
  // Rewrites only what comes from the organizer (`previous` is what it gave
  // last time); the file's other properties stay.
  virtual bool update(const VdirItem &file, const Fields &previous, const Fields &fields, VdirItem *written,
                      std::string *problem) = 0;
  virtual bool remove(const VdirItem &file, std::string *problem) = 0;
  // Makes the steps so far durable, before the organizer is changed; an
  // implementation may hold its files back until then.  false leaves the
  // sync there: the next one does it again.
  virtual bool commit(std::string *) { return true; }
};

// Where the status goes; a file in the real sync, memory in the tests.
class StatusSink {
 public:
  virtual ~StatusSink() = default;
  virtual bool write(const Status &status, std::string *problem) = 0;
};

struct ApplyResult {
  int done = 0;
  int failed = 0;
  int notStored = 0;             // vdir items the organizer could not take
  std::vector<std::string> notes;  // one per failed step
  bool statusWritten = false;
};

// `steps` limits how many steps are carried out (the tests' crash points);
// a negative value carries out all of them.
ApplyResult applyPlan(const SyncInput &input, const Plan &plan, OrganizerSide &organizer, VdirSide &vdir,
                      StatusSink &status, int steps = -1);

// The status entries in the organizer's display order (entries without an
// organizer item at the end, by file name), so that ties pair in index
// order next time.
std::vector<StatusEntry> orderLikeOrganizer(std::vector<StatusEntry> entries, const std::vector<OrganizerItem> &items);

// "telephone: to the vdir 1 new, 2 changed, 0 deleted; to the organizer 0
// new, 1 changed, 0 deleted; 1 conflict" and, when there are any, the
// counts of items not stored and files not readable.
std::string summaryLine(const std::string &mode, const PlanCounts &counts, const ApplyResult *result);
// One line per step, for --dry-run.
std::vector<std::string> describePlan(const SyncInput &input, const Plan &plan);

}  // namespace pqdsync
