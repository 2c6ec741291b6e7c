// pqdutil as a user runs it (process start, the private copy of the data
// set, the loads and the output included): list of a full telephone
// directory, and check of a directory whose every data set is full.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <string>
#include <vector>

#include "bench/bench_fixture.h"

// Generates one synthetic data directory on first use, then times whole child processes run
// against it. The record, index word and schedule key builders must agree on counts and numbering,
// because each data file is paired with a mark file. The benchmarks differ only in their
// arguments; runPqdutil adds the shared directory and does the spawning, waiting and failure
// handling.
extern char **environ;

namespace {

using benchfixture::putWord;
using benchfixture::writeBytes;

// Both counts fill a 30002-byte mark file to its last byte: 2 + 15000 * 2 and 2 + 2500 * 12. A
// larger count would write past the end.
constexpr int kCards = 15000;
constexpr int kScheduleItems = 2500;

// Record 1 of the telephone format becomes NAME 00001, 0x8E, 555-0007, 0x8E, 0xFF, then zeros up
// to 384 bytes. One extra record of 0xFF closes the file. The expanded format must stay below 64
// characters, since n is used as the copy length.
std::vector<uint8_t> recordsOf(int count, const char *format) {
  std::vector<uint8_t> bytes(static_cast<size_t>(count + 1) * 384, 0);
  for (int i = 0; i < count; ++i) {
    char text[64];
    int n = std::snprintf(text, sizeof text, format, i, i * 7 % 10000);
    uint8_t *r = bytes.data() + static_cast<size_t>(i) * 384;
    for (int k = 0; k < n; ++k) {
      r[k] = text[k] == '|' ? 0x8E : static_cast<uint8_t>(text[k]);
    }
    r[n] = 0xFF;
  }
  std::fill(bytes.end() - 384, bytes.end(), 0xFF);
  return bytes;
}

std::vector<uint8_t> indexWords(int count, uint16_t flags) {
  std::vector<uint8_t> mark(30002, 0);
  putWord(mark, 0, count);
  for (int i = 0; i < count; ++i) {
    // Numbers are 1-based. The largest, 15000, is below 0x4000, so that flag never overlaps a
    // number.
    putWord(mark, 2 + 2 * static_cast<size_t>(i), (i + 1) | flags);
  }
  return mark;
}

std::vector<uint8_t> scheduleKeys(int count) {
  std::vector<uint8_t> mark(30002, 0);
  putWord(mark, 0, count);
  int year = 2027, month = 1, day = 1;
  for (int i = 0; i < count; ++i) {
    uint8_t *k = mark.data() + 2 + 12 * static_cast<size_t>(i);
    k[0] = static_cast<uint8_t>(year - 1900);
    k[1] = static_cast<uint8_t>(month);
    k[2] = static_cast<uint8_t>(day);
    k[3] = 9, k[4] = 30, k[5] = 10, k[6] = 0, k[7] = 0xFF, k[8] = 0xFF, k[9] = 0;
    k[10] = static_cast<uint8_t>((i + 1) & 0xFF);
    k[11] = static_cast<uint8_t>((i + 1) >> 8);
    // Stopping at day 28 keeps every date valid in any month, and the keys ascend. Item 2500 falls
    // on 8 June 2034, inside the calendar's ten years.
    if (++day > 28) {
      day = 1;
      if (++month > 12) {
        month = 1;
        ++year;
      }
    }
  }
  return mark;
}

const std::string &fullDirectory() {
  static const std::string directory = [] {
    std::string dir = benchfixture::makeScratchDirectory("/tmp/pqd-bench-util-XXXXXX");
    writeBytes(dir + "/PQDTOOL.TEL", recordsOf(kCards, "NAME %05d|555-%04d|"));
    writeBytes(dir + "/PQDTOOL.TMK", indexWords(kCards, 0));
    writeBytes(dir + "/PQDTOOL.BSI", recordsOf(kCards, "EMPLOYER %05d|NAME %04d|"));
    writeBytes(dir + "/PQDTOOL.BMK", indexWords(kCards, 0x4000));
    // The hex escape ends at 0x8F because "l" is not a hex digit.
    writeBytes(dir + "/PQDTOOL.MEM", recordsOf(kCards, "MEMO %05d\x8Fline %04d"));
    writeBytes(dir + "/PQDTOOL.MMK", indexWords(kCards, 0));
    writeBytes(dir + "/PQDTOOL.SCH", recordsOf(kScheduleItems, "MEETING %05d|room %04d|"));
    writeBytes(dir + "/PQDTOOL.SMK", scheduleKeys(kScheduleItems));
    std::vector<uint8_t> calendar;
    for (int year = 2027; year < 2037; ++year) {
      for (int month = 1; month <= 12; ++month) {
        calendar.insert(calendar.end(), {static_cast<uint8_t>(year - 1900), static_cast<uint8_t>(month), 0x81, 0, 0, 0x10});
      }
    }
    calendar.insert(calendar.end(), 6, 0);
    writeBytes(dir + "/PQDTOOL.CAL", calendar);
    return dir;
  }();
  return directory;
}

void runPqdutil(benchmark::State &state, const std::vector<std::string> &args) {
  // Calling fullDirectory here builds the files before the timed loop starts.
  std::vector<std::string> words = {PQDUTIL_PATH, "--data", fullDirectory()};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char *> argv;
  for (std::string &w : words) {
    // These pointers refer into words, which must stay unchanged until the last spawn.
    argv.push_back(w.data());
  }
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  for (auto _ : state) {
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("pqdutil cannot be started");
      break;
    }
    int status = 0;
    // Waiting inside the loop makes each iteration span the child's whole run and reaps it.
    waitpid(pid, &status, 0);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("pqdutil failed");
      break;
    }
  }
  posix_spawn_file_actions_destroy(&actions);
}

void BM_PqdutilListTelephone15000(benchmark::State &state) { runPqdutil(state, {"list", "telephone"}); }
BENCHMARK(BM_PqdutilListTelephone15000)->Unit(benchmark::kMillisecond);

void BM_PqdutilListSearch15000(benchmark::State &state) {
  // Three records contain 4999: names 04999 and 14999, and the number of card 7857 (7857 * 7 =
  // 54999).
  runPqdutil(state, {"list", "telephone", "--anywhere", "4999"});
}
BENCHMARK(BM_PqdutilListSearch15000)->Unit(benchmark::kMillisecond);

void BM_PqdutilCheckFullDirectory(benchmark::State &state) { runPqdutil(state, {"check"}); }
BENCHMARK(BM_PqdutilCheckFullDirectory)->Unit(benchmark::kMillisecond);

}  // namespace
