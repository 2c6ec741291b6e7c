// pqdcheck DIR: loads every data set in DIR the way the modes do, through the
// item store with its checks (the secret area's with its scramble key from
// PQD@SYS), and the calendar file, then prints what each holds, one line an
// item:
//
//   TEL|BSI|MEM <flags> <text>       flags: m marked, h group head, - none
//   SCH <flags> YYYY-MM-DD HH:MM-HH:MM A=HH:MM <text>
//   SEC.TEL ... SEC.SCH               the same for the secret area
//   CAL YYYY-MM d,d,...               highlighted days
//   REPAIR <file> <bits>              what loadStore mended
//   BOX <file> <number>               a message the load reported (its box number)
//   BROKEN <file> <what>              an index that breaks the store's rules
//
// Text: the field separator as '|', a line break as '/', printable ASCII as
// it is, other bytes as \xNN.  Loading may mend the files: run it on a copy.
// Exit 0, or 1 when a data set could not be loaded or broke a rule.
#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "frame/critical.h"
#include "frame/frame_state.h"
#include "frame/messages.h"
#include "frame/settings.h"
#include "store/file_names.h"
#include "platform/dos.h"
#include "platform/host.h"
#include "platform/keyboard.h"
#include "platform/vectors.h"
#include "platform/video.h"
#include "schedule/calendar_file.h"
#include "schedule/schedule_items.h"
#include "screen/graphics.h"
#include "screen/input.h"
#include "secret/secret.h"
#include "store/items.h"
#include "store/report.h"
#include "store/itemtext.h"

namespace {

std::string directory;
int failures = 0;
const char *loading = "";

// What the load reports is printed, not shown, and never ends the check.
void printReport(const ReportEvent &event) { std::printf("BOX %s %d\n", loading, event.kind); }

// A message box waits for Esc: give it at once, so the load goes on.
void answerEsc(bool) {
  if (keyboardEmpty()) {
    keyboardPush(BiosKeystroke{0x1B, 0x01, 0});
  }
}
const HostOps kEscHost = {answerEsc, nullptr, nullptr};

bool exists(const char *name) {
  struct stat info;
  return stat((directory + "/" + name).c_str(), &info) == 0;
}

std::string shown(const uint8_t *record) {
  std::string text;
  for (int i = 0; i < kItemSize && record[i] != kTextEnd; ++i) {
    uint8_t c = record[i];
    if (c == 0x8E) {
      text += '|';
    } else if (c == 0x8F) {
      text += '/';
    } else if (c >= 0x20 && c < 0x7F && c != '\\') {
      text += static_cast<char>(c);
    } else {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02X", c);
      text += hex;
    }
  }
  return text;
}

void broken(const char *label, const char *what) {
  std::printf("BROKEN %s %s\n", label, what);
  ++failures;
}

void dumpDataSet(const char *label, const char *dataPath, const char *markPath, int kind, bool secret) {
  if (!exists(dataPath) && !exists(markPath)) {
    return;
  }
  resetItemStore();
  loading = label;
  setStoreKind(kind);
  setSecretSwitch(secret ? 1 : 0);
  setScrambleKey(secretState.scrambleKey);
  if (setStorePaths(dataPath, markPath) != 0 || loadStorePair() != 0) {
    broken(label, "does not load");
    return;
  }
  if (itemStore.repaired != 0) {
    std::printf("REPAIR %s %d\n", label, itemStore.repaired);
  }
  const int count = itemStore.itemCount;
  std::vector<bool> seen(static_cast<size_t>(count) + 1, false);
  for (int p = 0; p < count; ++p) {
    const int number = recordNumber(p);
    if (number < 1 || number > count || seen[static_cast<size_t>(number)]) {
      broken(label, "record number out of range or twice");
      continue;
    }
    seen[static_cast<size_t>(number)] = true;
    uint8_t record[kItemSize];
    if (readItem(record, number - 1, kItemSize) != 0) {
      broken(label, "record cannot be read");
      continue;
    }
    std::string flags;
    if (markFlag(p) != 0) flags += 'm';
    if (groupHeadFlag(p) != 0) flags += 'h';
    if (flags.empty()) flags = "-";
    if (kind == kStoreSchedule) {
      const ScheduleKey key = scheduleKeyAt(p);
      if (!scheduleKeySound(key)) {
        broken(label, "unsound key");
      }
      char when[64];
      std::snprintf(when, sizeof when, "%04d-%02d-%02d %02d:%02d-%02d:%02d A=%02d:%02d", key.year + 1900,
                    key.month, key.day, key.startHour, key.startMinute, key.endHour, key.endMinute,
                    key.alarmHour, key.alarmMinute);
      std::printf("%s %s %s %s\n", label, flags.c_str(), when, shown(record).c_str());
    } else {
      std::printf("%s %s %s\n", label, flags.c_str(), shown(record).c_str());
    }
  }
  closeStore();
}

void dumpCalendar() {
  if (!exists("PQDTOOL.CAL")) {
    return;
  }
  resetCalendarFile();
  loading = "CAL";
  calendarReporting.diskError = [](int error, int) {
    std::printf("BOX CAL %d\n", error);
    return -1;
  };
  calendarReporting.showMessage = [](int box) { std::printf("BOX CAL %d\n", box); };
  if (openCalendarFile() != 0) {
    broken("CAL", "does not load");
    return;
  }
  for (int i = 0; i < calendarFile.count; ++i) {
    const uint8_t *month = monthRecord(i);
    std::string days;
    for (int d = 1; d <= 31; ++d) {
      if (testDayBit(i, d) != 0) {
        days += (days.empty() ? "" : ",") + std::to_string(d);
      }
    }
    if (!days.empty()) {
      std::printf("CAL %04d-%02d %s\n", month[0] + 1900, month[1], days.c_str());
    }
  }
  closeCalendarFile();
}

}  // namespace

int main(int argc, char **argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: pqdcheck DIR\n");
    return 64;
  }
  directory = argv[1];
  resetVectors();
  resetVideo();
  resetGraphics();
  resetFrameState();
  installCriticalErrorHandling();
  enterGraphicsMode();
  installScreenFont();
  if (allocateWorkAreas() != 0) {
    return 1;
  }
  hostInstall(&kEscHost);
  reportSink = printReport;
  dosSetDataDirectory(directory.c_str());
  resetSystemSettings();
  readSettings();
  setScreenGeometry();

  struct Pair {
    const char *label;
    int data, mark, kind;
  };
  const Pair pairs[] = {{"TEL", kFileTel, kFileTmk, kStoreCards},
                        {"BSI", kFileBsi, kFileBmk, kStoreBusinessCards},
                        {"MEM", kFileMem, kFileMmk, kStoreCards},
                        {"SCH", kFileSch, kFileSmk, kStoreSchedule}};
  for (const Pair &pair : pairs) {
    dumpDataSet(pair.label, dataSetPath(pair.data), dataSetPath(pair.mark), pair.kind, false);
  }
  if (readPasswordRecord() == 1) {
    for (int m = 0; m < kSecretModes; ++m) {
      const std::string label = std::string("SEC.") + pairs[m].label;
      dumpDataSet(label.c_str(), kSecretDataFiles[m], kSecretMarkFiles[m], pairs[m].kind, true);
    }
  }
  dumpCalendar();
  dosCloseAll();
  return failures == 0 ? 0 : 1;
}
