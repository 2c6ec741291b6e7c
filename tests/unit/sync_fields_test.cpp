// Organizer records as the sync's fields and back.
#include <gtest/gtest.h>

#include <cstring>

#include "sync/organizer_fields.h"

namespace {

using pqdsync::Fields;
using pqdsync::SyncMode;

// Builds the record text a card test starts from. The buffer is value-initialised first because
// the round trip compares kItemSize bytes, so leftovers after the terminator would count as a
// difference. The bytes must leave room in the text for kTextEnd.
ItemBuffer recordOf(const std::string &bytes) {
  ItemBuffer item{};
  std::memcpy(item.text, bytes.data(), bytes.size());
  item.text[bytes.size()] = kTextEnd;
  return item;
}

TEST(SyncFields, CardRecordsRoundTrip) {
  struct Case {
    SyncMode mode;
    std::string bytes;
    bool marked;
    Fields fields;
  };
  // The first field is the mark, "*" or empty, and is not in the record text. 0x8E parts the
  // fields and 0x8F is a line break inside one, so two 0x8E in a row give an empty field. The
  // literals are cut after \x8E because a hex escape would swallow the digits of "0123".
  const Case cases[] = {
      {SyncMode::Telephone, "SMITH\x8E" "0123\x8E" "1 HIGH ST\x8F" "TOWN", false, {"", "SMITH", "0123", "1 HIGH ST\nTOWN"}},
      {SyncMode::Telephone, "SMITH\x8E\x8E" "ADDR", true, {"*", "SMITH", "", "ADDR"}},
      {SyncMode::Card, "ACME\x8E" "JONES\x8E" "555", false, {"", "ACME", "JONES", "555"}},
  };
  for (const Case &c : cases) {
    ItemBuffer record = recordOf(c.bytes);
    EXPECT_EQ(pqdsync::cardFields(record.text, c.marked), c.fields) << c.bytes;
    // Left unset on purpose of the comparison below: cardRecord has to fill the whole buffer, tail
    // included, for the memcmp to hold.
    ItemBuffer back;
    bool marked = false;
    int changed = 0;
    std::string problem;
    ASSERT_TRUE(pqdsync::cardRecord(c.mode, c.fields, &back, &marked, &changed, &problem)) << problem;
    EXPECT_EQ(std::memcmp(back.text, record.text, kItemSize), 0) << c.bytes;
    EXPECT_EQ(marked, c.marked);
    EXPECT_EQ(changed, 0);
  }
}

TEST(SyncFields, CardsTheOrganizerCannotStore) {
  struct Case {
    SyncMode mode;
    Fields fields;
    const char *problem;
  };
  // Which field is required depends on the mode: field 1 is the NAME of a telephone entry but the
  // EMPLOYER of a card, whose NAME is field 2. The 385 letters are one over the limit.
  const Case cases[] = {
      {SyncMode::Telephone, {"", ""}, "no NAME"},
      {SyncMode::Card, {"", "ACME", ""}, "no NAME"},
      {SyncMode::Card, {"", "", "JONES"}, "no EMPLOYER"},
      {SyncMode::Telephone, {"", "A", "1", "2", "3", "4", "5", "6", "7", "8", "9"}, "more fields than the mode has"},
      {SyncMode::Telephone, {"", std::string(385, 'A')}, "over 384 bytes (385)"},
  };
  for (const Case &c : cases) {
    ItemBuffer item;
    bool marked;
    int changed = 0;
    std::string problem;
    EXPECT_FALSE(pqdsync::cardRecord(c.mode, c.fields, &item, &marked, &changed, &problem)) << c.problem;
    EXPECT_EQ(problem, c.problem);
  }
}

TEST(SyncFields, LettersBeyondTheCharacterSetAreCounted) {
  ItemBuffer item;
  bool marked;
  int changed = 0;
  std::string problem;
  // The two bytes C5 81 are one letter in UTF-8, so it counts once. The tab turns into a blank
  // without being counted.
  ASSERT_TRUE(pqdsync::cardRecord(SyncMode::Telephone, {"", "\xC5\x81" "ODZ\tX"}, &item, &marked, &changed, &problem));
  EXPECT_EQ(changed, 1);  // the Ł
  EXPECT_EQ(pqdsync::cardFields(item.text, false), (Fields{"", "LODZ X"}));
}

TEST(SyncFields, ScheduleItems) {
  ScheduleItem item;
  ItemBuffer text;
  int changed = 0;
  std::string problem;
  ASSERT_TRUE(pqdsync::scheduleRecord({"*", "2027-01-05", "09:00", "10:30", "08:45", "DENTIST"}, &item, &text,
                                      &changed, &problem))
      << problem;
  EXPECT_EQ(item.date.year, 2027);
  EXPECT_EQ(item.times.endMinute, 30);
  EXPECT_EQ(item.alarmSwitch, 1);
  ScheduleKey key = makeScheduleKey(item, 1);
  EXPECT_EQ(pqdsync::scheduleFields(key, text.text), (Fields{"*", "2027-01-05", "09:00", "10:30", "08:45", "DENTIST"}));

  struct Bad {
    Fields fields;
    const char *problem;
  };
  // The short lists show that fields may be missing from the end, which reads as if they were
  // empty. 2100-01-01 is one day past the range, and 9:00 fails for its missing zero.
  for (const Bad &b : {Bad{{"", "2100-01-01", "", "", "", "X"}, "the date 2100-01-01 is not one the organizer knows "
                                                               "(1901-01-01 to 2099-12-31)"},
                       Bad{{"", "2027-02-30"}, "the date 2027-02-30 is not one the organizer knows (1901-01-01 to "
                                               "2099-12-31)"},
                       Bad{{"", "2027-01-05", "9:00"}, "a time that is not HH:MM"},
                       Bad{{"", "2027-01-05", "24:00"}, "a time that is not HH:MM"},
                       Bad{{"", "2027-01-05", "", "10:00"}, "an end time or alarm without a start time"}}) {
    // The outputs are shared by all rows, so each failure has to overwrite the problem of the one
    // before.
    EXPECT_FALSE(pqdsync::scheduleRecord(b.fields, &item, &text, &changed, &problem));
    EXPECT_EQ(problem, b.problem);
  }
}

}  // namespace
