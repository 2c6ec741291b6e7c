// pqdutil: the organizer's data from a shell, on the data layer that
// pqdtool uses, without a screen.  The options common to every subcommand
// are read here; the subcommands are in the table of commands.cpp.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <iostream>

#include "pqd_version.h"
#include "util/command.h"
#include "util/util_common.h"

namespace {

constexpr const char *kDescription =
    "pqdutil - the organizer's data from a shell\n\n"
    "Reads, checks, backs up and restores the data set that pqdtool keeps (telephone\n"
    "directory, business cards, memos, schedule, calendar, and the password-protected\n"
    "secret area), and exchanges it with the organizer over the serial line, with the\n"
    "same code as pqdtool.  Reading works while pqdtool runs; writing waits for it to end.";

constexpr const char *kFooter =
    "\nEXIT STATUS\n"
    "  0  success\n"
    "  1  the operation failed; one line on standard error names the file and what to do\n"
    "  2  bad usage: an unknown subcommand or option, a missing or wrong argument\n"
    "  3  the data directory is in use by pqdtool or another pqdutil (its process id is named)\n"
    "  4  check found problems and did not repair them\n"
    "  130  receive or send ended by Ctrl-C\n"
    "\nENVIRONMENT\n"
    "  PQD_DATA   the data directory when --data is not given\n"
    "  TMPDIR     where reading commands keep their private copy of the data set\n"
    "\nRun 'pqdutil COMMAND --help' for the options of a command.\n";

}  // namespace

// Defines the common options and every subcommand, parses once, then runs the one subcommand
// chosen; its return value is the exit status.
int main(int argc, char **argv) {
  CLI::App app{kDescription, "pqdutil"};
  app.footer(kFooter);
  // Exactly one subcommand; none or a second one is a parse error.
  app.require_subcommand(1, 1);
  app.set_version_flag("--version", std::string("pqdutil ") + kPqdVersion, "print the program's version and end");
  // Lets the common options follow the subcommand, as in 'pqdutil list --secret'. Subcommands
  // inherit this when they are added, so it has to be set before the loop below.
  app.fallthrough();
  UtilOptions options;
  app.add_option("--data", options.dataDirectory,
                 "the data directory (default: $PQD_DATA, else the current directory)")
      ->type_name("DIR");
  app.add_flag("--secret", options.secret,
               "work on the secret area; the password is asked for on the terminal without echo");
  app.add_option("--password-file", options.passwordFile,
                 "read the secret area's password from the first line of FILE (which only its "
                 "owner may read) instead of asking")
      ->type_name("FILE");

  // Shares its index with kUtilCommands, which is how the parsed subcommand leads back to its run
  // function. Both loops stop at 64, the size of the array.
  CLI::App *chosen[64] = {};
  for (int i = 0; i < kUtilCommandCount && i < 64; ++i) {
    chosen[i] = app.add_subcommand(kUtilCommands[i]->name, kUtilCommands[i]->summary);
    kUtilCommands[i]->define(chosen[i]);
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::CallForHelp &e) {
    return app.exit(e);
  } catch (const CLI::CallForVersion &e) {
    return app.exit(e);
  } catch (const CLI::ParseError &e) {
    std::string message = e.what();
    // Words that nothing took. With no subcommand recognized, the first of them is the likely
    // mistake: 'pqdutil lst' gives "unknown subcommand 'lst'" instead of CLI11's own text.
    const std::vector<std::string> left = app.remaining();
    if (app.get_subcommands().empty() && !left.empty()) {
      message = "unknown subcommand '" + left.front() + "'";
    } else if (message.empty()) {
      message = "a subcommand is missing";
    }
    utilFail(kExitUsage, "%s; see 'pqdutil --help'", message.c_str());
    return kExitUsage;
  }
  // Naming a password file is enough to ask for the secret area. Set before run, because the
  // subcommands look at options.secret.
  if (!options.passwordFile.empty()) {
    options.secret = true;
  }
  for (int i = 0; i < kUtilCommandCount && i < 64; ++i) {
    if (chosen[i]->parsed()) {
      return kUtilCommands[i]->run(options);
    }
  }
  return kExitUsage;
}
