// The Schedule at capacity: 2500 items spread over many dates, and the same
// with 200 of them on one date.  What a move of the selected date costs
// without its drawing (the week's key lookups and the records of the day
// list), a text search that walks every item, and an insert with its
// write-through next to a full schedule.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "store/file_names.h"
#include "schedule/schedule_items.h"
#include "schedule/schedule_mode.h"
#include "schedule/schedule_search.h"
#include "store/items.h"

namespace {

using namespace benchfixture;

constexpr int kItems = kScheduleItemLimit;
constexpr int kOnOneDate = 200;
const Date kBusyDate{1995, 5, 1};

const std::string &directory() {
  static const std::string path = makeScratchDirectory("/tmp/pqd-schedule-bench-XXXXXX");
  return path;
}

void setUp() {
  resetLowerFloors();
  resetDataSetNames();
  startHeadless(directory());
}

// A full schedule written straight to the files: `busy` items on kBusyDate,
// the rest one or two a day from 1 January 1995 on, with times; records in
// random order, keys in date and time order.
void writeSchedule(int busy) {
  struct Entry {
    ScheduleItem values;
    std::string text;
  };
  std::vector<Entry> entries;
  Date date{1995, 1, 1};
  for (int i = 0; i < kItems; ++i) {
    Entry e;
    if (i < busy) {
      e.values.date = kBusyDate;
    } else {
      e.values.date = date;
      if (i % 2 == 0) {
        stepDays(&date, 1);
      }
    }
    e.values.times.startHour = static_cast<int16_t>(i % 24);
    e.values.times.startMinute = static_cast<int16_t>((i % 4) * 15);
    if (i % 3 == 0) {
      e.values.times.endHour = static_cast<int16_t>((i + 2) % 24);
      e.values.times.endMinute = 0;
    }
    char text[64];
    std::snprintf(text, sizeof text, "MEETING %04d WITH THE TEAM\x8E" "ROOM %d", i, i % 40);
    e.text = text;
    entries.push_back(e);
  }
  std::stable_sort(entries.begin(), entries.end(), [](const Entry &a, const Entry &b) {
    int order = compareDates(a.values.date, b.values.date);
    return order == 1 || (order == 0 && compareTimes(a.values.times, b.values.times) == 1);
  });
  std::vector<int> slotOf(kItems);
  std::iota(slotOf.begin(), slotOf.end(), 0);
  std::mt19937 random(5);
  std::shuffle(slotOf.begin(), slotOf.end(), random);
  std::vector<uint8_t> data(static_cast<size_t>(kItems + 1) * kItemSize, 0);
  std::vector<uint8_t> mark(kMarkFileSize, 0);
  putWord(mark, 0, kItems);
  for (int i = 0; i < kItems; ++i) {
    uint8_t *record = data.data() + static_cast<size_t>(slotOf[i]) * kItemSize;
    std::memcpy(record, entries[i].text.data(), entries[i].text.size());
    record[entries[i].text.size()] = kTextEnd;
    ScheduleKey key = makeScheduleKey(entries[i].values, slotOf[i] + 1);
    std::memcpy(mark.data() + 2 + 12 * i, &key, sizeof key);
  }
  std::memset(data.data() + static_cast<size_t>(kItems) * kItemSize, 0xFF, kItemSize);
  writeBytes(directory() + "/PQDTOOL.SCH", data);
  writeBytes(directory() + "/PQDTOOL.SMK", mark);
}

void openSchedule(benchmark::State &state, int busy) {
  setUp();
  writeSchedule(busy);
  if (openScheduleStore() != 0 || itemStore.itemCount != kItems) {
    state.SkipWithError("the schedule did not load");
  }
}

// What the mode needs for a new selected date besides drawing: the key
// entries of each day of its week (the bars), the day's entries and their
// records (the day list), and today's place for the search.
int dateMoveData(const Date &date) {
  int total = 0;
  Date day = date;
  stepDays(&day, -weekdayOf(date));
  for (int w = 0; w < 7; ++w) {
    int first = 0;
    int count = findDateRange(day, &first);
    for (int i = first; i < first + count; ++i) {
      total += scheduleKeyAt(i).startHour;
    }
    stepDays(&day, 1);
  }
  int first = 0;
  int count = findDateRange(date, &first);
  uint8_t record[kItemSize];
  for (int i = first; i < first + count; ++i) {
    readItem(record, recordNumber(i) - 1, kItemSize);
    total += record[0];
  }
  return total + lowerBoundDate(date);
}

void BM_ScheduleMoveDateOver2500(benchmark::State &state) {
  openSchedule(state, 0);
  Date date{1995, 1, 1};
  for (auto _ : state) {
    if (stepDays(&date, 1) != 0 || date.year > 1998) {
      date = Date{1995, 1, 1};
    }
    benchmark::DoNotOptimize(dateMoveData(date));
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleMoveDateOver2500)->Unit(benchmark::kMicrosecond);

void BM_ScheduleMoveToTheDateOf200(benchmark::State &state) {
  openSchedule(state, kOnOneDate);
  Date other{1995, 5, 2};
  bool busy = false;
  for (auto _ : state) {
    busy = !busy;
    benchmark::DoNotOptimize(dateMoveData(busy ? kBusyDate : other));
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleMoveToTheDateOf200)->Unit(benchmark::kMicrosecond);

// A key that matches nothing walks every item's record in key order.
void BM_ScheduleTextSearchOver2500(benchmark::State &state) {
  openSchedule(state, kOnOneDate);
  const int kind = static_cast<int>(state.range(0));
  ScheduleSearchKey key;
  const uint8_t line[] = "NOWHERE";
  setScheduleSearchKey(&key, kind, line, 7, ScheduleTimes{});
  for (auto _ : state) {
    benchmark::DoNotOptimize(firstScheduleHit(key, kItems / 2));
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleTextSearchOver2500)
    ->Arg(kScheduleSearch)
    ->Arg(kScheduleRandomSearch)
    ->Unit(benchmark::kMillisecond);

void BM_ScheduleInsertAndDeleteBeside2499(benchmark::State &state) {
  openSchedule(state, kOnOneDate);
  if (deleteScheduleItem(0) != 0) {
    state.SkipWithError("delete failed");
  }
  ScheduleItem values;
  values.date = kBusyDate;
  values.times.startHour = 12;
  values.times.startMinute = 30;
  for (auto _ : state) {
    ItemBuffer text = {};
    std::memcpy(text.text, "ONE MORE\xFF", 9);
    LineLengths lines = {};
    int position = -1;
    if (insertScheduleItem(&text, &lines, values, &position) != 0 || deleteScheduleItem(position) != 0) {
      state.SkipWithError("insert failed");
      break;
    }
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleInsertAndDeleteBeside2499)->Unit(benchmark::kMicrosecond);

// The screen of a new selected date as the mode draws it: the whole week
// panel with every item's bar, the header and the day list with its records.
void drawDate(const Date &date) {
  drawWeekPanel(date, 1);
  drawDayHeader(date);
  drawDayList(date);
}

void BM_ScheduleDrawWeekPanelOf200(benchmark::State &state) {
  openSchedule(state, kOnOneDate);
  for (auto _ : state) {
    drawWeekPanel(kBusyDate, 1);
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleDrawWeekPanelOf200)->Unit(benchmark::kMicrosecond);

void BM_ScheduleDrawDateOver2500(benchmark::State &state) {
  openSchedule(state, 0);
  Date date{1995, 1, 1};
  for (auto _ : state) {
    if (stepDays(&date, 1) != 0 || date.year > 1998) {
      date = Date{1995, 1, 1};
    }
    drawDate(date);
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleDrawDateOver2500)->Unit(benchmark::kMicrosecond);

void BM_ScheduleDrawTheDateOf200(benchmark::State &state) {
  openSchedule(state, kOnOneDate);
  for (auto _ : state) {
    drawDate(kBusyDate);
  }
  closeScheduleStore();
}
BENCHMARK(BM_ScheduleDrawTheDateOf200)->Unit(benchmark::kMicrosecond);

}  // namespace
