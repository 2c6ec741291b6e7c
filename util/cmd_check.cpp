// pqdutil check: every data set of the directory loaded with the store's
// own checks, each problem listed with the repair the store makes for it.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "comm/exchange_files.h"
#include "platform/dos.h"
#include "schedule/calendar_file.h"
#include "secret/secret_records.h"
#include "store/file_names.h"
#include "store/items.h"
#include "store/modes.h"
#include "util/command.h"
#include "util/util_common.h"

namespace {

constexpr const char *kCheckHelp =
    "\nLoads every data set of the data directory (the telephone directory, the\n"
    "business cards, the memos and the schedule, and the calendar; with --secret or\n"
    "--password-file the secret area's too) with the checks pqdtool makes when it\n"
    "opens them, and prints one line for each problem found with the repair that\n"
    "mends it: an operation cut short by a crash, a record stored but not indexed,\n"
    "a missing end record, a mark file that disagrees with its data file or is\n"
    "missing, a secret file that does not carry the area's key (which only a new\n"
    "registration in pqdtool puts aside).  Any other change a load makes to a file\n"
    "is listed too, as 'damaged'.\n"
    "\n"
    "Nothing is changed unless --repair is given; then exactly the repairs listed\n"
    "are made, each crash-safe as pqdtool makes them, and the line ends in\n"
    "'repaired'.  --repair needs the data directory to itself (exit 3 while pqdtool\n"
    "runs on it).\n"
    "\n"
    "Exit status: 0 no problem (or all repaired), 4 problems found and not\n"
    "repaired, 1 a file could not be read or a repair failed.\n";

struct CheckOptions {
  bool repair = false;
};
CheckOptions checkOptions;

struct Repair {
  int bit;
  const char *problem;
  const char *repair;
};
constexpr Repair kRepairs[] = {
    {kRepairMarkMissing, "the mark file is missing", "make it from the data file"},
    {kRepairFinished, "an operation was cut short", "complete it"},
    {kRepairAdopted, "a record stored just before a crash is not in the index", "index it"},
    {kRepairRebuilt, "the mark file does not agree with the data file", "rebuild the index from the data file"},
    {kRepairEndRecord, "the end record is missing", "write it again"},
};

std::string pairName(int mode, bool secret) {
  if (mode == kModeCalendar) {
    return dataSetPath(kFileCal);
  }
  if (secret) {
    return kSecretDataFiles[mode - 1];
  }
  static const int kDataFiles[] = {kFileTel, kFileBsi, kFileMem, kFileSch};
  return dataSetPath(kDataFiles[mode - 1]);
}

// The files of a mode's data set, by DOS name.
std::vector<std::string> pairFiles(int mode, bool secret) {
  if (mode == kModeCalendar) {
    return {dataSetPath(kFileCal)};
  }
  if (secret) {
    return {kSecretDataFiles[mode - 1], kSecretMarkFiles[mode - 1]};
  }
  static const int kPairs[][2] = {{kFileTel, kFileTmk}, {kFileBsi, kFileBmk}, {kFileMem, kFileMmk}, {kFileSch, kFileSmk}};
  return {dataSetPath(kPairs[mode - 1][0]), dataSetPath(kPairs[mode - 1][1])};
}

// What the files hold now in the data layer's directory ("" for none).
std::vector<std::string> contents(const std::vector<std::string> &names) {
  std::vector<std::string> out;
  for (const std::string &name : names) {
    const std::string path = findHostFile(dosDataDirectory(), name);
    std::ifstream in(path, std::ios::binary);
    out.emplace_back(path.empty() ? "" : std::string(std::istreambuf_iterator<char>(in), {}));
  }
  return out;
}

// The problems one load finds, as lines: those the store names, and any
// other change the load makes to a file (a mend it does not name).  -1 when
// the data set cannot be read.
int checkMode(int mode, bool secret, bool repaired, std::string *lines, int *problems) {
  const std::string name = pairName(mode, secret);
  const std::vector<std::string> names = pairFiles(mode, secret);
  const std::vector<std::string> before = contents(names);
  const int opened = openModeData(mode);
  const std::string why = reportLine(takeReports());
  if (opened != 0) {
    utilFail(kExitFailed, "%s: cannot be read: %s; copy the data directory to a sound disk and check again",
             name.c_str(), why.empty() ? "OPEN ERROR" : why.c_str());
    return -1;
  }
  const int found = mode == kModeCalendar ? 0 : itemStore.repaired;
  const int saved = closeModeData(mode, false);
  takeReports();
  if (saved != 0) {
    return -1;
  }
  const std::vector<std::string> after = contents(names);
  int named = 0;
  for (const Repair &r : kRepairs) {
    if ((found & r.bit) != 0) {
      *lines += name + ": " + r.problem + "; " + (repaired ? std::string(r.repair) + ": repaired" : r.repair) +
                "\n";
      ++*problems;
      ++named;
    }
  }
  if (named == 0) {
    for (size_t k = 0; k < names.size(); ++k) {
      if (before[k] != after[k]) {
        // A data set that holds nothing goes when its mode is left.
        const char *what = !before[k].empty() && after[k].empty()
                               ? ": holds no item; remove it as pqdtool does on leaving the mode"
                               : ": damaged; write it again as the store mends it on loading";
        *lines += names[k] + what + std::string(repaired ? ": repaired" : "") + "\n";
        ++*problems;
      }
    }
  }
  return 0;
}

bool dataFileExists(int mode, bool secret, const std::string &directory) {
  return !findHostFile(directory, pairName(mode, secret)).empty();
}

// Every data set of the area the store's secret switch names.
// With `repair`, only the data sets the first pass found problems in (in
// `found`) are loaded again: loading the others would change nothing, or
// remove an empty pair as leaving a mode does.
int checkArea(bool secret, bool repair, const std::string &directory, std::string *lines, int *problems,
              int *unrepaired, std::set<int> *found) {
  const int last = secret ? kModeSchedule : kModeCalendar;
  for (int mode = kModeTelephone; mode <= last; ++mode) {
    const int id = (secret ? 10 : 0) + mode;
    if (!dataFileExists(mode, secret, directory) || (repair && found->count(id) == 0)) {
      continue;  // nothing stored: nothing to check, and loading would make the files
    }
    if (secret) {
      // A pair that does not carry the area's key is refused by every load;
      // pqdtool keeps it as it is, and so does check.
      uint8_t stamp = 0;
      const int stamped = readEndRecordStamp(kSecretDataFiles[mode - 1], kSecretMarkFiles[mode - 1], &stamp);
      takeReports();
      if (stamped == 1 && stamp != secretState.scrambleKey) {
        *lines += std::string(kSecretDataFiles[mode - 1]) +
                  ": does not carry the secret area's key, so pqdtool leaves it unread; register the password "
                  "again in pqdtool to keep it aside as PQD@Snnn\n";
        ++*problems;
        ++*unrepaired;
        found->insert(id);  // told again after the repairs
        continue;
      }
    }
    const int before = *problems;
    if (checkMode(mode, secret, repair, lines, problems) != 0) {
      return -1;
    }
    if (*problems > before) {
      found->insert(id);
    }
  }
  return 0;
}

int runCheck(const UtilOptions &options) {
  DataLock lock;
  std::string directory;
  if (int started = startWriting(options, checkOptions.repair, &lock, &directory); started != kExitOk) {
    return started;
  }
  std::string lines;
  int problems = 0;
  int unrepaired = 0;
  std::set<int> found;
  // The open area, then the secret one when asked, on the files the data
  // layer is on.
  auto checkAreas = [&](bool repair) -> int {
    lines.clear();
    problems = 0;
    unrepaired = 0;
    if (checkArea(false, repair, directory, &lines, &problems, &unrepaired, &found) != 0) {
      return kExitFailed;
    }
    if (options.secret) {
      if (int opened = openSecretForUtil(options); opened != kExitOk) {
        return opened;
      }
      if (checkArea(true, repair, directory, &lines, &problems, &unrepaired, &found) != 0) {
        return kExitFailed;
      }
      setSecretSwitch(0);
    }
    return kExitOk;
  };
  {
    // The first pass loads a private copy: what it finds is what a load
    // would mend, and the user's files stay as they are.
    DataSnapshot snapshot;
    if (int taken = snapshot.take(directory); taken != kExitOk) {
      return taken;
    }
    if (int checked = checkAreas(false); checked != kExitOk) {
      return checked;
    }
  }
  if (checkOptions.repair && problems > 0) {
    // The same loads on the files themselves make the same repairs.
    dosSetDataDirectory(directory.c_str());
    if (int checked = checkAreas(true); checked != kExitOk) {
      return checked;
    }
  }
  std::fputs(lines.c_str(), stdout);
  std::fflush(stdout);
  const int left = checkOptions.repair ? unrepaired : problems;
  return left > 0 ? kExitProblems : kExitOk;
}

void defineCheck(CLI::App *app) {
  app->footer(kCheckHelp);
  app->add_flag("--repair", checkOptions.repair, "make the repairs listed (crash-safe)");
}

}  // namespace

extern const UtilCommand kCheckCommand = {"check", "check every data set and list (or --repair) its problems",
                                          defineCheck, runCheck};
