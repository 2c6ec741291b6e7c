// pqdutil import: items from a file of another program into a mode.
#include <CLI/CLI.hpp>

#include <cstdio>
#include <string>
#include <vector>

#include "formats/transfer.h"
#include "frame/settings.h"
#include "store/modes.h"
#include "util/command.h"
#include "util/util_common.h"

namespace {

// Fills an ImportRequest from the parsed options and lets importItems do the reading, checking and
// storing. defineImport binds the options to the file-wide importOptions, which runImport reads
// after parsing. The order in runImport matters: the mode is resolved, the data layer is started
// for writing or for a dry run, the secret area is opened if asked for, and the request is built
// last, because it also takes a value from the system settings.
constexpr const char *kImportHelp =
    "\nStores the items of FILE (or of every file of DIR with the format's\n"
    "extension, in name order) in MODE, each checked and stored as an item typed in\n"
    "pqdtool: in its place in the order, business cards in their employer's group,\n"
    "schedule items by the alarm rule, within 384 bytes an item and the mode's\n"
    "capacity, each written through before the next.\n"
    "  --format vcard   vCard 2.1, 3.0 or 4.0, as phones and address books write them\n"
    "  --format ical    iCalendar VEVENTs (schedule; highlighted days: calendar)\n"
    "  --format csv     a header row naming the columns (NAME, NUMBER, ADDRESS ...,\n"
    "                   a FREE field's title, MARK), or --columns naming them in\n"
    "                   order (- skips one), or no header: the mode's field order,\n"
    "                   as pqdtool's \"2 From PQD\" writes it\n"
    "  --format json    as pqdutil export writes it\n"
    "  --format text    memos, one a file\n"
    "Items that cannot be taken are named on standard error with the reason;\n"
    "properties without an organizer field are counted and named; characters the\n"
    "organizer's set lacks become plain letters or \"?\" and are counted.  The\n"
    "counts of items stored and skipped are printed.  A file that is not of its\n"
    "format stores nothing.  --dry-run stores into a copy and prints the items\n"
    "that would be stored as pqdutil list does.\n"
    "\n"
    "Examples:\n"
    "  pqdutil import telephone phone.vcf --format vcard --dry-run\n"
    "  pqdutil import telephone people.csv --format csv --columns NAME,-,NUMBER\n"
    "  pqdutil import schedule invitation.ics --format ical --tz Europe/Berlin\n";

struct ImportOptions {
  std::string mode;
  std::string source;
  std::string format;
  std::vector<std::string> columns;
  std::string timeZone;
  bool dryRun = false;
};
ImportOptions importOptions;

// Maps codes 1 to 5 onto the table, so 2 gives CP850 and 5 gives CP865. A code outside that range,
// such as 0 or 9, gives CP437, which keeps the index inside the array.
const char *codePageOf(int characterCode) {
  static const char *const kNames[] = {"CP437", "CP850", "CP860", "CP863", "CP865"};
  return characterCode >= 1 && characterCode <= 5 ? kNames[characterCode - 1] : kNames[0];
}

int runImport(const UtilOptions &options) {
  const ImportOptions &o = importOptions;
  int mode = 0;
  if (int refused = modeToTransfer("import", o.mode, options, &mode); refused != kExitOk) {
    return refused;
  }
  // A dry run stores into a copy of the files and needs no lock.
  DataLock lock;
  std::string directory;
  // The second argument says whether the user's own files will be written, so --dry-run passes
  // false. The lock is declared outside the if so that it lives until importItems has returned.
  if (int started = startWriting(options, !o.dryRun, &lock, &directory); started != kExitOk) {
    return started;
  }
  // This has to follow startWriting, which sets up the data directory the secret area is opened
  // in.
  if (int opened = openSecretIfAsked(options); opened != kExitOk) {
    return opened;
  }
  ImportRequest request;
  request.mode = mode;
  request.format = o.format;
  request.source = o.source;
  request.columns = o.columns;
  request.dryRun = o.dryRun;
  request.timeZone = o.timeZone;
  // The fallback character set follows the organizer's character code setting, as it stands once
  // startWriting has succeeded.
  request.fallbackCharset = codePageOf(systemSettings.characterCode);
  return importItems(request, stdout, stderr);
}

void defineImport(CLI::App *app) {
  app->footer(kImportHelp);
  app->add_option("MODE", importOptions.mode, "telephone, card, memo, schedule or calendar")->required();
  app->add_option("SOURCE", importOptions.source, "a file, a directory of them, or - for standard input")
      ->required()
      ->type_name("FILE|DIR");
  app->add_option("--format", importOptions.format, "vcard, ical, csv, json or text")
      ->required()
      ->check(CLI::IsMember({"vcard", "ical", "csv", "json", "text"}));
  // The delimiter splits one argument into entries: NAME,-,NUMBER arrives as three strings. The
  // "-" stays in the vector as an entry of its own, so the position of a name is still the
  // position of its column in the file.
  app->add_option("--columns", importOptions.columns, "csv: the file's columns in order, - for one to skip")
      ->delimiter(',')
      ->type_name("NAME,...");
  app->add_option("--tz", importOptions.timeZone, "ical: put the times into this zone")->type_name("ZONE");
  app->add_flag("--dry-run", importOptions.dryRun, "show what would be stored, store nothing");
}

}  // namespace

extern const UtilCommand kImportCommand = {"import", "store items from vCard, iCalendar, CSV, JSON or text files",
                                           defineImport, runImport};
