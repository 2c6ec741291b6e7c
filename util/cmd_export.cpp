// pqdutil export: a mode's items in a format other programs read.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>

#include "formats/transfer.h"
#include "store/modes.h"
#include "util/command.h"
#include "util/util_common.h"

namespace {

// Turns the parsed command line into an ExportRequest and hands it to exportItems together with
// the standard output and error streams. defineExport binds the options to the file-wide
// exportOptions, so parsing must be finished before runExport reads them. runExport resolves the
// mode first, then opens the data through startReading, and a step that does not return kExitOk
// ends the run with its code as the exit status.
constexpr const char *kExportHelp =
    "\nWrites the items of MODE in UTF-8 in a format other programs read:\n"
    "  telephone, card   vcard (vCard 4.0), csv, json\n"
    "  memo              text (one file a memo, with --vdir), csv, json\n"
    "  schedule          ical (iCalendar VEVENTs with their alarms), csv, json\n"
    "  calendar          ical (the highlighted days as all-day events), csv, json\n"
    "Without -o the file goes to standard output.  --vdir DIR writes one file an\n"
    "item, UID.vcf, UID.ics or UID.txt, the layout khard, khal and vdirsyncer read;\n"
    "an unchanged item keeps its UID and its file is left as it is.  --tz ZONE\n"
    "writes schedule times in that zone (an Olson name such as Europe/Berlin) with\n"
    "its VTIMEZONE; without it they are floating local times.  The data set is read\n"
    "from a private copy, so export works while pqdtool runs.\n"
    "\n"
    "Examples:\n"
    "  pqdutil export telephone --format vcard --vdir ~/.contacts/organizer\n"
    "  pqdutil export schedule --format ical --tz Europe/Berlin -o schedule.ics\n"
    "  pqdutil export card --format csv -o cards.csv\n"
    "  pqdutil export memo --format text --vdir notes\n";

struct ExportOptions {
  std::string mode;
  std::string format;
  std::string output;
  std::string vdir;
  std::string timeZone;
};
ExportOptions exportOptions;

int runExport(const UtilOptions &options) {
  const ExportOptions &o = exportOptions;
  int mode = 0;
  if (int refused = modeToTransfer("export", o.mode, options, &mode); refused != kExitOk) {
    return refused;
  }
  // Declared at function level, not inside the if, so that the private copy lives until
  // exportItems has returned.
  DataSnapshot snapshot;
  std::string directory;
  if (int reading = startReading(options, &snapshot, &directory); reading != kExitOk) {
    return reading;
  }
  ExportRequest request;
  request.mode = mode;
  request.format = o.format;
  request.outputFile = o.output;
  request.vdir = o.vdir;
  request.timeZone = o.timeZone;
  return exportItems(request, stdout, stderr);
}

void defineExport(CLI::App *app) {
  app->footer(kExportHelp);
  app->add_option("MODE", exportOptions.mode, "telephone, card, memo, schedule or calendar")->required();
  // The parser accepts these five names whatever the mode is. Telephone with ical therefore
  // parses, and runExport passes the pair on to exportItems without comparing the two.
  app->add_option("--format", exportOptions.format, "vcard, ical, csv, json or text")
      ->required()
      ->check(CLI::IsMember({"vcard", "ical", "csv", "json", "text"}));
  CLI::Option *output = app->add_option("-o,--output", exportOptions.output, "the file to write (default: standard output)")
                            ->type_name("FILE");
  CLI::Option *vdir = app->add_option("--vdir", exportOptions.vdir, "one file an item in DIR")->type_name("DIR");
  // CLI11 refuses a command line that names both, so a request never carries an output file and a
  // directory together. With neither given, both strings stay empty.
  output->excludes(vdir);
  app->add_option("--tz", exportOptions.timeZone, "schedule times in this zone (ical)")->type_name("ZONE");
}

}  // namespace

extern const UtilCommand kExportCommand = {"export", "write a mode's items as vCard, iCalendar, CSV, JSON or text",
                                           defineExport, runExport};
