/*
 * Runs a plan's steps against the two sides and builds the next status on the way: the entries
 * already in step, then for a step its own entry on success or its fallback on failure, where it
 * has one. A failed step is noted and the loop goes on; a failed commit, finish or status write
 * ends the run. The report functions only turn counts and steps into text.
 */
#include "sync/apply.h"

#include <algorithm>
#include <deque>
#include <unordered_map>

namespace pqdsync {

// Pairs entries with items by content key. Items with equal contents queue up their positions and
// each entry takes the front one: with items A, B, A, the entries A, A, B get ranks 0, 2, 1 and
// come out as A, B, A.
std::vector<StatusEntry> orderLikeOrganizer(std::vector<StatusEntry> entries, const std::vector<OrganizerItem> &items) {
  std::unordered_map<std::string, std::deque<size_t>> positions;
  for (size_t i = 0; i < items.size(); ++i) {
    positions[contentKey(items[i].fields)].push_back(i);
  }
  // The rank items.size() lies behind every real position and stands for no organizer item.
  std::vector<size_t> rank(entries.size(), items.size());
  for (size_t e = 0; e < entries.size(); ++e) {
    if (!entries[e].hasOrganizerSide()) {
      continue;
    }
    auto found = positions.find(contentKey(entries[e].fields));
    if (found != positions.end() && !found->second.empty()) {
      rank[e] = found->second.front();
      found->second.pop_front();
    }
  }
  std::vector<size_t> order(entries.size());
  for (size_t e = 0; e < order.size(); ++e) {
    order[e] = e;
  }
  // Indices are sorted instead of entries because rank is looked up by the original index. A real
  // position is handed out once, so only unpaired entries tie, and they go by href.
  std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
    if (rank[a] != rank[b]) {
      return rank[a] < rank[b];
    }
    return rank[a] == items.size() && entries[a].href < entries[b].href;
  });
  std::vector<StatusEntry> sorted;
  sorted.reserve(entries.size());
  for (size_t e : order) {
    sorted.push_back(std::move(entries[e]));
  }
  return sorted;
}

ApplyResult applyPlan(const SyncInput &input, const Plan &plan, OrganizerSide &organizer, VdirSide &vdir,
                      StatusSink &status, int steps) {
  ApplyResult result;
  std::vector<StatusEntry> entries = plan.inStep;
  int budget = steps;
  // A negative budget never runs out. A refused call leaves the counter at -1, which would read as
  // unlimited, so callers must return at the first refusal.
  auto spend = [&]() { return budget < 0 || budget-- > 0; };

  bool committed = false;
  // The flag is set before the attempt, so the commit is tried once at most.
  auto commitFiles = [&] {
    committed = true;
    std::string problem;
    if (!vdir.commit(&problem)) {
      result.notes.push_back(problem);
      ++result.failed;
      return false;
    }
    return true;
  };
  for (const Step &step : plan.steps) {
    bool fileStep = step.kind == StepKind::CreateFile || step.kind == StepKind::UpdateFile ||
                    step.kind == StepKind::DeleteFile;
    // The first organizer step triggers the commit, which costs a step of the budget itself: with
    // steps = 3, two file steps and one item step, the run stops after the commit. File steps must
    // come first in the plan, since one after this point would get no commit.
    if (!fileStep && !committed && (!spend() || !commitFiles())) {
      return result;
    }
    if (!spend()) {
      return result;
    }
    StatusEntry entry = step.entry;
    VdirItem written;
    Fields stored;
    std::string problem;
    bool ok = false;
    switch (step.kind) {
      case StepKind::CreateFile:
        ok = vdir.create(step.fields, &written, &problem);
        break;
      case StepKind::UpdateFile:
        ok = vdir.update(input.vdir[step.vdir], step.previous, step.fields, &written, &problem);
        break;
      case StepKind::DeleteFile:
        ok = vdir.remove(input.vdir[step.vdir], &problem);
        break;
      case StepKind::AddItem:
        ok = organizer.add(step.fields, &stored, &problem);
        break;
      case StepKind::UpdateItem:
        ok = organizer.update(step.organizer, step.fields, &stored, &problem);
        break;
      case StepKind::DeleteItem:
        ok = organizer.remove(step.organizer, &problem);
        break;
    }
    if (ok) {
      ++result.done;
      // The status must hold what the sides really keep: the written file's href, etag and UID, or
      // the fields as the store returned them, which may differ from those sent.
      if (step.kind == StepKind::CreateFile || step.kind == StepKind::UpdateFile) {
        entry.href = written.href;
        entry.etag = written.etag;
        entry.uid = written.uid;
      } else if (step.kind == StepKind::AddItem || step.kind == StepKind::UpdateItem) {
        entry.fields = stored;
      }
      if (step.hasEntry) {
        entries.push_back(std::move(entry));
      }
      continue;
    }
    ++result.failed;
    // A step without fields of its own is named by its fallback's.
    std::string what = describe(input.rules, step.fields.empty() ? step.fallback.fields : step.fields);
    if (step.kind == StepKind::AddItem || step.kind == StepKind::UpdateItem) {
      // Counted in failed as well; summaryLine subtracts it again.
      ++result.notStored;
      result.notes.push_back(input.vdir[step.vdir].href + " (" + what + "): not stored in the organizer: " + problem +
                             "; the file stays as it is and is tried again next time");
    } else {
      result.notes.push_back(what + ": " + problem);
    }
    // The fallback keeps the item in the next status despite the failure; without one, it is left
    // out.
    if (step.hasFallback) {
      entries.push_back(step.fallback);
    }
  }

  // Reached uncommitted when the plan has no organizer step, even when it has no steps.
  if (!committed && (!spend() || !commitFiles())) {
    return result;
  }
  if (!spend()) {
    return result;
  }
  std::string problem;
  if (!organizer.finish(&problem)) {
    result.notes.push_back(problem);
    ++result.failed;
    return result;  // the old status stands; the next sync pairs what was done
  }
  if (!spend()) {
    return result;
  }
  Status next;
  next.mode = input.status.mode;
  next.vdir = input.status.vdir;
  // The items are asked for after finish, so the order reflects the positions left by the adds and
  // removals.
  next.entries = orderLikeOrganizer(std::move(entries), organizer.items());
  if (!status.write(next, &problem)) {
    result.notes.push_back(problem);
    ++result.failed;
    return result;
  }
  result.statusWritten = true;
  return result;
}

namespace {

std::string plural(int n, const char *one, const char *many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

}  // namespace

// A null result gives the plan's counts alone. With failed = 3 and notStored = 2 the line gains "2
// not stored; 1 failure", so no failure is reported twice.
std::string summaryLine(const std::string &mode, const PlanCounts &counts, const ApplyResult *result) {
  std::string line = mode + ": to the vdir " + std::to_string(counts.toVdirNew) + " new, " +
                     std::to_string(counts.toVdirChanged) + " changed, " + std::to_string(counts.toVdirDeleted) +
                     " deleted; to the organizer " + std::to_string(counts.toOrganizerNew) + " new, " +
                     std::to_string(counts.toOrganizerChanged) + " changed, " +
                     std::to_string(counts.toOrganizerDeleted) + " deleted; " +
                     plural(counts.conflicts, "conflict", "conflicts");
  if (result != nullptr && result->notStored > 0) {
    line += "; " + std::to_string(result->notStored) + " not stored";
  }
  if (result != nullptr && result->failed > result->notStored) {
    line += "; " + plural(result->failed - result->notStored, "failure", "failures");
  }
  if (counts.unreadable > 0) {
    line += "; " + plural(counts.unreadable, "file", "files") + " not readable";
  }
  return line;
}

std::vector<std::string> describePlan(const SyncInput &input, const Plan &plan) {
  std::vector<std::string> lines;
  for (const Step &step : plan.steps) {
    std::string what = describe(input.rules, step.fields.empty() ? step.fallback.fields : step.fields);
    // A negative index means the step has no vdir file to name.
    std::string file = step.vdir >= 0 ? " (" + input.vdir[step.vdir].href + ")" : std::string();
    std::string copy = step.conflict ? " (conflict copy)" : "";
    switch (step.kind) {
      case StepKind::CreateFile: lines.push_back("to the vdir: new " + what + copy); break;
      case StepKind::UpdateFile: lines.push_back("to the vdir: changed " + what + file); break;
      case StepKind::DeleteFile: lines.push_back("to the vdir: deleted " + what + file); break;
      case StepKind::AddItem: lines.push_back("to the organizer: new " + what + file + copy); break;
      case StepKind::UpdateItem: lines.push_back("to the organizer: changed " + what + file); break;
      case StepKind::DeleteItem: lines.push_back("to the organizer: deleted " + what); break;
    }
  }
  return lines;
}

}  // namespace pqdsync
