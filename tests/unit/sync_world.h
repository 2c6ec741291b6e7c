// An organizer and a vdir in memory, for the sync engine's tests: items are
// fields, a file is fields plus properties the organizer does not carry, and
// a "crash" is a sync that stops after a given number of its actions.
#pragma once
#include <algorithm>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "sync/apply.h"
#include "sync/component_tree.h"
#include "sync/plan.h"
#include "sync/vdir.h"

namespace synctest {

using pqdsync::Fields;

// NAME, NUMBER, ADDRESS: the key is NAME.
inline pqdsync::ModeRules telephoneRules() { return {"telephone", {0}}; }

// Indexes hold while a plan is applied: add() appends, update() writes in place and remove() only
// empties its slot. load() closes the gaps and renumbers, so it belongs before makePlan, not
// between plan and apply.
struct MemoryOrganizer : pqdsync::OrganizerSide {
  std::vector<std::optional<Fields>> slots;  // index = the item's index when the plan was made
  size_t capacity = 100;
  std::vector<int> order;  // display position -> slot, made by load()

  // Sorts the live slots by name and rewrites `slots` in that order, so position i of the result
  // is slots[i] until the next load(). With slots {BEN, empty, ANNA}, `order` becomes {2, 0} and
  // `slots` {ANNA, BEN}. The sort reads field 0, so a live item needs at least one field.
  std::vector<pqdsync::OrganizerItem> load() {
    order.clear();
    for (size_t s = 0; s < slots.size(); ++s) {
      if (slots[s]) {
        order.push_back(static_cast<int>(s));
      }
    }
    // Display order: by NAME, then by the rest (stable, like the store's insert).
    std::stable_sort(order.begin(), order.end(), [&](int a, int b) { return (*slots[a])[0] < (*slots[b])[0]; });
    std::vector<std::optional<Fields>> compact;
    std::vector<pqdsync::OrganizerItem> items;
    for (int s : order) {
      compact.push_back(slots[s]);
      items.push_back({*slots[s]});
    }
    slots = compact;
    return items;
  }
  size_t live() const {
    return static_cast<size_t>(std::count_if(slots.begin(), slots.end(), [](auto &s) { return s.has_value(); }));
  }
  bool add(const Fields &fields, Fields *stored, std::string *problem) override {
    // Counts live items, not slots, so a removed item makes room at once. Both refusals come
    // before the push, leaving `slots` and `*stored` as they were.
    if (live() >= capacity) {
      *problem = "DATA FULL";
      return false;
    }
    if (!fields.empty() && fields[0].find("TOO LONG") != std::string::npos) {
      *problem = "over 384 bytes";
      return false;
    }
    slots.push_back(fields);
    *stored = fields;
    return true;
  }
  bool update(int item, const Fields &fields, Fields *stored, std::string *) override {
    slots[item] = fields;
    *stored = fields;
    return true;
  }
  bool remove(int item, std::string *) override {
    // Emptied, not erased: erasing slot 1 of three would move slot 2 down, and a later action of
    // the same plan would then miss its item.
    slots[item].reset();
    return true;
  }
  bool finish(std::string *) override { return true; }
  std::vector<pqdsync::OrganizerItem> items() override {
    std::vector<pqdsync::OrganizerItem> out;
    for (auto &s : slots) {
      if (s) {
        out.push_back({*s});
      }
    }
    return out;
  }
};

struct MemoryFile {
  Fields fields;
  std::string extra;  // PHOTO, URL ...: what the organizer does not carry
  // Becomes the etag, "v1" at first. A test that changes `fields` by hand has to raise it too, or
  // the listing shows the same etag as before.
  int version = 1;
  bool unreadable = false;
};

struct MemoryVdir : pqdsync::VdirSide {
  std::map<std::string, MemoryFile> files;
  int nextName = 1;
  int reads = 0;

  std::string put(const Fields &fields, const std::string &extra = "") {
    std::string href = "f" + std::to_string(nextName++) + ".vcf";
    files[href] = {fields, extra};
    return href;
  }
  // Lists the files and reads those the status cannot answer for.
  std::vector<pqdsync::VdirItem> load(const pqdsync::Status &status) {
    std::vector<pqdsync::VdirItem> out;
    for (auto &[href, f] : files) {
      pqdsync::VdirItem v;
      v.href = href;
      v.etag = "v" + std::to_string(f.version);
      v.uid = "uid-" + href;
      out.push_back(v);
    }
    // The numbers are positions in `out`, so the listing has to be complete before this call. As
    // over real files, the order is list, pick, read, then fill from the status.
    for (int k : pqdsync::filesToRead(status, out)) {
      ++reads;
      const MemoryFile &f = files[out[k].href];
      out[k].parsed = true;
      if (f.unreadable) {
        out[k].readable = false;
        out[k].problem = "no END:VCARD";
      } else {
        out[k].fields = f.fields;
      }
    }
    pqdsync::fillFromStatus(status, &out);
    return out;
  }
  bool create(const Fields &fields, pqdsync::VdirItem *written, std::string *) override {
    // What is reported here has to match what load() lists for the new file: version 1, and a uid
    // built from the href.
    written->href = put(fields);
    written->etag = "v1";
    written->uid = "uid-" + written->href;
    return true;
  }
  bool update(const pqdsync::VdirItem &file, const Fields &, const Fields &fields, pqdsync::VdirItem *written,
              std::string *) override {
    // `extra` is left alone, so the file keeps what the organizer does not carry. The etag in
    // `file` is not compared, and at() throws for an href that is gone.
    MemoryFile &f = files.at(file.href);
    f.fields = fields;
    ++f.version;
    written->href = file.href;
    written->etag = "v" + std::to_string(f.version);
    written->uid = file.uid;
    return true;
  }
  bool remove(const pqdsync::VdirItem &file, std::string *) override {
    files.erase(file.href);
    return true;
  }
};

struct MemoryStatus : pqdsync::StatusSink {
  pqdsync::Status status;
  bool write(const pqdsync::Status &s, std::string *) override {
    status = s;
    return true;
  }
};

struct World {
  MemoryOrganizer organizer;
  MemoryVdir vdir;
  MemoryStatus status;
  pqdsync::ModeRules rules = telephoneRules();

  World() {
    status.status.mode = "telephone";
    status.status.vdir = "/vdir";
  }

  struct Run {
    pqdsync::Plan plan;
    pqdsync::ApplyResult result;
  };
  // Both sides and the status live on between calls, so a second call plans against what the first
  // one wrote. `actions` goes to applyPlan unchanged; a count there plays the crash.
  Run sync(pqdsync::SyncOptions options = {}, int actions = -1) {
    pqdsync::SyncInput input;
    input.rules = rules;
    input.status = status.status;
    input.organizer = organizer.load();
    input.vdir = vdir.load(input.status);
    Run run;
    run.plan = pqdsync::makePlan(input, options);
    run.result = pqdsync::applyPlan(input, run.plan, organizer, vdir, status, actions);
    return run;
  }

  // Both sides as sorted lists of their items' fields.
  std::vector<Fields> organizerItems() {
    std::vector<Fields> out;
    for (auto &i : organizer.items()) {
      out.push_back(i.fields);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  std::vector<Fields> vdirItems() const {
    std::vector<Fields> out;
    for (auto &[href, f] : vdir.files) {
      out.push_back(f.fields);
    }
    std::sort(out.begin(), out.end());
    return out;
  }
  // With two files of one name the first in href order wins, where "f10.vcf" comes before
  // "f2.vcf"; no match gives an empty string.
  std::string hrefOf(const std::string &name) const {
    for (auto &[href, f] : vdir.files) {
      if (!f.fields.empty() && f.fields[0] == name) {
        return href;
      }
    }
    return {};
  }
  int organizerSlot(const std::string &name) {
    // Renumbers the slots first, so a slot number taken before this call may be stale after it.
    organizer.load();
    for (size_t s = 0; s < organizer.slots.size(); ++s) {
      if (organizer.slots[s] && (*organizer.slots[s])[0] == name) {
        return static_cast<int>(s);
      }
    }
    return -1;
  }
};

// A small mapping standing in for a mode's: fields from `first` on are FN and
// the first TEL (the field before `first`, when there is one, is the mark).
inline pqdsync::VdirCodec nameAndNumber(size_t first = 0) {
  // With first = 0 the fields are {FN, TEL}, with first = 1 {mark, FN, TEL}. The lambdas capture
  // `first` by value because the codec outlives this call.
  pqdsync::VdirCodec codec;
  codec.extension = ".vcf";
  codec.read = [first](const std::string &text, Fields *fields, std::string *uid, std::string *problem) {
    std::vector<std::unique_ptr<pqdsync::Component>> parsed;
    if (!pqdsync::parseComponents(text, &parsed, problem)) {
      return false;
    }
    *fields = Fields(first + 2);
    // Only the first component is read. The first TEL with a value wins, and without a UID line
    // `*uid` keeps what it held.
    for (auto &part : parsed.at(0)->parts) {
      if (part.line.name == "FN") {
        (*fields)[first] = part.line.value;
      } else if (part.line.name == "TEL" && (*fields)[first + 1].empty()) {
        (*fields)[first + 1] = part.line.value;
      } else if (part.line.name == "UID") {
        *uid = part.line.value;
      } else if (part.line.name == "CATEGORIES" && first > 0) {
        (*fields)[0] = "*";
      }
    }
    return true;
  };
  codec.write = [first](const Fields &fields, const std::string &uid) {
    Fields f = fields;
    // A short list gets empty values here, so the reads below stay in range.
    f.resize(first + 2);
    return "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" + uid + "\r\nFN:" + f[first] + "\r\nTEL:" + f[first + 1] +
           (first > 0 && !f[0].empty() ? "\r\nCATEGORIES:MARKED" : "") + "\r\nEND:VCARD\r\n";
  };
  codec.newUid = [first](const Fields &fields) { return "pqd-" + fields.at(first); };
  return codec;
}

}  // namespace synctest
