/*
 * Gathers the host's settings from the environment and then from the command line, so that a
 * single-valued option given as an argument replaces its variable, while drive mappings from both
 * add up. Problems are not printed here: they are left as text in the error field, which main
 * checks before it uses the settings. The clock is started separately, from options that have
 * already passed these checks.
 */
#include "host/options.h"

#include <cstdio>
#include <cstdlib>
#include <cctype>
#include <cstring>

#include "platform/clock.h"

namespace {

// A variable that is set but empty counts as unset, so it cannot blank out a default.
const char *environment(const char *name) {
  const char *value = std::getenv(name);
  return (value != nullptr && *value != 0) ? value : nullptr;
}

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

}  // namespace

// main prints this on stdout for --help and on stderr after an error. The variables, defaults and
// limits are spelled out by hand, so a change in parseHostOptions or in the exit codes has to be
// repeated here.
const char *hostOptionsHelp() {
  return "usage: pqdtool [options]\n"
         "  --data DIR          data directory: root and current directory of drive C:\n"
         "                      (default: the current directory; env PQD_DATA)\n"
         "  --drive X=DIR       map DOS drive X: to a host directory (env PQD_DRIVES, comma-separated)\n"
         "  --scale N           window size as a multiple of 640 x 480 (default 2)\n"
         "  --headless          run without a window, driven by a script (env PQD_HEADLESS=1)\n"
         "  --script FILE       the headless script (env PQD_SCRIPT)\n"
         "  --clock \"YYYY-MM-DD HH:MM\"  the date and time at start (env PQD_CLOCK); headless\n"
         "                      a virtual clock (default: the real time at start), in the\n"
         "                      window the clock runs in real time from there\n"
         "  --shots DIR         where 'shot NAME' writes NAME.png (env PQD_SHOTS; default .)\n"
         "  --ack-log FILE      headless: append \"expect LINE\" to FILE as each expectation\n"
         "                      passes, \"box N\" as each message box shows, and\n"
         "                      \"faults N\" and \"exit CODE\" at the end\n"
         "                      (env PQD_ACK_LOG)\n"
         "  --faults LIST       make DOS file calls fail: FILE:OP:N:ERROR[:persist],...\n"
         "                      (env PQD_FAULTS)\n"
         "  --com1 PATH         the device of COM1 (default /dev/ttyS0; a USB adapter is\n"
         "                      /dev/ttyUSB0; env PQD_COM1)\n"
         "  --com2 PATH         the device of COM2 (default /dev/ttyS1; env PQD_COM2)\n"
         "  --printer TARGET    where PRINT goes: a file (appended), a device (raw) or\n"
         "                      |COMMAND, one run a job (env PQD_PRINTER; default |lpr in\n"
         "                      the window when lpr exists, else PRINTOUT.TXT in the data\n"
         "                      directory)\n"
         "  --printer-charset raw|utf8  the printed characters as code page 437 bytes or\n"
         "                      UTF-8 (env PQD_PRINTER_CHARSET; default raw for a device,\n"
         "                      utf8 for a file or a command)\n"
         "  --desktop           as started from the desktop's menu: the data directory is\n"
         "                      ${XDG_DATA_HOME:-~/.local/share}/pqdtool, created on first\n"
         "                      start, unless --data or PQD_DATA names one\n"
         "  --version           the program's version\n"
         "  --help              this text\n"
         "Exit codes: 0 normal end, 1 fatal error, 2 a script expectation failed,\n"
         "3 the script ended while the program waited for input, 64 bad options.\n";
}

// Returns 0 for a real date and time, else -1. The outputs may be partly written even on failure,
// so they count only after a 0.
int parseClockText(const std::string &text, int *year, int *month, int *day, int *hour, int *minute) {
  char tail = 0;
  // The extra %c catches anything after the minutes: "2024-02-29 10:30" converts 5 items,
  // "2024-02-29 10:30x" converts 6 and is refused.
  if (std::sscanf(text.c_str(), "%d-%d-%d %d:%d%c", year, month, day, hour, minute, &tail) != 5) {
    return -1;
  }
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // The month has to be in range before it is used as an index into kDays. DOS dates start in
  // 1980.
  if (*year < 1980 || *year > 2099 || *month < 1 || *month > 12 || *day < 1) {
    return -1;
  }
  // February 2024 gives 28 + 1 = 29 days, February 2023 gives 28.
  int days = kDays[*month - 1] + ((*month == 2 && isLeap(*year)) ? 1 : 0);
  if (*day > days || *hour < 0 || *hour > 23 || *minute < 0 || *minute > 59) {
    return -1;
  }
  return 0;
}

// Headless wins over an lpr that exists, so a scripted run does not start a print command by
// default. An empty result names no target.
std::string defaultPrinterTarget(bool headless, bool lprOnPath) {
  return (!headless && lprOnPath) ? "|lpr" : "";
}

HostOptions parseHostOptions(int argc, char **argv) {
  HostOptions options;
  if (const char *value = environment("PQD_HEADLESS")) {
    // Only "0" turns it off; another value, even "no", turns it on. The command line has no option
    // to turn it off again.
    options.headless = std::strcmp(value, "0") != 0;
  }
  if (const char *value = environment("PQD_SCRIPT")) options.script = value;
  if (const char *value = environment("PQD_DATA")) options.dataDirectory = value;
  if (const char *value = environment("PQD_CLOCK")) options.clock = value;
  if (const char *value = environment("PQD_SHOTS")) options.shotsDirectory = value;
  if (const char *value = environment("PQD_FAULTS")) options.faults = value;
  if (const char *value = environment("PQD_ACK_LOG")) options.ackLog = value;
  if (const char *value = environment("PQD_PRINTER")) options.printer = value;
  if (const char *value = environment("PQD_COM1")) options.com1 = value;
  if (const char *value = environment("PQD_COM2")) options.com2 = value;
  if (const char *value = environment("PQD_PRINTER_CHARSET")) options.printerCharset = value;
  if (const char *value = environment("PQD_DRIVES")) {
    std::string list = value;
    size_t start = 0;
    // Empty items are dropped: "D=/a,,E=/b," gives two drives. With a comma at the end, start
    // equals the size, where substr still validly returns an empty string.
    while (start <= list.size()) {
      size_t comma = list.find(',', start);
      std::string item = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
      if (!item.empty()) options.drives.push_back(item);
      if (comma == std::string::npos) break;
      start = comma + 1;
    }
  }
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    // Takes the next argument as the option's value. It moves the loop's own i, so the value is
    // not read as an option afterwards. The argument is taken as it is, even when it begins with
    // "--".
    auto value = [&](std::string *target) {
      if (i + 1 >= argc) {
        options.error = "option " + arg + " needs a value";
        return;
      }
      *target = argv[++i];
    };
    if (arg == "--headless") {
      options.headless = true;
    } else if (arg == "--help" || arg == "-h") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
    } else if (arg == "--desktop") {
      options.desktop = true;
    } else if (arg == "--script") {
      value(&options.script);
    } else if (arg == "--data") {
      value(&options.dataDirectory);
    } else if (arg == "--clock") {
      value(&options.clock);
    } else if (arg == "--shots") {
      value(&options.shotsDirectory);
    } else if (arg == "--faults") {
      value(&options.faults);
    } else if (arg == "--ack-log") {
      value(&options.ackLog);
    } else if (arg == "--com1") {
      value(&options.com1);
    } else if (arg == "--com2") {
      value(&options.com2);
    } else if (arg == "--printer") {
      value(&options.printer);
    } else if (arg == "--printer-charset") {
      value(&options.printerCharset);
    } else if (arg == "--drive") {
      std::string drive;
      value(&drive);
      options.drives.push_back(drive);
    } else if (arg == "--scale") {
      std::string scale;
      value(&scale);
      // atoi gives 0 for text that does not start with a number, and the range check then refuses
      // it.
      options.scale = std::atoi(scale.c_str());
      if (options.scale < 1 || options.scale > 8) {
        options.error = "--scale must be 1 to 8";
      }
    } else {
      options.error = "unknown option " + arg;
    }
    // Parsing ends at the first bad option, so options after it have no effect.
    if (!options.error.empty()) {
      break;
    }
  }
  // Checked only after both sources are read, because the script may come from PQD_SCRIPT and the
  // switch from the command line. main looks at help and version before the error, so "--headless
  // --help" still shows the help.
  if (options.error.empty() && options.headless && options.script.empty()) {
    options.error = "--headless needs --script FILE";
  }
  // Covers drives from both sources. main takes the letter from drive[0] and the directory from
  // the third character on, so it relies on this form: "D=x" is the shortest accepted.
  for (const std::string &drive : options.drives) {
    if (drive.size() < 3 || drive[1] != '=' || !std::isalpha(static_cast<unsigned char>(drive[0]))) {
      options.error = "--drive wants X=DIR, not " + drive;
    }
  }
  // Empty means no choice was made, and main then passes the default charset.
  if (options.error.empty() && !options.printerCharset.empty() && options.printerCharset != "raw" &&
      options.printerCharset != "utf8") {
    options.error = "--printer-charset wants raw or utf8, not " + options.printerCharset;
  }
  if (options.error.empty() && options.printer == "|") {
    options.error = "--printer |COMMAND needs a command";
  }
  // The values are thrown away here; the point is to refuse bad text before the program starts.
  if (options.error.empty() && !options.clock.empty()) {
    int y, mo, d, h, mi;
    if (parseClockText(options.clock, &y, &mo, &d, &h, &mi) != 0) {
      options.error = "--clock wants \"YYYY-MM-DD HH:MM\", not " + options.clock;
    }
  }
  return options;
}

// Call it only with options whose error is empty: the result of parseClockText is not looked at,
// and bad text would leave the numbers unset.
void startHostClock(const HostOptions &options) {
  int year, month, day, hour, minute;
  if (!options.clock.empty()) {
    parseClockText(options.clock, &year, &month, &day, &hour, &minute);
  } else if (options.headless) {
    // A headless run without --clock begins at the present date and minute, read before the switch
    // to virtual time. Seconds are not carried over.
    DosDate date = dosGetDate();
    DosTime time = dosGetTime();
    year = date.year, month = date.month, day = date.day, hour = time.hour, minute = time.minute;
  } else {
    // A window without --clock keeps the clock as it is.
    return;
  }
  if (options.headless) {
    clockUseVirtual(year, month, day, hour, minute);
  } else {
    clockUseRealFrom(year, month, day, hour, minute);
  }
}
