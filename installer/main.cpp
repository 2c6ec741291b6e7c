// pqdinst [--data DIR | --desktop] [prefix]: records the settings of pqdtool in PQD@SYS
// and, when a mouse is chosen, loads its driver from AUTOEXEC.BAT.
#include "frame/critical.h"
#include "frame/settings.h"
#include "installer/installer.h"
#include "platform/console.h"
#include "platform/data_home.h"
#include "platform/dos.h"
#include "pqd_version.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

namespace {

// Wrong arguments, a missing data directory and an unreadable PQD_FAULTS end with 2; failures of
// the run itself end with 1.
constexpr int kUsageExit = 2;

const char kUsage[] =
    "Usage: pqdinst [--data DIR | --desktop] [PREFIX]\n"
    "Records the mouse, the data communication port, the function-key display,\n"
    "the schedule time frame and the character code of pqdtool in PQD@SYS, and\n"
    "adds PREFIX followed by MOUSE.COM to \\AUTOEXEC.BAT when a mouse is chosen.\n"
    "\n"
    "  --data DIR   the data directory: the root and current directory of the\n"
    "               DOS drive (default: $PQD_DATA, else the current directory)\n"
    "  --desktop    set up the data of pqdtool started from the desktop's menu:\n"
    "               ${XDG_DATA_HOME:-~/.local/share}/pqdtool, created when missing,\n"
    "               unless --data or PQD_DATA names a directory\n"
    "  --version    the program's version\n"
    "  --help       this text\n"
    "\n"
    "Keys: Up and Down pick an item, 1 to 5 a choice, Esc saves and ends.\n";

struct Options {
  std::string dataDirectory;
  bool dataGiven = false;  // by --data or PQD_DATA
  bool desktop = false;
  bool version = false;
  std::string prefix;
};

// Prints message and detail back to back, so a message that takes a detail ends in its own space;
// the full usage text follows on stderr.
int usageError(const char *message, const char *detail) {
  std::fprintf(stderr, "pqdinst: %s%s\n%s", message, detail, kUsage);
  return kUsageExit;
}

// 0 to go on, else the exit code.
int parseOptions(int argc, char **argv, Options *options, bool *help) {
  // The environment is read first so that --data can override it; an empty PQD_DATA counts as not
  // given and leaves the current directory.
  const char *fromEnvironment = std::getenv("PQD_DATA");
  options->dataGiven = fromEnvironment != nullptr && *fromEnvironment != 0;
  options->dataDirectory = options->dataGiven ? fromEnvironment : ".";
  bool havePrefix = false;
  bool optionsEnded = false;
  for (int i = 1; i < argc; ++i) {
    const char *argument = argv[i];
    if (!optionsEnded && std::strcmp(argument, "--") == 0) {
      // From here a prefix may start with a dash, since no later argument is read as an option.
      optionsEnded = true;
    } else if (!optionsEnded && (std::strcmp(argument, "--help") == 0 || std::strcmp(argument, "-h") == 0)) {
      *help = true;
    } else if (!optionsEnded && std::strcmp(argument, "--version") == 0) {
      options->version = true;
    } else if (!optionsEnded && std::strcmp(argument, "--desktop") == 0) {
      options->desktop = true;
    } else if (!optionsEnded && std::strcmp(argument, "--data") == 0) {
      if (i + 1 >= argc) {
        return usageError("--data needs a directory", "");
      }
      // The next argument is taken whatever it looks like: "--data --help" names a directory
      // called --help.
      options->dataDirectory = argv[++i];
      options->dataGiven = true;
    } else if (!optionsEnded && std::strncmp(argument, "--data=", 7) == 0) {
      // Skips the 7 characters of "--data="; with nothing behind them the directory is empty,
      // which main refuses as no such directory.
      options->dataDirectory = argument + 7;
      options->dataGiven = true;
    } else if (!optionsEnded && argument[0] == '-' && argument[1] != 0) {
      return usageError("unknown option ", argument);
    } else if (havePrefix) {
      return usageError("only one prefix may be given: ", argument);
    } else {
      options->prefix = argument;
      havePrefix = true;
    }
  }
  // The prefix becomes part of one line of a batch file: a line break or an
  // end-of-file mark in it would add commands the user never typed.
  for (unsigned char c : options->prefix) {
    // As unsigned values, bytes from 0x80 up pass this test; as a signed char they would be
    // negative and refused.
    if (c < 0x20 || c == 0x7F) {
      return usageError("the prefix holds a control character", "");
    }
  }
  return 0;
}

// Every way out puts the machine and the terminal back as they were.
void finish() {
  restoreCriticalErrorHandling();
  dosCloseAll();
  consoleEndRaw();
}

// Shows the text on a cleared screen while the console is still set up, then undoes the setup; the
// 1 is main's exit code.
int failWith(const char *text) {
  clearScreen();
  consoleWrite(text);
  consoleWrite("\n");
  finish();
  return 1;
}

}  // namespace

int main(int argc, char **argv) {
  Options options;
  bool help = false;
  int status = parseOptions(argc, argv, &options, &help);
  if (status != 0) {
    return status;
  }
  // Looked at only after the whole command line has parsed, so an unknown option next to --help
  // still ends in a usage error.
  if (help) {
    std::fputs(kUsage, stdout);
    return 0;
  }
  if (options.version) {
    std::printf("pqdinst %s\n", kPqdVersion);
    return 0;
  }
  if (options.desktop && !options.dataGiven) {
    std::string problem;
    options.dataDirectory = prepareDesktopDataDirectory(&problem);
    if (options.dataDirectory.empty()) {
      std::fprintf(stderr, "pqdinst: %s\n", problem.c_str());
      return 1;
    }
  }
  std::error_code ignored;
  if (!std::filesystem::is_directory(options.dataDirectory, ignored)) {
    return usageError("no such directory: ", options.dataDirectory.c_str());
  }
  dosSetDataDirectory(options.dataDirectory.c_str());
  const char *faults = std::getenv("PQD_FAULTS");
  if (faults != nullptr && *faults != 0 && dosAddFaults(faults) != 0) {
    return usageError("cannot read PQD_FAULTS: ", faults);
  }

  // From here on each way out must pass through finish(), directly or by failWith(); the returns
  // above come before this setup has been made.
  installCriticalErrorHandling();
  consoleBeginRaw();
  InstallerChoices choices;
  if (!runMenu(&choices)) {
    // The terminal went away before Esc: nothing the user saw was confirmed.
    clearScreen();
    finish();
    std::fputs("pqdinst: end of input, nothing saved\n", stderr);
    return 1;
  }
  // The settings go first: if they fail, AUTOEXEC.BAT is not touched, while a failure there leaves
  // the settings already written.
  const char *failure = writeInstallerSettings(choices);
  if (failure != nullptr) {
    return failWith(failure);
  }
  clearScreen();
  failure = updateAutoexec(choices.mouseType, options.prefix.c_str());
  if (failure != nullptr) {
    return failWith(failure);
  }
  finish();
  return 0;
}
