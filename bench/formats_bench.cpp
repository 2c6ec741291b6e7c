// pqdutil's export and import at full capacity: 15000 Telephone items (all
// nine fields filled, accented letters among them) out of the data set as
// vCard, CSV and JSON and back into an empty one, every item stored as a
// typed one is; 2500 schedule items the same way as iCalendar.  The vdir
// export writes one file an item.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "bench/bench_fixture.h"
#include "formats/csv.h"
#include "formats/data_set_items.h"
#include "formats/icalendar.h"
#include "formats/json_items.h"
#include "formats/transfer.h"
#include "formats/vcard.h"

namespace {

using namespace benchfixture;

// Made on the first call and kept for the whole run, so the source set, the target set and the
// vdir sit side by side under one scratch root.
const std::string &directory() {
  static const std::string path = makeScratchDirectory("/tmp/pqd-formats-bench-XXXXXX");
  return path;
}

std::string sourceDirectory() { return directory() + "/source"; }
std::string targetDirectory() { return directory() + "/target"; }

OrganizerData telephoneItems() {
  OrganizerData data;
  data.mode = kTelephoneItems;
  data.titles.title[0] = "E-MAIL";
  data.titles.title[1] = "MOBILE";
  uint32_t seed = 2027;
  // The fixed seed and the wrapping 32-bit multiply give names out of order, yet the same ones on
  // every run, so figures can be compared.
  for (int i = 0; i < kCardItemLimit; ++i) {
    seed = seed * 1664525 + 1013904223;
    char text[384];
    // 0x8E ends a field and 0x8F breaks a line inside the address. The literal is split wherever
    // the next character is a hex digit, as in F3 or BERLIN, because a hex escape would otherwise
    // swallow it.
    std::snprintf(text, sizeof text,
                  "M\xC4LLER %05u\x8E+49 30 %07d\x8E%d HAUPTSTRA\xCD" "E\x8F" "BERLIN\x8Ename%d@example.org\x8E"
                  "0170 %06d\x8E" "F3\x8E" "F4\x8E" "F5\x8E" "F6",
                  seed % 100000, i, i, i, i);
    data.cards.push_back(CardItem{text, i % 7 == 0});
  }
  return data;
}

OrganizerData scheduleItems() {
  OrganizerData data;
  data.mode = kScheduleItems;
  Date date{2027, 1, 1};
  for (int i = 0; i < kScheduleItemLimit; ++i) {
    // Hours follow i % 10, so they stay within one day: item 9 starts at 17:00, ends at 18:30 and
    // has its alarm at 16:45.
    ScheduleEntry e;
    e.date = date;
    e.startHour = 8 + i % 10, e.startMinute = 0;
    e.endHour = 9 + i % 10, e.endMinute = 30;
    e.alarmHour = 7 + i % 10, e.alarmMinute = 45;
    e.text = "MEETING " + std::to_string(i) + "\x8FROOM " + std::to_string(i % 40);
    data.schedule.push_back(e);
    // The date moves on after each tenth item, so 2500 items cover 250 dates from 1 January 2027.
    if (i % 10 == 9) stepDays(&date, 1);
  }
  return data;
}

void useDirectory(const std::string &path) {
  std::filesystem::create_directories(path);
  dosSetDataDirectory(path.c_str());
}

// The source data set, stored once.
void setUp(int mode) {
  // Indexed by the mode number, which must therefore stay below 6. The flag outlives a benchmark,
  // as the directory does, so later runs find the set already on disk.
  static bool stored[6] = {};
  resetLowerFloors();
  startHeadless(sourceDirectory());
  // startHeadless only names the directory; it has to exist before the items are stored. Setting
  // it here also leads back from the target directory that an earlier BM_Import left selected.
  useDirectory(sourceDirectory());
  if (!stored[mode]) {
    StoreOutcome outcome;
    if (storeModeItems(mode == kScheduleItems ? scheduleItems() : telephoneItems(), &outcome) != 0) {
      std::fprintf(stderr, "the benchmark's data set could not be stored\n");
      std::abort();
    }
    stored[mode] = true;
  }
}

std::string write(const char *format, const OrganizerData &data) {
  const std::string f = format;
  if (f == "vcard") return writeVcards(data);
  if (f == "csv") return writeCsv(data);
  if (f == "ical") return writeCalendar(data, CalendarOptions{});
  // A format name not matched above ends up as JSON.
  return writeJson(data);
}

OrganizerData read(const char *format, const std::string &text, int mode, const FreeTitles &titles) {
  const std::string f = format;
  ImportReport report;
  OrganizerData data;
  // The vCard and iCalendar branches fill in only the item list, so the mode must be set here for
  // storeModeItems; the CSV and JSON branches replace the whole object.
  data.mode = mode;
  if (f == "vcard") {
    data.cards = readVcards(text, mode, titles, &report);
  } else if (f == "csv") {
    data = readCsv(text, mode, titles, CsvOptions{}, &report);
  } else if (f == "ical") {
    data.schedule = readCalendar(text, mode, CalendarOptions{}, &report).schedule;
  } else {
    data = readJson(text, mode, titles, &report);
  }
  return data;
}

// The benchmark argument is an index into this list: modeOf expects ical at 3, and both DenseRange
// calls must cover a format added here.
const char *const kFormats[] = {"vcard", "csv", "json", "ical"};

int modeOf(int format) { return format == 3 ? kScheduleItems : kTelephoneItems; }

void BM_Export(benchmark::State &state) {
  const char *format = kFormats[state.range(0)];
  const int mode = modeOf(static_cast<int>(state.range(0)));
  setUp(mode);
  size_t bytes = 0, items = 0;
  for (auto _ : state) {
    // Reading the data set back is timed along with the formatting.
    OrganizerData data;
    readModeItems(mode, &data);
    readFreeTitles(mode, &data.titles);
    const std::string out = write(format, data);
    bytes = out.size();
    // Cards and schedule are added up so that one count serves both modes.
    items = data.cards.size() + data.schedule.size();
    benchmark::DoNotOptimize(out.data());
  }
  state.SetLabel(format);
  state.counters["items"] = static_cast<double>(items);
  state.counters["bytes"] = static_cast<double>(bytes);
}
BENCHMARK(BM_Export)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Import(benchmark::State &state) {
  const char *format = kFormats[state.range(0)];
  const int mode = modeOf(static_cast<int>(state.range(0)));
  setUp(mode);
  OrganizerData source;
  readModeItems(mode, &source);
  readFreeTitles(mode, &source.titles);
  // The text is made once, untimed, while the source directory is still selected; the loop then
  // switches to the target.
  const std::string text = write(format, source);
  size_t stored = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Without this, a second pass would store into the set the first one left.
    std::filesystem::remove_all(targetDirectory());
    useDirectory(targetDirectory());
    state.ResumeTiming();
    const OrganizerData items = read(format, text, mode, source.titles);
    StoreOutcome outcome;
    if (storeModeItems(items, &outcome) != 0) {
      state.SkipWithError("the import failed");
      break;
    }
    stored = static_cast<size_t>(outcome.stored);
  }
  // Compares the count of the last pass with the source, so items dropped in parsing show up as
  // well as those not stored.
  if (stored != source.cards.size() + source.schedule.size()) {
    state.SkipWithError("the import did not store every item");
  }
  state.SetLabel(format);
  state.counters["items"] = static_cast<double>(stored);
}
BENCHMARK(BM_Import)->DenseRange(0, 3)->Unit(benchmark::kMillisecond)->Iterations(3);

// One file a contact, written beside its place and renamed into it.
void BM_ExportVdir(benchmark::State &state) {
  setUp(kTelephoneItems);
  const bool again = state.range(0) != 0;
  for (auto _ : state) {
    // With again set, the files of the pass before stay in place; otherwise the tree is removed
    // with the clock stopped.
    if (!again) {
      state.PauseTiming();
      std::filesystem::remove_all(directory() + "/vdir");
      state.ResumeTiming();
    }
    ExportRequest request;
    request.mode = kTelephoneItems;
    request.format = "vcard";
    request.vdir = directory() + "/vdir";
    if (exportItems(request, stdout, stderr) != 0) {
      state.SkipWithError("the export failed");
      break;
    }
  }
  state.counters["items"] = kCardItemLimit;
}
// Arg 1: written again over an unchanged vdir, which leaves every file alone.
BENCHMARK(BM_ExportVdir)->Arg(0)->Arg(1)->ArgNames({"again"})->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
