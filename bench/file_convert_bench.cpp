// "1 To PQD" at full capacity: a text file of 15000 lines into an empty
// Telephone directory, every item stored as crash-safe as a typed one (record,
// end record, front of the mark file), against SQLite inserting the same rows
// into a table, one transaction a row and all in one, in WAL mode with
// synchronous NORMAL.  Both survive a killed process at any point; neither
// has the data on the disk before it is flushed.  That takes our save at the
// end (saved:1, both files synced) and, for SQLite, synchronous FULL (the
// log synced at the commit).
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"
#include "output/file_convert.h"
#include "store/items.h"

namespace {

using namespace benchfixture;

// Times two ways of storing the same generated address rows. rows() builds them once from a fixed
// seed; the import benchmark writes them out in fixed columns and runs importTextFile on them,
// while the SQLite one binds the same strings to a prepared insert. Both clear their data files
// with the timer paused before each iteration, so that each pass starts empty.
constexpr int kLines = kCardItemLimit;

const std::string &directory() {
  static const std::string path = makeScratchDirectory("/tmp/pqd-convert-bench-XXXXXX");
  return path;
}

// Names in a shuffled order, as an address list exported from elsewhere.
struct Row {
  std::string name, number, address;
};
const std::vector<Row> &rows() {
  static std::vector<Row> all;
  if (all.empty()) {
    uint32_t seed = 2026;
    for (int i = 0; i < kLines; ++i) {
      // Unsigned arithmetic wraps at 32 bits, so the sequence is the same on every run: the first
      // step from 2026 gives 91264577, hence the name "NAME 64577 A".
      seed = seed * 1664525 + 1013904223;
      char name[32], number[32], address[64];
      std::snprintf(name, sizeof name, "NAME %05u %c", seed % 100000, 'A' + i % 26);
      std::snprintf(number, sizeof number, "0%09d", i * 7919 % 1000000000);
      std::snprintf(address, sizeof address, "%d MAIN STREET, SPRINGFIELD", i);
      all.push_back({name, number, address});
    }
  }
  return all;
}

// Rows first .. first+count-1 (all of them by default) as IMPORT.PRN.
void writeTextFile(int first = 0, int count = kLines) {
  std::ofstream out(directory() + "/IMPORT.PRN", std::ios::binary);
  for (int i = first; i < first + count; ++i) {
    const Row &row = rows()[static_cast<size_t>(i)];
    std::string line = row.name;
    line.resize(31, ' ');
    line += row.number;
    line.resize(62, ' ');
    line += row.address;
    out << line << "\r\n";
  }
}

void setUp() {
  resetLowerFloors();
  resetFileConvert();
  startHeadless(directory());
}

void removeDataSet() { removeFiles(directory(), {"PQDTOOL.TEL", "PQDTOOL.TMK"}); }

void BM_ToPqdFifteenThousandLines(benchmark::State &state) {
  const bool saved = state.range(0) == 1;
  setUp();
  writeTextFile();
  ItemLengths lengths;
  defaultItemLengths(kModeTelephone, &lengths);
  for (auto _ : state) {
    state.PauseTiming();
    removeDataSet();
    loadDataSet(kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK");
    state.ResumeTiming();
    ConvertResult result;
    if (importTextFile("IMPORT.PRN", kModeTelephone, lengths, 0, &result) != 0 || result.stored != kLines) {
      state.SkipWithError("the import did not store every line");
      break;
    }
    if (saved) {
      saveStore();
    }
    state.PauseTiming();
    if (!saved) {
      saveStore();
    }
    closeStore();
    state.ResumeTiming();
  }
  state.counters["items"] = kLines;
}
BENCHMARK(BM_ToPqdFifteenThousandLines)->Arg(0)->Arg(1)->ArgNames({"saved"})->Unit(benchmark::kMillisecond)->Iterations(3);

// A hundred lines into a directory that already holds the other 14900: the
// import walks every stored name once before the first line goes in, so
// here that walk weighs as much as the lines.
void BM_ToPqdHundredLinesIntoAFullDirectory(benchmark::State &state) {
  constexpr int kAdded = 100;
  setUp();
  removeDataSet();
  writeTextFile(0, kLines - kAdded);
  ItemLengths lengths;
  defaultItemLengths(kModeTelephone, &lengths);
  loadDataSet(kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK");
  ConvertResult filled;
  if (importTextFile("IMPORT.PRN", kModeTelephone, lengths, 0, &filled) != 0 || filled.stored != kLines - kAdded) {
    state.SkipWithError("the directory could not be filled");
    return;
  }
  saveStore();
  closeStore();
  const std::string data = directory() + "/PQDTOOL.TEL", mark = directory() + "/PQDTOOL.TMK";
  const auto overwrite = std::filesystem::copy_options::overwrite_existing;
  std::filesystem::copy_file(data, data + ".FULL", overwrite);
  std::filesystem::copy_file(mark, mark + ".FULL", overwrite);
  writeTextFile(kLines - kAdded, kAdded);
  for (auto _ : state) {
    state.PauseTiming();
    std::filesystem::copy_file(data + ".FULL", data, overwrite);
    std::filesystem::copy_file(mark + ".FULL", mark, overwrite);
    loadDataSet(kStoreCards, "PQDTOOL.TEL", "PQDTOOL.TMK");
    state.ResumeTiming();
    ConvertResult result;
    if (importTextFile("IMPORT.PRN", kModeTelephone, lengths, 0, &result) != 0 || result.stored != kAdded) {
      state.SkipWithError("the import did not store every line");
      break;
    }
    state.PauseTiming();
    closeStore();
    state.ResumeTiming();
  }
  removeFiles(directory(), {"PQDTOOL.TEL.FULL", "PQDTOOL.TMK.FULL"});
  state.counters["items"] = kAdded;
}
BENCHMARK(BM_ToPqdHundredLinesIntoAFullDirectory)->Unit(benchmark::kMicrosecond)->Iterations(20);

// The same for business cards: 15000 lines of 300 employers into an empty
// Business card library, with the group head flags set as they go in.
void BM_ToPqdFifteenThousandBusinessCards(benchmark::State &state) {
  setUp();
  {
    std::ofstream out(directory() + "/CARDS.PRN", std::ios::binary);
    int i = 0;
    for (const Row &row : rows()) {
      std::string line = "EMPLOYER " + std::to_string((i++ * 7919) % 300);
      line.resize(31, ' ');
      line += row.name;
      line.resize(62, ' ');
      out << line << "\r\n";
    }
  }
  ItemLengths lengths;
  defaultItemLengths(kModeBusinessCard, &lengths);
  for (auto _ : state) {
    state.PauseTiming();
    removeFiles(directory(), {"PQDTOOL.BSI", "PQDTOOL.BMK"});
    loadDataSet(kStoreBusinessCards, "PQDTOOL.BSI", "PQDTOOL.BMK");
    state.ResumeTiming();
    ConvertResult result;
    if (importTextFile("CARDS.PRN", kModeBusinessCard, lengths, 0, &result) != 0 || result.stored != kLines) {
      state.SkipWithError("the import did not store every line");
      break;
    }
    state.PauseTiming();
    saveStore();
    closeStore();
    state.ResumeTiming();
  }
  state.counters["items"] = kLines;
}
BENCHMARK(BM_ToPqdFifteenThousandBusinessCards)->Unit(benchmark::kMillisecond)->Iterations(1);

// The same rows into SQLite, in one transaction a row or (range 1) in one
// transaction for all; with range 2 the log is synced at each commit.
void BM_SqliteFifteenThousandInserts(benchmark::State &state) {
  const std::string path = directory() + "/bench.db";
  const bool oneTransaction = state.range(0) == 1;
  const bool synced = state.range(1) == 1;
  for (auto _ : state) {
    state.PauseTiming();
    for (const char *suffix : {"", "-wal", "-shm"}) {
      std::filesystem::remove(path + suffix);
    }
    sqlite3 *db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, synced ? "PRAGMA journal_mode=WAL; PRAGMA synchronous=FULL;" : "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;",
                 nullptr, nullptr, nullptr);
    sqlite3_exec(db, "CREATE TABLE telephone(name TEXT, number TEXT, address TEXT);", nullptr, nullptr, nullptr);
    sqlite3_stmt *insert = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO telephone VALUES(?, ?, ?)", -1, &insert, nullptr);
    state.ResumeTiming();
    if (oneTransaction) {
      sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    }
    for (const Row &row : rows()) {
      if (!oneTransaction) {
        sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
      }
      sqlite3_bind_text(insert, 1, row.name.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 2, row.number.c_str(), -1, SQLITE_STATIC);
      sqlite3_bind_text(insert, 3, row.address.c_str(), -1, SQLITE_STATIC);
      if (sqlite3_step(insert) != SQLITE_DONE) {
        state.SkipWithError("insert failed");
      }
      sqlite3_reset(insert);
      if (!oneTransaction) {
        sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
      }
    }
    if (oneTransaction) {
      sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr);
    }
    state.PauseTiming();
    sqlite3_finalize(insert);
    sqlite3_close(db);
    state.ResumeTiming();
  }
  state.counters["rows"] = kLines;
}
BENCHMARK(BM_SqliteFifteenThousandInserts)
    ->Args({0, 0})
    ->Args({1, 0})
    ->Args({1, 1})
    ->ArgNames({"one_transaction", "synced"})
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
