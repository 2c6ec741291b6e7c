// pqdutil receive: the organizer's all-data transmission, received by the
// same code as pqdtool's RECEIVE, into the working data set or a new one.
#include <CLI/CLI.hpp>

#include <ctime>
#include <filesystem>
#include <string>
#include <system_error>

#include "comm/receive.h"
#include "platform/dos.h"
#include "secret/secret_records.h"
#include "util/command.h"
#include "util/exchange_session.h"
#include "util/util_common.h"

namespace fs = std::filesystem;

namespace {

// Receives the organizer's data over the port into either the working data set or a separate
// directory. runReceiveCommand picks the target, prepares and locks it, starts the data layer on
// the working directory to get the settings, and only then points the layer at the target and runs
// the exchange session. The count in receiveState.itemsStored links the parts: the session is
// given a function that reads it, and afterwards it decides whether a directory made for this run
// is kept.
constexpr const char *kReceiveHelp =
    "\nWaits for the organizer to send its data (all of it, or the modes it is told to\n"
    "send) and stores every item as pqdtool's RECEIVE does, each one on the disk before\n"
    "the organizer is told it arrived.  Without --into or --backup the items are added\n"
    "to the working data set (exit 3 while pqdtool runs on it).  --into DIR fills a\n"
    "fresh data set in DIR (made when missing; refused when it holds a data set), so a\n"
    "backup never mixes with the working files; --backup is --into a new directory\n"
    "receive-YYYYMMDD-HHMMSS under the data directory, whose name is printed.  An item\n"
    "that cannot be stored (an alarm time the day has already) is named on standard\n"
    "error and the receive goes on.\n";

struct ReceiveOptions {
  PortOptions port;
  std::string into;
  bool backup = false;
};
ReceiveOptions receiveOptions;

int itemsStored() { return static_cast<int>(receiveState.itemsStored); }

// Uses local time to the second, for example receive-20270115-093000. That is 23 characters, which
// fits the buffer with its end mark.
std::string backupName(const std::string &directory) {
  const std::time_t now = std::time(nullptr);
  std::tm local {};
  localtime_r(&now, &local);
  char name[32];
  std::strftime(name, sizeof name, "receive-%Y%m%d-%H%M%S", &local);
  return (fs::path(directory) / name).string();
}

// A fresh directory for the received data set: made, or empty of any data
// set.  *made tells whether it was made here.  kExitOk or a failure.
int prepareTarget(const std::string &target, bool *made) {
  // With an error_code the filesystem calls report failure through their result instead of
  // throwing, so it can become an exit code here.
  std::error_code error;
  *made = false;
  if (fs::exists(target, error)) {
    if (!fs::is_directory(target, error)) {
      return utilFail(kExitFailed, "%s: is not a directory; name a new one", target.c_str());
    }
    if (!dataSetFilesIn(target).empty()) {
      return utilFail(kExitFailed, "%s: holds a data set already; name a new directory", target.c_str());
    }
    return kExitOk;
  }
  // Makes one level only: a target whose parent directory does not exist fails here.
  if (!fs::create_directory(target, error)) {
    return utilFail(kExitFailed, "%s: cannot be made (%s); check the parent directory", target.c_str(),
                    error.message().c_str());
  }
  *made = true;
  return kExitOk;
}

int runReceiveCommand(const UtilOptions &options) {
  const ReceiveOptions &receive = receiveOptions;
  if (!receive.into.empty() && receive.backup) {
    return utilFail(kExitUsage, "receive: --into and --backup cannot be combined");
  }
  const bool fresh = !receive.into.empty() || receive.backup;
  // Because of this refusal, --secret further down implies that target and working directory are
  // the same.
  if (fresh && options.secret) {
    return utilFail(kExitUsage, "receive: the secret area is received into the working data set only");
  }
  const std::string directory = resolveDataDirectory(options);
  if (directory.empty()) {
    return kExitFailed;
  }
  std::error_code error;
  // A relative --into is resolved against the current directory, not against the data directory.
  const std::string target = !receive.into.empty() ? fs::absolute(receive.into, error).string()
                             : receive.backup       ? backupName(directory)
                                                    : directory;
  bool made = false;
  if (fresh) {
    if (int prepared = prepareTarget(target, &made); prepared != kExitOk) {
      return prepared;
    }
  }
  DataLock lock;
  // The lock is taken on the target, so a receive into a separate directory does not need the
  // working data set to itself. If it fails, a directory made a moment ago is removed again; one
  // that existed before is left alone.
  if (int held = lock.acquireForWriting(target); held != kExitOk) {
    if (made) {
      fs::remove_all(target, error);
    }
    return held;
  }
  // The port and the line come from the working directory's PQD@SYS.
  if (int started = startDataLayer(directory); started != kExitOk) {
    return started;
  }
  if (int opened = openSecretIfAsked(options); opened != kExitOk) {
    return opened;
  }
  // Must come after the settings and the secret area have been read from the working directory,
  // since file names are looked up in the target from here on. Without --into or --backup it is
  // the same directory.
  dosSetDataDirectory(target.c_str());
  if (options.secret) {
    makeSecretFilesOwnerOnly();  // as pqdtool does when the area opens
  }
  int code;
  {
    // The inner block ends the session before the code below closes files and perhaps removes the
    // directory.
    ExchangeSession session("receive", 0, itemsStored);
    session.configure(receive.port);
    int lastMode = 0;
    const int result = receiveAllData(0, &lastMode);
    code = session.finish(result, itemsStored());
  }
  // Applies to a successful exchange that brought nothing as well as to a failed one, and the exit
  // code stays that of the session. The files are closed first so that none is still open when its
  // directory goes. An empty directory the user had already made is kept.
  if (made && itemsStored() == 0) {
    dosCloseAll();
    fs::remove_all(target, error);  // nothing came: no empty backup stays behind
  } else if (code == kExitOk && receive.backup) {
    std::printf("%s\n", target.c_str());
  } else if (code != kExitOk && fresh) {
    // Called for its message alone: the result is dropped and the session's code is returned. It
    // tells the user where a partly received data set lies.
    utilFail(0, "receive: the %d items received are in %s", itemsStored(), target.c_str());
  }
  return code;
}

void defineReceive(CLI::App *app) {
  app->footer(std::string(kReceiveHelp) + kPortHelp);
  definePortOptions(app, &receiveOptions.port);
  app->add_option("--into", receiveOptions.into, "a fresh data set in DIR")->type_name("DIR");
  app->add_flag("--backup", receiveOptions.backup, "--into a new receive-YYYYMMDD-HHMMSS in the data directory");
}

}  // namespace

extern const UtilCommand kReceiveCommand = {"receive", "receive the organizer's data (into a fresh data set)",
                                            defineReceive, runReceiveCommand};
