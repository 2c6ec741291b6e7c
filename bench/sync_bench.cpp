// A sync of 15000 contacts with nothing changed must finish well under a
// second: the vdir is listed (no file read, the etags answer), the status
// read, the plan made.  This is the engine's share of `pqdutil sync`.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "sync/atomic_file.h"
#include "sync/plan.h"
#include "sync/status_file.h"
#include "sync/vdir.h"

namespace {

constexpr int kContacts = 15000;

pqdsync::Fields contact(int n) {
  char name[32], number[32];
  std::snprintf(name, sizeof name, "NAME%05d", n);
  std::snprintf(number, sizeof number, "0%09d", n * 7);
  return {name, number, std::string("1 HIGH STREET\nSOMEWHERE ") + std::to_string(n)};
}

struct InStep {
  std::string vdir, statusFile;
  std::vector<pqdsync::OrganizerItem> organizer;
};

// 15000 files and the status that says they are in step with the organizer.
const InStep &inStep() {
  static InStep world = [] {
    InStep w;
    std::string root = "/tmp/pqdsync-bench-XXXXXX";
    root = mkdtemp(root.data());
    w.vdir = root + "/contacts";
    std::filesystem::create_directory(w.vdir);
    pqdsync::Status status;
    status.mode = "telephone";
    status.vdir = w.vdir;
    for (int n = 0; n < kContacts; ++n) {
      pqdsync::StatusEntry e;
      e.fields = contact(n);
      e.uid = "pqd-" + std::to_string(n);
      e.href = e.uid + ".vcf";
      std::ofstream(w.vdir + "/" + e.href) << "BEGIN:VCARD\r\nVERSION:4.0\r\nUID:" << e.uid << "\r\nFN:" << e.fields[0]
                                           << "\r\nEND:VCARD\r\n";
      status.entries.push_back(e);
      w.organizer.push_back({e.fields});
    }
    std::string problem;
    for (pqdsync::StatusEntry &e : status.entries) {
      e.etag = pqdsync::fileEtag(w.vdir + "/" + e.href);
    }
    w.statusFile = root + "/status";
    pqdsync::writeStatus(w.statusFile, status, &problem);
    return w;
  }();
  return world;
}

void BM_SyncNoChange15000Contacts(benchmark::State &state) {
  const InStep &w = inStep();
  for (auto _ : state) {
    pqdsync::SyncInput input;
    input.rules = {"telephone", {0}};
    std::string problem;
    pqdsync::readStatus(w.statusFile, "telephone", w.vdir, &input.status, &problem);
    pqdsync::listVdir(w.vdir, ".vcf", &input.vdir, &problem);
    if (!pqdsync::filesToRead(input.status, input.vdir).empty()) {
      state.SkipWithError("files would be read");
      break;
    }
    pqdsync::fillFromStatus(input.status, &input.vdir);
    input.organizer = w.organizer;
    pqdsync::Plan plan = pqdsync::makePlan(input, {});
    if (!plan.steps.empty()) {
      state.SkipWithError("a change found where there is none");
      break;
    }
    benchmark::DoNotOptimize(plan.inStep.size());
  }
}
BENCHMARK(BM_SyncNoChange15000Contacts)->Unit(benchmark::kMillisecond);

}  // namespace
