// The organizer side of a sync: one mode's data set through the item store
// (Telephone, Business card, Schedule) or the calendar file, each change
// stored exactly as an item typed in pqdtool would be (the order, the group
// head flags, the alarm clash rule, the 384-byte limit, the capacity), each
// leaving the data set consistent on the disk.
//
// The caller has set up the data directory (the DOS layer, the work areas,
// the report sink); open() loads the mode's files, close() closes them.
#pragma once
#include <string>
#include <vector>

#include "sync/apply.h"
#include "sync/organizer_fields.h"

namespace pqdsync {

class StoreOrganizer : public OrganizerSide {
 public:
  explicit StoreOrganizer(SyncMode mode) : mode_(mode) {}
  ~StoreOrganizer() override;
  bool open(std::string *problem);
  void close();
  // The characters that did not arrive as themselves, over all stores.
  int changedCharacters() const { return changed_; }

  bool add(const Fields &fields, Fields *stored, std::string *problem) override;
  bool update(int item, const Fields &fields, Fields *stored, std::string *problem) override;
  bool remove(int item, std::string *problem) override;
  bool finish(std::string *problem) override;
  std::vector<OrganizerItem> items() override;

 private:
  int positionOfRecord(int record) const;
  void recordMoved(int from, int to);
  SyncMode mode_;
  bool open_ = false;
  int changed_ = 0;
  // Cards and Schedule: the record index of each item of the loaded list
  // (-1 once deleted).  Calendar: unused, items are dates.
  std::vector<int> records_;
  std::vector<Date> dates_;
};

}  // namespace pqdsync
