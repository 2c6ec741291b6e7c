// pqdutil send: the data set (or the modes named) to the organizer, by the
// same code as pqdtool's ALL DATA ITEMS.
#include <CLI/CLI.hpp>

#include <string>
#include <vector>

#include "comm/exchange_files.h"
#include "comm/transmit.h"
#include "schedule/calendar_file.h"
#include "store/items.h"
#include "store/modes.h"
#include "util/command.h"
#include "util/exchange_session.h"
#include "util/util_common.h"

namespace {

constexpr const char *kSendHelp =
    "\nSends every item of the data set to the organizer, mode after mode as pqdtool's\n"
    "ALL DATA ITEMS does, or only those of the modes named (telephone, card, memo,\n"
    "schedule, calendar), in the order given.  With --secret the secret area's modes\n"
    "are sent.  The data set is read as 'pqdutil list' reads it, so pqdtool may run.\n";

struct SendOptions {
  PortOptions port;
  std::vector<std::string> modes;
};
SendOptions sendOptions;

// Handed to ExchangeSession as a plain function pointer, so the progress line can ask for the
// current count while transmitModes runs.
int itemsSent() { return static_cast<int>(transmitState.itemsSent); }

// The items the modes will send, for the time left; 0 when one cannot be read
// (the exchange then says so itself).
int countItems(const std::vector<int> &modes) {
  int total = 0;
  for (int mode : modes) {
    if (openModeData(mode) != 0) {
      // Taken and dropped: a report left pending here would be picked up by
      // ExchangeSession::finish as the cause of a failed exchange.
      takeReports();
      return 0;
    }
    if (mode == kModeCalendar) {
      for (int index = 0; index < calendarFile.count; ++index) {
        const uint8_t *record = monthRecord(index);
        // A month adds one when any of bytes 2 to 5 of its record is set: 0, 0, 4, 0 counts as 1,
        // four zeros as 0.
        total += (record[2] | record[3] | record[4] | record[5]) != 0 ? 1 : 0;
      }
    } else {
      total += itemStore.itemCount;
    }
    closeModeData(mode, false);
  }
  takeReports();
  return total;
}

// The mode names are checked before the data directory is touched, so a mistyped one ends with
// exit code 2 before a copy is made or a password asked for. A mode named twice is put in the list
// twice.
int runSend(const UtilOptions &options) {
  std::vector<int> modes;
  for (const std::string &name : sendOptions.modes) {
    const int mode = modeByName(name);
    if (mode == 0) {
      return utilFail(kExitUsage, "send: unknown mode '%s'; the modes are %s", name.c_str(), modeNameList());
    }
    if (mode == kModeCalendar && options.secret) {
      return utilFail(kExitUsage, "send: the secret area has no calendar");
    }
    modes.push_back(mode);
  }
  if (modes.empty()) {
    // Relies on the mode numbers running without a gap from telephone to calendar, with schedule
    // just before calendar; the secret area stops at schedule.
    const int last = options.secret ? kModeSchedule : kModeCalendar;
    for (int mode = kModeTelephone; mode <= last; ++mode) {
      modes.push_back(mode);
    }
  }
  std::string directory;
  // Declared before the session and so destroyed after it: the port is closed and the hooks are
  // gone before the copied files are removed.
  DataSnapshot snapshot;
  if (int reading = startReading(options, &snapshot, &directory); reading != kExitOk) {
    return reading;
  }
  // Counted after startReading, which sets up the data layer and points it at the copy, and before
  // the session, whose time left is worked out from this total.
  const int total = countItems(modes);
  ExchangeSession session("send", total, itemsSent);
  session.configure(sendOptions.port);
  int lastMode = 0;
  const int result = transmitModes(modes.data(), static_cast<int>(modes.size()), &lastMode);
  return session.finish(result, itemsSent());
}

void defineSend(CLI::App *app) {
  app->footer(std::string(kSendHelp) + kPortHelp);
  definePortOptions(app, &sendOptions.port);
  // Not required and open to several names; an empty list is what makes runSend choose the modes
  // itself.
  app->add_option("MODE", sendOptions.modes, "telephone, card, memo, schedule, calendar (default: all)");
}

}  // namespace

extern const UtilCommand kSendCommand = {"send", "send the data set (or some modes) to the organizer", defineSend,
                                         runSend};
