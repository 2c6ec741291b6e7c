// A sync of 15000 contacts with nothing changed must finish well under a
// second: the Telephone directory loaded, the vdir listed (no file read: the
// etags answer), the status read, the plan made, the status written.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "bench/bench_fixture.h"
#include "sync/run_sync.h"
#include "sync/store_organizer.h"
#include "sync/vdir_codecs.h"

namespace {

using namespace benchfixture;

constexpr int kContacts = 15000;

struct World {
  std::string data, vdir;
};

// The data set (NAME00000 .. with a number and an address) and a first
// sync that puts every contact into the vdir.
const World &world() {
  static World w = [] {
    World made;
    made.data = makeScratchDirectory("/tmp/pqd-sync-bench-XXXXXX");
    made.vdir = made.data + "/contacts";
    std::filesystem::create_directory(made.vdir);
    // 15000 files are worth tidying away after the run (the name outlives
    // the statics, which are gone when atexit's functions run).
    static const std::string *scratch = new std::string(made.data);
    std::atexit([] {
      std::error_code ignored;
      std::filesystem::remove_all(*scratch, ignored);
    });
    std::string records, words(2 * kContacts, '\0');
    for (int r = 0; r < kContacts; ++r) {
      char text[64];
      int length = std::snprintf(text, sizeof text, "NAME%05d\x8E%07d\x8E" "STREET %d", r, r * 7, r % 300);
      std::string record(text, length);
      record += '\xFF';
      record.resize(384, '\0');
      records += record;
      words[2 * r] = static_cast<char>((r + 1) & 0xFF);
      words[2 * r + 1] = static_cast<char>((r + 1) >> 8);
    }
    records += std::string(384, '\xFF');
    std::string mark{static_cast<char>(kContacts & 0xFF), static_cast<char>(kContacts >> 8)};
    mark += words;
    mark.resize(30002, '\0');
    std::ofstream(made.data + "/PQDTOOL.TEL", std::ios::binary) << records;
    std::ofstream(made.data + "/PQDTOOL.TMK", std::ios::binary) << mark;
    return made;
  }();
  return w;
}

int syncOnce(const World &w, std::string *out) {
  pqdsync::StoreOrganizer organizer(pqdsync::SyncMode::Telephone);
  std::string problem;
  if (!organizer.open(&problem)) {
    return 1;
  }
  pqdsync::SyncCommand command;
  command.vdir = w.vdir;
  command.dataDirectory = w.data;
  pqdsync::VdirCodec codec;
  if (!pqdsync::vdirCodecFor(pqdsync::SyncMode::Telephone, "", &codec, &problem)) {
    return 1;
  }
  std::ostringstream o, e;
  int code = pqdsync::runSync(command, organizer, codec, o, e);
  *out = o.str() + e.str();
  return code;
}

void BM_SyncNoChange15000Contacts(benchmark::State &state) {
  const World &w = world();
  resetLowerFloors();
  startHeadless(w.data);
  std::string out;
  if (syncOnce(w, &out) != 0 || out.find("to the vdir 15000 new") == std::string::npos) {
    if (out.find("to the vdir 0 new") == std::string::npos) {  // a repeated run of the benchmark
      state.SkipWithError(("the first sync failed: " + out).c_str());
      return;
    }
  }
  for (auto _ : state) {
    if (syncOnce(w, &out) != 0 || out.find("to the vdir 0 new, 0 changed, 0 deleted; to the organizer 0 new") ==
                                      std::string::npos) {
      state.SkipWithError(("a change found where there is none: " + out).c_str());
      break;
    }
  }
  dosCloseAll();
}
BENCHMARK(BM_SyncNoChange15000Contacts)->Unit(benchmark::kMillisecond);

}  // namespace
