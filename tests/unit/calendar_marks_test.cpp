// The Calendar's schedule marks: the mark of an item's times, the marks of a
// month pair, and the other area's mark file read with the loader's checks.
#include "schedule/calendar_marks.h"

#include "tests/unit/store_fixture.h"

namespace {

using namespace storetest;

// In these keys a time byte of 0xFF means that the time is absent: an item may have a start
// without an end, or neither.
constexpr uint8_t N = 0xFF;

// Builds one twelve-byte key: year less 1900, month, day, start and end times, two bytes of 0xFF,
// a zero, then the record number with its low byte first. Record 900 is 0x0384, so it ends in
// 0x84, 0x03. Record numbers count from 1.
Bytes key(int year, int month, int day, uint8_t sh, uint8_t sm, uint8_t eh, uint8_t em, int record = 1) {
  return {static_cast<uint8_t>(year - 1900), static_cast<uint8_t>(month), static_cast<uint8_t>(day), sh, sm, eh, em,
          N, N, 0, static_cast<uint8_t>(record & 0xFF), static_cast<uint8_t>(record >> 8)};
}

struct MarkCase {
  const char *name;
  uint8_t sh, sm, eh, em;
  uint8_t mark;
};
void PrintTo(const MarkCase &c, std::ostream *out) { *out << c.name; }

class MarkOfKey : public ::testing::TestWithParam<MarkCase> {};

TEST_P(MarkOfKey, FollowsTheTimes) {
  const MarkCase &c = GetParam();
  Bytes k = key(1995, 1, 1, c.sh, c.sm, c.eh, c.em);
  EXPECT_EQ(scheduleMarkOfKey(k.data()), c.mark);
}

// Noon is the boundary. An end at exactly 12:00 stays morning, while 12:01 reaches the afternoon.
// An end earlier than the start lies on the next day: 22:00 to 2:00 touches only the afternoon
// half of its own day, but 10:00 to 9:59 runs through noon and takes both.
INSTANTIATE_TEST_SUITE_P(
    Calendar, MarkOfKey,
    ::testing::Values(MarkCase{"Morning", 9, 0, 10, 0, kMarkMorning},
                      MarkCase{"MorningWithoutEnd", 9, 0, N, N, kMarkMorning},
                      MarkCase{"EndingAtNoon", 11, 0, 12, 0, kMarkMorning},
                      MarkCase{"AcrossNoon", 11, 0, 13, 0, kMarkBoth},
                      MarkCase{"EndingJustAfterNoon", 11, 0, 12, 1, kMarkBoth},
                      MarkCase{"Afternoon", 13, 0, N, N, kMarkAfternoon},
                      MarkCase{"StartingAtNoon", 12, 0, 13, 0, kMarkAfternoon},
                      MarkCase{"EveningPastMidnight", 22, 0, 2, 0, kMarkAfternoon},
                      MarkCase{"MorningPastMidnight", 10, 0, 9, 59, kMarkBoth},
                      MarkCase{"WithoutTime", N, N, N, N, kMarkBoth}),
    [](const auto &param) { return std::string(param.param.name); });

TEST(CalendarMarks, PairTakesItsTwoMonthsOnly) {
  Bytes keys;
  // The keys are out of date order on purpose: 3 February follows 1 March, so a scan that stopped
  // at the first later month would lose it. The first and fifth keys fall just outside the pair on
  // either side.
  for (const Bytes &k : {key(1994, 12, 31, 9, 0, N, N), key(1995, 1, 5, 9, 0, 10, 0), key(1995, 1, 5, 13, 0, N, N),
                         key(1995, 2, 28, 14, 0, N, N), key(1995, 3, 1, N, N, N, N), key(1995, 2, 3, 8, 0, N, N)}) {
    keys.insert(keys.end(), k.begin(), k.end());
  }
  uint8_t first[32] = {};
  uint8_t second[32] = {};
  addScheduleMarks(keys.data(), 6, 1995, 1, first, second);
  uint8_t expectFirst[32] = {};
  uint8_t expectSecond[32] = {};
  // The flags are indexed by day less one. 5 January has one morning and one afternoon item, and
  // the two marks combine instead of the later one replacing the earlier.
  expectFirst[4] = kMarkBoth;
  expectSecond[27] = kMarkAfternoon;
  expectSecond[2] = kMarkMorning;
  EXPECT_EQ(Bytes(first, first + 32), Bytes(expectFirst, expectFirst + 32));
  EXPECT_EQ(Bytes(second, second + 32), Bytes(expectSecond, expectSecond + 32));

  // December and the January after it.
  Bytes dec = key(2000, 12, 31, 9, 0, N, N);
  Bytes jan = key(2001, 1, 1, 15, 0, N, N);
  Bytes both = join({dec, jan});
  uint8_t d[32] = {};
  uint8_t j[32] = {};
  addScheduleMarks(both.data(), 2, 2000, 12, d, j);
  EXPECT_EQ(d[30], kMarkMorning);
  EXPECT_EQ(j[0], kMarkAfternoon);
}

class OtherAreaKeys : public StoreTest {
 protected:
  // Lays out a full-size mark file: a two-byte count, low byte first, then room for 2500 keys of
  // twelve bytes. The count is given apart from the keys so that a test can make it lie; -3 is
  // stored as 0xFD, 0xFF.
  Bytes markFileOf(const std::vector<Bytes> &keys, int count) {
    Bytes out(30002, 0);
    out[0] = static_cast<uint8_t>(count & 0xFF);
    out[1] = static_cast<uint8_t>((count >> 8) & 0xFF);
    for (size_t i = 0; i < keys.size(); ++i) {
      std::copy(keys[i].begin(), keys[i].end(), out.begin() + 2 + 12 * static_cast<std::ptrdiff_t>(i));
    }
    return out;
  }
  int read() { return readOtherAreaKeys("PQD@SEC.SCH", "PQD@SEC.SMK", frameState.scratch, 30000); }
  Bytes area(int count) { return Bytes(frameState.scratch, frameState.scratch + 12 * count); }
};

TEST_F(OtherAreaKeys, SecretMarkFileIsReadAsItLies) {
  // The records are scrambled; the keys in the mark file are not.
  put("PQD@SEC.SCH", join({scrambled(join({record("A"), record("B")}), 0x5A), endRecord(0x5A)}));
  // The record numbers run 2, 1, so the comparison below also shows that keys come back in file
  // order and not in record order.
  std::vector<Bytes> keys = {key(1995, 1, 5, 9, 0, 10, 0, 2), key(1995, 1, 6, 13, 0, N, N, 1)};
  put("PQD@SEC.SMK", markFileOf(keys, 2));
  ASSERT_EQ(read(), 2);
  EXPECT_EQ(area(2), join({keys[0], keys[1]}));
}

TEST_F(OtherAreaKeys, DamageNeverIndexesBeyondTheFile) {
  put("PQD@SEC.SCH", join({record("A"), record("B"), endRecord()}));
  // Only the first and last keys are sound. The data file has two records, so numbers 0 and 900
  // name nothing, and 30 February is no date.
  std::vector<Bytes> keys = {key(1995, 1, 5, 9, 0, 10, 0, 1), key(1995, 2, 30, 9, 0, N, N, 2),
                             key(1995, 1, 7, 9, 0, N, N, 0), key(1995, 1, 8, 9, 0, N, N, 900),
                             key(1995, 1, 9, 13, 0, N, N, 2)};
  struct Case {
    const char *name;
    int count;
    size_t fileSize;
    int kept;
  };
  // The short file is 38 bytes, the count and three whole keys, so the sound fifth key is cut off
  // and one is kept. With a count of 30000 the zero bytes after the five keys must not be taken
  // for keys either.
  const Case cases[] = {
      {"sound keys kept, a 30 February and bad record numbers left out", 5, 30002, 2},
      {"count beyond the limit", 30000, 30002, 2},
      {"negative count", -3, 30002, 0},
      {"count beyond a short file", 5, 2 + 12 * 3, 1},
      {"file of one byte", 5, 1, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.name);
    Bytes file = markFileOf(keys, c.count);
    file.resize(c.fileSize);
    put("PQD@SEC.SMK", file);
    EXPECT_EQ(read(), c.kept);
  }
  put("PQD@SEC.SMK", markFileOf(keys, 5));
  ASSERT_EQ(read(), 2);
  // Kept keys are packed together: the fifth key of the file lands in the second place, with no
  // gap for the three dropped.
  EXPECT_EQ(area(2), join({keys[0], keys[4]}));
  EXPECT_EQ(takeBoxes(), 0);
}

// A key is of use only with the record it names, so either file missing gives zero keys and not an
// error value.
TEST_F(OtherAreaKeys, NoDataFileNoKeys) {
  put("PQD@SEC.SMK", markFileOf({key(1995, 1, 5, 9, 0, 10, 0, 1)}, 1));
  EXPECT_EQ(read(), 0);
  put("PQD@SEC.SCH", join({record("A"), endRecord()}));
  std::filesystem::remove(root / "PQD@SEC.SMK");
  EXPECT_EQ(read(), 0);
}

}  // namespace
