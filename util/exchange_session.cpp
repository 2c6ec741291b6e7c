/*
 * Runs one serial exchange for a command: sets up port and line, shows progress, turns Ctrl-C into
 * a cancel and makes an exit code and a message from the outcome. The exchange code calls back
 * through plain function pointers, so the state lives in one file-level Session, which the
 * constructor resets and the hooks update. A caller constructs the session once the settings are
 * read, calls configure before the transfer and passes its result to finish while the session
 * exists. The destructor takes the hooks out again, so one session may exist at a time.
 */
#include "util/exchange_session.h"

#include <CLI/CLI.hpp>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "comm/line_parameters.h"
#include "comm/serial_driver.h"
#include "comm/transmit.h"
#include "frame/settings.h"
#include "platform/host.h"
#include "platform/serial.h"
#include "platform/vectors.h"
#include "util/command.h"
#include "util/util_common.h"

const char *const kPortHelp =
    "\nThe port is the COM port of PQD@SYS (set with pqdinst) at its device,\n"
    "/dev/ttyS0 for COM1 and /dev/ttyS1 for COM2 unless --port names another\n"
    "(a USB adapter is /dev/ttyUSB0).  The line runs at 9600 bps, 8 bits, no parity,\n"
    "two stop bits, as pqdtool starts; --speed, --bits and --parity set it as the\n"
    "organizer is set.  On a terminal a progress line shows the mode, the items so\n"
    "far, the bytes per second and (when sending) the time left; Ctrl-C ends the\n"
    "exchange as Esc does in pqdtool (exit status 130).\n";

namespace {

struct Session {
  const char *verb = "";
  int total = 0;
  int (*itemsDone)() = nullptr;
  int mode = 0;
  std::string message;
  std::string detail;
  bool progress = false;
  bool progressShown = false;
  std::chrono::steady_clock::time_point started;
  std::chrono::steady_clock::time_point lastDrawn;
  uint32_t bytesAtStart = 0;
  InterruptVector vectors[2] = {};
  struct sigaction previousInterrupt {};
};
Session session;
// Written by the signal handler and read by the running exchange; this type is the one the
// language allows for that.
volatile sig_atomic_t interrupted = 0;

// Sets a flag and nothing more, since little else is allowed in a signal handler. The exchange
// sees it at its next call of cancelRequested.
void onInterrupt(int) { interrupted = 1; }

// Strips blanks at both ends and exclamation marks at the end: "  ERROR ! " becomes "ERROR". A
// null text gives an empty string. finish depends on this when it compares a message with a fixed
// text.
std::string trimmed(const char *text) {
  std::string out = text != nullptr ? text : "";
  while (!out.empty() && (out.back() == ' ' || out.back() == '!')) {
    out.pop_back();
  }
  size_t start = out.find_first_not_of(' ');
  return start == std::string::npos ? "" : out.substr(start);
}

void drawProgress(bool force) {
  if (!session.progress) {
    return;
  }
  const auto now = std::chrono::steady_clock::now();
  // At most about five lines a second unless forced; a change of mode is drawn at once.
  if (!force && now - session.lastDrawn < std::chrono::milliseconds(200)) {
    return;
  }
  session.lastDrawn = now;
  const double seconds = std::chrono::duration<double>(now - session.started).count();
  const int done = session.itemsDone != nullptr ? session.itemsDone() : 0;
  // The first half second shows 0, as a rate over so short a time would jump about.
  const double rate = seconds > 0.5 ? (serialPortActivity() - session.bytesAtStart) / seconds : 0.0;
  char line[160];
  int length = std::snprintf(line, sizeof line, "\r%s: %-9s %6d items %6.0f B/s", session.verb,
                             session.mode != 0 ? modeName(session.mode) : "waiting", done, rate);
  if (session.total > 0 && done > 0 && seconds > 0.5) {
    // Assumes the rest goes at the average pace so far: 10 of 40 items in 20 seconds leave 30 * 20
    // / 10 = 60 seconds, shown as 1:00. The test for done > 0 also prevents a division by zero.
    const int left = static_cast<int>((session.total - done) * seconds / done);
    length += std::snprintf(line + length, sizeof line - static_cast<size_t>(length), "  %d:%02d left",
                            left / 60, left % 60);
  }
  // The escape sequence erases to the end of the line, so a shorter line leaves no remains of a
  // longer one.
  std::fprintf(stderr, "%s\033[K", line);
  std::fflush(stderr);
  session.progressShown = true;
}

void clearProgress() {
  if (session.progressShown) {
    std::fputs("\r\033[K", stderr);
    std::fflush(stderr);
    session.progressShown = false;
  }
}

// A later message replaces an earlier one, so finish reports the last that the exchange gave.
void keepMessage(const char *text, const char *detail) {
  session.message = trimmed(text);
  session.detail = trimmed(detail);
}

void modeChanged(int mode) {
  session.mode = mode;
  drawProgress(true);
}

int cancelRequested() {
  drawProgress(false);
  return interrupted != 0 ? 1 : 0;
}

void itemDropped(const char *reason, const char *detail) {
  clearProgress();
  // Uses utilFail for its output alone; the returned 0 is dropped, and the exchange is not stopped
  // from here.
  utilFail(0, "%s: an item was not stored: %s %s", session.verb, trimmed(reason).c_str(), trimmed(detail).c_str());
}

// Without a screen the host only sleeps while the line is quiet, so an
// exchange waiting for the organizer does not spin a processor.
void pumpHost(bool idle) {
  if (idle) {
    serialPortWaitInput(5000);
  }
}
const HostOps kUtilHost = {pumpHost, nullptr, nullptr};

}  // namespace

// The checks limit the values to those that configure translates: its last branches stand for
// 9600, 8 bits and no parity and would take in a wrong value unnoticed.
void definePortOptions(CLI::App *app, PortOptions *options) {
  app->add_option("--port", options->port, "the serial device (default: that of the COM port in PQD@SYS)")
      ->type_name("PATH");
  app->add_option("--speed", options->speed, "bits per second: 1200, 2400, 4800 or 9600 (default 9600)")
      ->check(CLI::IsMember({1200, 2400, 4800, 9600}));
  app->add_option("--bits", options->bits, "bits per character: 7 or 8 (default 8)")->check(CLI::IsMember({7, 8}));
  app->add_option("--parity", options->parity, "even, odd or none (default none)")
      ->check(CLI::IsMember({"even", "odd", "none"}));
}

ExchangeSession::ExchangeSession(const char *verb, int total, int (*itemsDone)()) {
  session = Session{};
  session.verb = verb;
  session.total = total;
  session.itemsDone = itemsDone;
  // With standard error sent to a file or a pipe no progress is drawn, which keeps control
  // sequences out of it.
  session.progress = isatty(STDERR_FILENO) != 0;
  session.started = session.lastDrawn = std::chrono::steady_clock::now();
  session.bytesAtStart = serialPortActivity();
  interrupted = 0;
  copyVectorsOut(0x0B, 2, session.vectors);
  struct sigaction action {};
  // sa_flags stays 0, without SA_RESTART, so a blocking system call can return early on Ctrl-C.
  action.sa_handler = onInterrupt;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, &session.previousInterrupt);
  hostInstall(&kUtilHost);
  exchangeReporting = ExchangeReporting{};
  exchangeReporting.message = keepMessage;
  exchangeReporting.modeChanged = modeChanged;
  exchangeReporting.cancelRequested = cancelRequested;
  exchangeReporting.itemDropped = itemDropped;
}

ExchangeSession::~ExchangeSession() {
  clearProgress();
  exchangeReporting = ExchangeReporting{};
  hostInstall(nullptr);
  copyVectorsIn(0x0B, 2, session.vectors);
  serialPortCloseAll();
  // Put back last: a Ctrl-C while the port is being closed still just sets the flag and does not
  // end the program halfway.
  sigaction(SIGINT, &session.previousInterrupt, nullptr);
}

// The defaults come first, then the options given replace them one by one. Speed 2400, 7 bits and
// odd parity become the codes 2, 1 and 2. A settings port other than 2 means COM1.
int ExchangeSession::configure(const PortOptions &options) {
  const int port = systemSettings.communicationPort == 2 ? kSerialCom2 : kSerialCom1;
  if (!options.port.empty()) {
    serialSetDevicePath(port, options.port.c_str());
  }
  resetLineParameters();
  if (options.speed != 0) {
    lineParameters.bps = static_cast<int16_t>(options.speed == 1200 ? 1 : options.speed == 2400 ? 2
                                              : options.speed == 4800 ? 3 : 4);
  }
  if (options.bits != 0) {
    lineParameters.bitLength = static_cast<int16_t>(options.bits == 7 ? 1 : 2);
  }
  if (!options.parity.empty()) {
    lineParameters.parity = static_cast<int16_t>(options.parity == "even" ? 1 : options.parity == "odd" ? 2 : 3);
  }
  return kExitOk;
}

// The order decides which cause is named. Success comes first, so a Ctrl-C after the last item
// changes nothing; then the interrupt, then a report from the data layer, and at the end the
// exchange's own message with advice about the cable.
int ExchangeSession::finish(int result, int itemsDone) {
  clearProgress();
  if (result == 0) {
    return kExitOk;
  }
  if (interrupted != 0) {
    return utilFail(kExitInterrupted, "%s: stopped by Ctrl-C after %d items; %s", session.verb, itemsDone,
                    serialFinishSent() ? "the abort went to the organizer" : "no exchange had begun, so the organizer was not told");
  }
  const std::string why = reportLine(takeReports());
  if (!why.empty()) {
    return utilFail(kExitFailed, "%s: %s after %d items; check the disk and run 'pqdutil check'", session.verb,
                    why.c_str(), itemsDone);
  }
  if (session.message == "S T O P") {
    return utilFail(kExitFailed, "%s: the organizer stopped the exchange after %d items", session.verb, itemsDone);
  }
  std::string text = session.message.empty() ? std::string("the exchange failed") : session.message;
  if (!session.detail.empty()) {
    text += " (" + session.detail + ")";
  }
  return utilFail(kExitFailed,
                  "%s: %s after %d items; check the cable, the organizer's setting, --port and the line options",
                  session.verb, text.c_str(), itemsDone);
}
