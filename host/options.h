// The host's own options (the DOS program had none): where the data lives,
// which host runs, and the headless host's script, clock, pictures and faults.
#pragma once
#include <string>
#include <vector>

struct HostOptions {
  bool headless = false;
  bool help = false;
  bool version = false;
  bool desktop = false;  // started from the menu: the XDG data directory
  std::string script;
  std::string dataDirectory;
  std::string clock;  // "YYYY-MM-DD HH:MM"
  std::string shotsDirectory;
  std::string faults;
  std::string ackLog;  // headless: each passing expectation, as it passes
  std::vector<std::string> drives;  // "A=/path"
  std::string printer;         // "" the host's default target
  std::string printerCharset;  // "", "raw" or "utf8"
  std::string com1;            // "" /dev/ttyS0
  std::string com2;            // "" /dev/ttyS1
  int scale = 2;
  std::string error;  // set when the options cannot be used
};

HostOptions parseHostOptions(int argc, char **argv);
const char *hostOptionsHelp();
// The printer target when none was given: the print queue (|lpr) in the
// window when lpr can be run, else "" (PRINTOUT.TXT in the data directory).
std::string defaultPrinterTarget(bool headless, bool lprOnPath);
// 0, or -1 when the text is not "YYYY-MM-DD HH:MM" with a valid date and time.
int parseClockText(const std::string &text, int *year, int *month, int *day, int *hour, int *minute);
// The clock the host runs on.  Headless: virtual, from --clock or the real
// time at start.  The window: the real clock, whose date and time start at
// --clock when it is given, so that the exchange's timers run as they must.
void startHostClock(const HostOptions &options);
