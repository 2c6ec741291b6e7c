// SEARCH and RND.SEARCH in every card mode at 15000 items and in the
// Schedule at 2500, with the records in display order and shuffled against
// it, side by side with SQLite answering the same question over the same rows
// (one column a field, no index, the table in display order so that rowid is
// the display position, the database in SQLite's page cache).
//
// The queries (the first window of hits, as the result list shows it):
//   Telephone  SEARCH      SELECT rowid FROM t WHERE f0 GLOB 'NAME1499*' ORDER BY rowid LIMIT 17
//   Card       SEARCH      the same on f1 (the NAME; the term never counts in EMPLOYER)
//   Memo       SEARCH      ... WHERE f0 GLOB 'x*' OR f1 GLOB 'x*' OR f2 GLOB 'x*' ...
//   Schedule   SEARCH      the same over its two fields, LIMIT 1 (the first hit)
//   every mode RND.SEARCH  ... WHERE f0 LIKE '%x%' OR f1 LIKE '%x%' OR ... (every field)
// The data is upper case, so LIKE's folding of ASCII case changes no hit.
// Before timing, each pair is run once without LIMIT and with a term that
// hits, and the benchmark stops when the two hit lists differ.
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "schedule/schedule_items.h"
#include "schedule/schedule_search.h"
#include "store/items.h"
#include "store/search.h"

namespace {

using namespace benchfixture;

enum Mode { kTelephone, kCard, kMemo, kSchedule };
enum Order { kIndexOrder = 0, kShuffled = 1 };

struct ModeSet {
  const char *name;
  int storeKind;
  int items;
  int rule;
  int fields;
  const char *dataFile;
  const char *markFile;
  const char *searchTerm;     // walks every item, hits at the end
  const char *anywhereTerm;   // in no item
  const char *checkSearch;    // hits many items, for the check
  const char *checkAnywhere;
};

const ModeSet kModes[] = {
    {"telephone", kStoreCards, kCardItemLimit, kRuleName, 3, "PQDTOOL.TEL", "PQDTOOL.TMK", "NAME1499", "NOWHERE",
     "NAME12", "STREET 29"},
    {"card", kStoreBusinessCards, kCardItemLimit, kRuleCardName, 4, "PQDTOOL.BSI", "PQDTOOL.BMK", "N1499", "NOWHERE",
     "N12", "SALES 7"},
    {"memo", kStoreCards, kCardItemLimit, kRuleAnyField, 3, "PQDTOOL.MEM", "PQDTOOL.MMK", "TOPIC 1499", "NOWHERE",
     "TOPIC 12", "LINE OF 3"},
    {"schedule", kStoreSchedule, kScheduleItemLimit, kRuleAnyField, 2, "PQDTOOL.SCH", "PQDTOOL.SMK", "NOWHERE",
     "NOWHERE", "ROOM 3", "WITH THE TEAM"},
};

const std::string &directory() {
  static const std::string path = makeScratchDirectory("/tmp/pqd-search-bench-XXXXXX");
  return path;
}

// The fields of the item at display position i, in display order.
std::vector<std::string> fieldsOf(Mode mode, int i) {
  char a[48], b[48], c[48], d[48];
  switch (mode) {
    case kTelephone:
      std::snprintf(a, sizeof a, "NAME%05d", i);
      std::snprintf(b, sizeof b, "%07d", i * 7);
      std::snprintf(c, sizeof c, "STREET %d", i % 300);
      return {a, b, c};
    case kCard:
      std::snprintf(a, sizeof a, "EMP%03d", i * 300 / kCardItemLimit);
      std::snprintf(b, sizeof b, "N%05d", i);
      std::snprintf(c, sizeof c, "%07d", i * 7);
      std::snprintf(d, sizeof d, "SALES %d", i % 90);
      return {a, b, c, d};
    case kMemo:
      std::snprintf(a, sizeof a, "MEMO %05d", i);
      std::snprintf(b, sizeof b, "A LINE OF %d\x8F" "AND ITS SECOND LINE", i % 500);
      std::snprintf(c, sizeof c, "TOPIC %05d", i);
      return {a, b, c};
    case kSchedule:
      std::snprintf(a, sizeof a, "MEETING %04d WITH THE TEAM", i);
      std::snprintf(b, sizeof b, "ROOM %d", i % 40);
      return {a, b};
  }
  return {};
}

std::string recordText(const std::vector<std::string> &fields) {
  std::string text;
  for (size_t k = 0; k < fields.size(); ++k) {
    text += fields[k];
    if (k + 1 < fields.size()) {
      text += '\x8E';
    }
  }
  return text;
}

// Writes the pair: record r holds display position slotOf^-1(r).  Schedule
// keys one or two a day from 1 January 1995, which is their display order.
void writeDataSet(Mode mode, Order order) {
  const ModeSet &m = kModes[mode];
  std::vector<int> slotOf(m.items);
  std::iota(slotOf.begin(), slotOf.end(), 0);
  if (order == kShuffled) {
    std::mt19937 random(7);
    std::shuffle(slotOf.begin(), slotOf.end(), random);
  }
  const int entry = mode == kSchedule ? kScheduleKeySize : 2;
  std::vector<uint8_t> data(static_cast<size_t>(m.items + 1) * kItemSize, 0);
  std::vector<uint8_t> mark(kMarkFileSize, 0);
  putWord(mark, 0, m.items);
  Date date{1995, 1, 1};
  std::string previousHead;
  for (int i = 0; i < m.items; ++i) {
    const std::vector<std::string> fields = fieldsOf(mode, i);
    const std::string text = recordText(fields);
    uint8_t *record = data.data() + static_cast<size_t>(slotOf[i]) * kItemSize;
    std::memcpy(record, text.data(), text.size());
    record[text.size()] = kTextEnd;
    if (mode == kSchedule) {
      ScheduleItem values;
      values.date = date;
      values.times.startHour = static_cast<int16_t>(8 + i % 2);
      values.times.startMinute = 0;
      if (i % 2 == 1) {
        stepDays(&date, 1);
      }
      ScheduleKey key = makeScheduleKey(values, slotOf[i] + 1);
      std::memcpy(mark.data() + 2 + entry * i, &key, sizeof key);
    } else {
      int word = slotOf[i] + 1;
      if (mode == kCard && fields[0] != previousHead) {
        word |= kGroupHeadBit;
      }
      previousHead = fields[0];
      putWord(mark, 2 + 2 * i, word);
    }
  }
  std::memset(data.data() + static_cast<size_t>(m.items) * kItemSize, 0xFF, kItemSize);
  writeBytes(directory() + "/" + m.dataFile, data);
  writeBytes(directory() + "/" + m.markFile, mark);
}

void openDataSet(benchmark::State &state, Mode mode, Order order) {
  const ModeSet &m = kModes[mode];
  resetLowerFloors();
  startHeadless(directory());
  writeDataSet(mode, order);
  if (loadDataSet(m.storeKind, m.dataFile, m.markFile) < 0 || itemStore.itemCount != m.items) {
    state.SkipWithError("the data set did not load");
  }
}

// Every hit of our search in display order.
std::vector<int> ourHits(Mode mode, bool anywhere, const char *term) {
  const ModeSet &m = kModes[mode];
  std::vector<int> hits;
  const int length = static_cast<int>(std::strlen(term));
  if (mode == kSchedule) {
    ScheduleSearchKey key;
    setScheduleSearchKey(&key, anywhere ? kScheduleRandomSearch : kScheduleSearch,
                         reinterpret_cast<const uint8_t *>(term), length, ScheduleTimes{});
    for (int from = 0;;) {
      int hit = findScheduleHit(key, from, kSearchForward);
      if (hit < 0) {
        break;
      }
      hits.push_back(hit);
      from = hit + 1;
    }
    return hits;
  }
  SearchTerms terms;
  splitTerms(reinterpret_cast<const uint8_t *>(term), length, &terms);
  std::vector<int16_t> positions(kHitWindowMax);
  std::vector<uint8_t> marks(kHitWindowMax);
  std::vector<uint8_t> records(kHitWindowMax * kItemSize);
  HitSlots slots{positions.data(), marks.data(), reinterpret_cast<uint8_t(*)[kItemSize]>(records.data())};
  int start = 0;
  do {
    int found = collectHits(anywhere ? kSearchAnywhere : kSearchFieldStart, kSearchForward, &start,
                            kHitWindowMax, terms, m.rule, slots);
    hits.insert(hits.end(), positions.begin(), positions.begin() + found);
  } while (start != 0);
  return hits;
}

// --- SQLite ----------------------------------------------------------------

struct SqliteSet {
  sqlite3 *db = nullptr;
  sqlite3_stmt *search = nullptr;
  sqlite3_stmt *anywhere = nullptr;
};

std::string whereClause(const ModeSet &m, bool anywhere) {
  std::string where;
  for (int k = 0; k < m.fields; ++k) {
    if (!anywhere && m.rule != kRuleAnyField && k != (m.rule == kRuleName ? 0 : 1)) {
      continue;
    }
    if (!where.empty()) {
      where += " OR ";
    }
    where += "f" + std::to_string(k) + (anywhere ? " LIKE '%' || ?1 || '%'" : " GLOB ?1 || '*'");
  }
  return where;
}

std::string queryText(const ModeSet &m, bool anywhere, int limit) {
  std::string sql = "SELECT rowid - 1 FROM t WHERE " + whereClause(m, anywhere) + " ORDER BY rowid";
  return limit > 0 ? sql + " LIMIT " + std::to_string(limit) : sql;
}

SqliteSet openSqlite(Mode mode) {
  const ModeSet &m = kModes[mode];
  SqliteSet set;
  const std::string path = directory() + "/" + m.name + ".db";
  std::remove(path.c_str());
  sqlite3_open(path.c_str(), &set.db);
  std::string create = "CREATE TABLE t(";
  std::string insert = "INSERT INTO t VALUES(";
  for (int k = 0; k < m.fields; ++k) {
    create += (k ? ", f" : "f") + std::to_string(k) + " TEXT";
    insert += k ? ", ?" : "?";
  }
  sqlite3_exec(set.db, (create + ")").c_str(), nullptr, nullptr, nullptr);
  sqlite3_exec(set.db, "BEGIN", nullptr, nullptr, nullptr);
  sqlite3_stmt *statement = nullptr;
  sqlite3_prepare_v2(set.db, (insert + ")").c_str(), -1, &statement, nullptr);
  for (int i = 0; i < m.items; ++i) {
    std::vector<std::string> fields = fieldsOf(mode, i);
    for (int k = 0; k < m.fields; ++k) {
      std::replace(fields[k].begin(), fields[k].end(), '\x8F', '\n');
      sqlite3_bind_text(statement, k + 1, fields[k].c_str(), -1, SQLITE_TRANSIENT);
    }
    sqlite3_step(statement);
    sqlite3_reset(statement);
  }
  sqlite3_finalize(statement);
  sqlite3_exec(set.db, "COMMIT", nullptr, nullptr, nullptr);
  const int limit = mode == kSchedule ? 1 : 17;
  sqlite3_prepare_v2(set.db, queryText(m, false, limit).c_str(), -1, &set.search, nullptr);
  sqlite3_prepare_v2(set.db, queryText(m, true, limit).c_str(), -1, &set.anywhere, nullptr);
  return set;
}

void closeSqlite(SqliteSet &set) {
  sqlite3_finalize(set.search);
  sqlite3_finalize(set.anywhere);
  sqlite3_close(set.db);
}

std::vector<int> runQuery(sqlite3_stmt *statement, const char *term) {
  std::vector<int> hits;
  sqlite3_bind_text(statement, 1, term, -1, SQLITE_STATIC);
  while (sqlite3_step(statement) == SQLITE_ROW) {
    hits.push_back(sqlite3_column_int(statement, 0));
  }
  sqlite3_reset(statement);
  return hits;
}

std::vector<int> sqliteHits(SqliteSet &set, Mode mode, bool anywhere, const char *term) {
  sqlite3_stmt *all = nullptr;
  sqlite3_prepare_v2(set.db, queryText(kModes[mode], anywhere, 0).c_str(), -1, &all, nullptr);
  std::vector<int> hits = runQuery(all, term);
  sqlite3_finalize(all);
  return hits;
}

// --- The benchmarks ------------------------------------------------------

void BM_Search(benchmark::State &state) {
  const Mode mode = static_cast<Mode>(state.range(0));
  const bool anywhere = state.range(1) == 1;
  const Order order = static_cast<Order>(state.range(2));
  const ModeSet &m = kModes[mode];
  openDataSet(state, mode, order);
  {
    SqliteSet check = openSqlite(mode);
    const char *term = anywhere ? m.checkAnywhere : m.checkSearch;
    if (ourHits(mode, anywhere, term) != sqliteHits(check, mode, anywhere, term) ||
        ourHits(mode, anywhere, term).empty()) {
      state.SkipWithError("SQLite's hit list is not ours");
    }
    closeSqlite(check);
  }
  const char *term = anywhere ? m.anywhereTerm : m.searchTerm;
  const int length = static_cast<int>(std::strlen(term));
  const auto *line = reinterpret_cast<const uint8_t *>(term);
  ScheduleSearchKey key;
  setScheduleSearchKey(&key, anywhere ? kScheduleRandomSearch : kScheduleSearch, line, length, ScheduleTimes{});
  for (auto _ : state) {
    if (mode == kSchedule) {
      benchmark::DoNotOptimize(firstScheduleHit(key, m.items / 2));
    } else {
      benchmark::DoNotOptimize(startSearch(anywhere ? kSearchAnywhere : kSearchFieldStart, line, length, m.rule, 17));
    }
  }
  closeStore();
  dosCloseAll();
}

void BM_SqliteSearch(benchmark::State &state) {
  const Mode mode = static_cast<Mode>(state.range(0));
  const bool anywhere = state.range(1) == 1;
  const ModeSet &m = kModes[mode];
  SqliteSet set = openSqlite(mode);
  const char *term = anywhere ? m.anywhereTerm : m.searchTerm;
  sqlite3_stmt *statement = anywhere ? set.anywhere : set.search;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runQuery(statement, term));
  }
  closeSqlite(set);
}

void searchArguments(benchmark::internal::Benchmark *b) {
  b->ArgNames({"mode", "anywhere", "shuffled"});
  for (int mode = kTelephone; mode <= kSchedule; ++mode) {
    for (int anywhere = 0; anywhere <= 1; ++anywhere) {
      for (int order = 0; order <= 1; ++order) {
        b->Args({mode, anywhere, order});
      }
    }
  }
}

void sqliteArguments(benchmark::internal::Benchmark *b) {
  b->ArgNames({"mode", "anywhere"});
  for (int mode = kTelephone; mode <= kSchedule; ++mode) {
    for (int anywhere = 0; anywhere <= 1; ++anywhere) {
      b->Args({mode, anywhere});
    }
  }
}

BENCHMARK(BM_Search)->Apply(searchArguments)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SqliteSearch)->Apply(sqliteArguments)->Unit(benchmark::kMicrosecond);

}  // namespace
