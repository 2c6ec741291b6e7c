// Fuzzing the sync's side of a vdir file: any file of a mode's vdir is an
// item's fields or a reason why not; the fields written as a file and read
// back are the same; and an organizer change merged into the file (the way
// an update keeps what the organizer does not carry) reads back as the
// organizer's new fields.
//
// Input: byte 0 chooses the mode (bits 0-1: telephone, card, schedule,
// calendar) and, for the Schedule and the Calendar, the zone (bit 2: none or
// Europe/Berlin); the file follows.  Seeds: tests/fuzz/corpus/vdir_file.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/dos.h"
#include "schedule/dates.h"
#include "store/file_names.h"
#include "sync/property_merge.h"
#include "sync/vdir_codecs.h"
#include "tests/fuzz/fuzz_files.h"
#include "tests/fuzz/fuzz_items.h"

using namespace pqdsync;

namespace {

std::string directory;

using fuzzfiles::check;

// The same item with one change the organizer could make: the mark turned
// over, or the Calendar's day moved by one.
Fields changed(SyncMode mode, Fields fields) {
  if (mode == SyncMode::Calendar) {
    Date date;
    if (parseDate(fields[0], &date) && stepDays(&date, date.day == 1 ? 1 : -1) == 0) {
      fields[0] = formatDate(date);
    }
    return fields;
  }
  fields[0] = fields[0].empty() ? "*" : "";
  return fields;
}

// Equal, but for the blanks around a schedule text's two parts, which
// libical drops (see fuzz_items.h).
bool sameFields(SyncMode mode, Fields a, Fields b) {
  if (mode == SyncMode::Schedule && !a.empty() && a.size() == b.size()) {
    a.back() = fuzzitems::withoutOuterBlanks(a.back(), '\n');
    b.back() = fuzzitems::withoutOuterBlanks(b.back(), '\n');
  }
  return a == b;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
  if (size < 1) {
    return 0;
  }
  if (directory.empty()) {
    directory = fuzzfiles::makeDirectory("/tmp/pqd-fuzz-vdir-XXXXXX");
  }
  resetDos();
  dosSetDataDirectory(directory.c_str());
  resetDataSetNames();
  static const SyncMode kModes[] = {SyncMode::Telephone, SyncMode::Card, SyncMode::Schedule, SyncMode::Calendar};
  const SyncMode mode = kModes[data[0] & 3];
  const bool cards = mode == SyncMode::Telephone || mode == SyncMode::Card;
  VdirCodec codec;
  std::string problem;
  check(vdirCodecFor(mode, !cards && (data[0] & 4) ? "Europe/Berlin" : "", &codec, &problem));
  const std::string input(reinterpret_cast<const char *>(data) + 1, size - 1);
  Fields fields;
  std::string uid;
  if (!codec.read(input, &fields, &uid, &problem)) {
    check(!problem.empty());
    return 0;
  }
  const std::string written = codec.write(fields, uid);
  Fields back;
  std::string backUid;
  check(codec.read(written, &back, &backUid, &problem) && sameFields(mode, back, fields));
  const Fields after = changed(mode, fields);
  std::string merged;
  if (mergeOrganizerChange(input, written, codec.write(after, uid), &merged, &problem)) {
    Fields now;
    check(codec.read(merged, &now, &backUid, &problem) && sameFields(mode, now, after));
  } else {
    check(!problem.empty());
  }
  return 0;
}
