// pqdutil's subcommands and what they share.  Each subcommand lives in its
// own file (cmd_<name>.cpp) with its usage text beside its code and is
// named once in the table of commands.cpp; pqdutil.cpp parses the options
// common to all and runs the one chosen.
#pragma once
#include <string>

namespace CLI {
class App;
}

// The exit codes scripts can rely on (pqdutil --help lists them).
enum UtilExit : int {
  kExitOk = 0,
  kExitFailed = 1,    // the operation failed (the line on stderr says why)
  kExitUsage = 2,     // bad usage: an unknown option, a missing argument
  kExitInUse = 3,     // pqdtool (or another pqdutil) holds the data directory
  kExitProblems = 4,  // check found problems and did not repair them
};

// What every subcommand is given: the options common to all.
struct UtilOptions {
  std::string dataDirectory;  // --data, PQD_DATA, or the current directory
  bool secret = false;        // --secret: the secret area instead of the open one
  std::string passwordFile;   // --password-file
};

struct UtilCommand {
  const char *name;
  const char *summary;  // one line for pqdutil --help
  // Adds the subcommand's options and arguments, its description and its
  // own help text (the footer) to `app`.
  void (*define)(CLI::App *app);
  // Runs it after parsing; returns the exit code.
  int (*run)(const UtilOptions &options);
};

// The table (commands.cpp), in the order --help lists them.
extern const UtilCommand *const kUtilCommands[];
extern const int kUtilCommandCount;
