// The three-way plan: what each side did since the last sync, and what the
// other side must do about it.
#include "sync/plan.h"

#include <algorithm>
#include <deque>
#include <numeric>
#include <unordered_map>

namespace pqdsync {
namespace {

// What became of one side of an entry, judged against the fields stored at the last sync.
enum class Side { Unchanged, Changed, Deleted, Unreadable };

// Identity and etag come from the file, but the fields from the caller, since they may be the
// organizer's, or those a step is about to write.
StatusEntry entryFor(const VdirItem &file, EntrySides sides, const Fields &fields) {
  StatusEntry e;
  e.href = file.href;
  e.etag = file.etag;
  e.uid = file.uid;
  e.sides = sides;
  e.fields = fields;
  return e;
}

// Collects the plan while run() goes through both sides. It refers to the input and options
// without copying them, so both must outlive it. Each helper below queues one step and raises the
// matching count, which keeps the counts in line with the steps.
struct Planner {
  const SyncInput &in;
  const SyncOptions &options;
  Plan plan;
  // Kept apart because decisions fall in entry order, while the finished plan lists all file steps
  // first, then updates, additions and deletions of items.
  std::vector<Step> fileSteps, itemUpdates, itemAdds, itemDeletes;

  Planner(const SyncInput &input, const SyncOptions &opts) : in(input), options(opts) {}

  std::string name(const Fields &fields) const { return describe(in.rules, fields); }

  // There is no file yet, so the new entry gets its fields but no href or etag here.
  void createFile(int item, bool conflict) {
    Step s{StepKind::CreateFile};
    s.organizer = item;
    s.fields = in.organizer[item].fields;
    s.conflict = conflict;
    s.entry.fields = s.fields;
    fileSteps.push_back(std::move(s));
    ++plan.counts.toVdirNew;
  }
  // Carries the old fields as `previous` and the whole old entry as `fallback`. The new entry
  // holds the item's fields, but still the etag the file had when the plan was made.
  void updateFile(int item, int file, const StatusEntry &old) {
    Step s{StepKind::UpdateFile};
    s.organizer = item;
    s.vdir = file;
    s.fields = in.organizer[item].fields;
    s.previous = old.fields;
    s.entry = entryFor(in.vdir[file], EntrySides::Both, s.fields);
    s.fallback = old;
    s.hasFallback = true;
    fileSteps.push_back(std::move(s));
    ++plan.counts.toVdirChanged;
  }
  // Nothing remains to be recorded after a deletion, hence no entry; the old one goes along as
  // fallback.
  void deleteFile(int file, const StatusEntry &old) {
    Step s{StepKind::DeleteFile};
    s.vdir = file;
    s.hasEntry = false;
    s.fallback = old;
    s.hasFallback = true;
    fileSteps.push_back(std::move(s));
    ++plan.counts.toVdirDeleted;
  }
  void addItem(int file, bool conflict) {
    Step s{StepKind::AddItem};
    s.vdir = file;
    s.fields = in.vdir[file].fields;
    s.conflict = conflict;
    s.entry = entryFor(in.vdir[file], EntrySides::Both, s.fields);
    itemAdds.push_back(std::move(s));
    ++plan.counts.toOrganizerNew;
  }
  void updateItem(int item, int file, const StatusEntry &old) {
    Step s{StepKind::UpdateItem};
    s.organizer = item;
    s.vdir = file;
    s.fields = in.vdir[file].fields;
    s.entry = entryFor(in.vdir[file], EntrySides::Both, s.fields);
    s.fallback = old;
    s.hasFallback = true;
    itemUpdates.push_back(std::move(s));
    ++plan.counts.toOrganizerChanged;
  }
  void deleteItem(int item, const StatusEntry &old) {
    Step s{StepKind::DeleteItem};
    s.organizer = item;
    s.hasEntry = false;
    s.fallback = old;
    s.hasFallback = true;
    itemDeletes.push_back(std::move(s));
    ++plan.counts.toOrganizerDeleted;
  }

  // One entry of the last sync, with what each side did to it since.
  void settle(const StatusEntry &old, int item, Side organizer, int file, Side vdir) {
    if (vdir == Side::Unreadable) {
      plan.inStep.push_back(old);  // nothing is known of the file: nothing moves
      return;
    }
    if (organizer == Side::Unchanged && vdir == Side::Unchanged) {
      plan.inStep.push_back(entryFor(in.vdir[file], EntrySides::Both, in.organizer[item].fields));
    } else if (organizer == Side::Unchanged && vdir == Side::Changed) {
      updateItem(item, file, old);
    } else if (organizer == Side::Unchanged && vdir == Side::Deleted) {
      // The item stays and its entry becomes one-sided. Without href and etag it points to no
      // file, and later runs keep it as OrganizerOnly instead of writing the item to the vdir
      // again.
      if (options.keepDeleted) {
        StatusEntry kept = old;
        kept.sides = EntrySides::OrganizerOnly;
        kept.href.clear();
        kept.etag.clear();
        plan.inStep.push_back(kept);
      } else {
        deleteItem(item, old);
      }
    } else if (organizer == Side::Changed && vdir == Side::Unchanged) {
      updateFile(item, file, old);
    } else if (organizer == Side::Changed && vdir == Side::Changed) {
      // Keep both: each side keeps its own and gets the other's as another item.
      createFile(item, true);
      // The old entry is neither kept nor passed on as a fallback, because two new pairs replace
      // it. One conflict thus also counts as one new file and one new item.
      addItem(file, true);
      ++plan.counts.conflicts;
      plan.notes.push_back("conflict: " + name(in.organizer[item].fields) +
                           " changed on both sides; both versions kept on both sides");
    } else if (organizer == Side::Changed && vdir == Side::Deleted) {
      // A change wins over a deletion, so the edited version is not lost. The old entry is dropped
      // and the item is treated as new.
      createFile(item, false);
      plan.notes.push_back(name(in.organizer[item].fields) +
                           ": deleted in the vdir but changed in the organizer; written to the vdir again");
    } else if (organizer == Side::Deleted && vdir == Side::Unchanged) {
      if (options.keepDeleted) {
        // The mirror case: the file stays, and the entry now stands for the vdir alone.
        plan.inStep.push_back(entryFor(in.vdir[file], EntrySides::VdirOnly, old.fields));
      } else {
        deleteFile(file, old);
      }
    } else if (organizer == Side::Deleted && vdir == Side::Changed) {
      addItem(file, false);
      plan.notes.push_back(name(in.vdir[file].fields) +
                           ": deleted in the organizer but changed in the vdir; stored again");
    }
    // Deleted on both sides: the entry goes.
  }

  // Works from certain to uncertain: equal content first, then the entries of the last sync, then
  // whatever is new on either side. The `taken` vectors link these stages, so that no item or file
  // is handled twice.
  void run() {
    const std::vector<StatusEntry> &entries = in.status.entries;
    std::unordered_map<std::string, int> entryOfHref;
    for (size_t e = 0; e < entries.size(); ++e) {
      if (entries[e].hasVdirSide()) {
        // emplace keeps the first entry if two share an href.
        entryOfHref.emplace(entries[e].href, static_cast<int>(e));
      }
    }
    // The link between entries and files in both directions, by href; -1 means none.
    std::vector<int> fileOfEntry(entries.size(), -1), entryOfFile(in.vdir.size(), -1);
    for (size_t v = 0; v < in.vdir.size(); ++v) {
      auto found = entryOfHref.find(in.vdir[v].href);
      if (found != entryOfHref.end()) {
        entryOfFile[v] = found->second;
        fileOfEntry[found->second] = static_cast<int>(v);
      }
    }
    auto usable = [&](size_t v) { return in.vdir[v].readable && in.vdir[v].parsed; };

    // An item and a file with equal fields are in step.  The files of the
    // last sync go first, in its order, so unchanged pairs stay as they were.
    std::vector<bool> itemTaken(in.organizer.size()), fileTaken(in.vdir.size()), entryTaken(entries.size());
    std::unordered_map<std::string, std::deque<size_t>> itemsByContent;
    for (size_t i = 0; i < in.organizer.size(); ++i) {
      // Indexes are queued in order, so equal items are handed out from the lowest index up.
      itemsByContent[contentKey(in.organizer[i].fields)].push_back(i);
    }
    std::vector<size_t> fileOrder;
    for (size_t e = 0; e < entries.size(); ++e) {
      if (fileOfEntry[e] >= 0) {
        fileOrder.push_back(static_cast<size_t>(fileOfEntry[e]));
      }
    }
    std::vector<size_t> newFiles;
    for (size_t v = 0; v < in.vdir.size(); ++v) {
      if (entryOfFile[v] < 0) {
        newFiles.push_back(v);
      }
    }
    // Sorted by href, so that which of several equal files gets an item does not depend on the
    // order in which they were listed.
    std::sort(newFiles.begin(), newFiles.end(), [&](size_t a, size_t b) { return in.vdir[a].href < in.vdir[b].href; });
    fileOrder.insert(fileOrder.end(), newFiles.begin(), newFiles.end());
    for (size_t v : fileOrder) {
      // The fields of such a file are unknown, so it must not claim an item here.
      if (!usable(v)) {
        continue;
      }
      auto found = itemsByContent.find(contentKey(in.vdir[v].fields));
      if (found == itemsByContent.end() || found->second.empty()) {
        continue;
      }
      size_t i = found->second.front();
      found->second.pop_front();
      itemTaken[i] = true;
      fileTaken[v] = true;
      // The entry is settled too and stays out of the matching below. That is why the same edit
      // made on both sides ends in step here and never reaches the conflict branch.
      if (entryOfFile[v] >= 0) {
        entryTaken[entryOfFile[v]] = true;
      }
      plan.inStep.push_back(entryFor(in.vdir[v], EntrySides::Both, in.organizer[i].fields));
    }

    // Sees only the items and entries that equal content did not settle.
    OrganizerMatch match = matchOrganizer(in.rules, in.organizer, entries, itemTaken, entryTaken);
    for (const std::string &tie : match.ties) {
      plan.notes.push_back(tie);
      ++plan.counts.ties;
    }

    for (size_t e = 0; e < entries.size(); ++e) {
      if (entryTaken[e]) {
        continue;
      }
      const StatusEntry &old = entries[e];
      int item = match.itemOfEntry[e];
      int file = fileOfEntry[e];
      // Marked as taken whatever the outcome, or the loops at the end would treat the item as new
      // and add it a second time.
      if (item >= 0) {
        itemTaken[item] = true;
      }
      if (file >= 0) {
        fileTaken[file] = true;
      }
      Side organizer = item < 0 ? Side::Deleted
                       : contentKey(in.organizer[item].fields) == contentKey(old.fields) ? Side::Unchanged
                                                                                           : Side::Changed;
      // Readability is tested before the fields are compared, since an unreadable file would
      // otherwise look changed.
      Side vdir = file < 0                                                        ? Side::Deleted
                  : !in.vdir[file].readable                                       ? Side::Unreadable
                  : contentKey(in.vdir[file].fields) == contentKey(old.fields) ? Side::Unchanged
                                                                                  : Side::Changed;
      if (vdir == Side::Unreadable) {
        ++plan.counts.unreadable;
        plan.notes.push_back(in.vdir[file].href + ": " + in.vdir[file].problem + "; left alone");
      }
      switch (old.sides) {
        // A one-sided entry causes no steps. It takes on the item's present fields, so an edit
        // does not bring the item back to the vdir, and it goes when the item goes.
        case EntrySides::OrganizerOnly:
          if (item >= 0) {
            StatusEntry kept = old;
            kept.fields = in.organizer[item].fields;
            plan.inStep.push_back(kept);
          }
          break;
        // The same for a file: its entry is renewed from the file as it is now, kept as it was
        // while the file is unreadable, and dropped once the file is gone.
        case EntrySides::VdirOnly:
          if (vdir == Side::Unreadable) {
            plan.inStep.push_back(old);
          } else if (file >= 0) {
            plan.inStep.push_back(entryFor(in.vdir[file], EntrySides::VdirOnly, in.vdir[file].fields));
          }
          break;
        case EntrySides::Both:
          settle(old, item, organizer, file, vdir);
          break;
      }
    }

    // Neither equal in content to a file nor matched to an entry: new in the organizer.
    for (size_t i = 0; i < in.organizer.size(); ++i) {
      if (!itemTaken[i]) {
        createFile(static_cast<int>(i), false);
      }
    }
    // Files with an entry were dealt with above, so the new ones are enough here.
    for (size_t v : newFiles) {
      if (fileTaken[v]) {
        continue;
      }
      if (!in.vdir[v].readable) {
        ++plan.counts.unreadable;
        plan.notes.push_back(in.vdir[v].href + ": " + in.vdir[v].problem + "; left alone");
        continue;
      }
      addItem(static_cast<int>(v), false);
    }

    // Fixes the order of the finished plan; within each group the steps stay in the order they
    // were decided.
    for (auto *part : {&fileSteps, &itemUpdates, &itemAdds, &itemDeletes}) {
      plan.steps.insert(plan.steps.end(), part->begin(), part->end());
    }
  }
};

}  // namespace

// Gives the indexes of the files whose stored fields cannot be reused: no entry, another etag, or
// no etag at all. An empty etag counts as changed even if the entry's is empty too.
std::vector<int> filesToRead(const Status &status, const std::vector<VdirItem> &vdir) {
  std::unordered_map<std::string, const StatusEntry *> byHref;
  for (const StatusEntry &e : status.entries) {
    if (e.hasVdirSide()) {
      byHref.emplace(e.href, &e);
    }
  }
  std::vector<int> read;
  for (size_t v = 0; v < vdir.size(); ++v) {
    auto found = byHref.find(vdir[v].href);
    if (found == byHref.end() || found->second->etag != vdir[v].etag || vdir[v].etag.empty()) {
      read.push_back(static_cast<int>(v));
    }
  }
  return read;
}

// The exact counterpart of filesToRead: a file is either listed there or filled here, never both
// and never neither. The two conditions must change together, or a file could reach the plan with
// neither read nor stored fields.
void fillFromStatus(const Status &status, std::vector<VdirItem> *vdir) {
  std::unordered_map<std::string, const StatusEntry *> byHref;
  for (const StatusEntry &e : status.entries) {
    if (e.hasVdirSide()) {
      byHref.emplace(e.href, &e);
    }
  }
  for (VdirItem &v : *vdir) {
    auto found = byHref.find(v.href);
    if (found != byHref.end() && !v.etag.empty() && found->second->etag == v.etag) {
      v.fields = found->second->fields;
      v.uid = found->second->uid;
      v.parsed = true;
      v.readable = true;
    }
  }
}

Plan makePlan(const SyncInput &input, const SyncOptions &options) {
  Planner planner(input, options);
  planner.run();
  // The move is needed because `plan` is a member, not a local variable; a plain return would copy
  // all its steps.
  return std::move(planner.plan);
}

}  // namespace pqdsync
