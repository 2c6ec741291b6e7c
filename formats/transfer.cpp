/*
 * Runs the export and import commands: moves one mode's items between the data set and a file, a
 * directory with one file an item, or the standard streams. exportItems checks the request, reads
 * the items and writes them through writeWhole or to the output stream. importItems gathers the
 * sources into memory, has readSource append what each yields to one OrganizerData, and hands that
 * to the store, or to storeIntoCopy for a dry run. Storing starts after the last source has been
 * read. Both depend on shared state outside the request: the data directory and
 * itemStore.secretSwitch.
 */
#include "formats/transfer.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <fstream>
#include <sstream>
#include <system_error>

#include "formats/csv.h"
#include "formats/data_set_items.h"
#include "formats/icalendar.h"
#include "formats/json_items.h"
#include "formats/memo_text.h"
#include "formats/vcard.h"
#include "platform/dos.h"
#include "store/file_names.h"
#include "schedule/schedule_items.h"
#include "store/items.h"
#include "store/itemtext.h"

namespace fs = std::filesystem;

namespace {

// Input larger than this is refused before it is read: 15000 items of any
// format fit many times over.
constexpr std::uintmax_t kSourceLimit = 256u * 1024 * 1024;

const char *extensionOf(const std::string &format) {
  if (format == "vcard") return ".vcf";
  if (format == "ical") return ".ics";
  if (format == "text") return ".txt";
  if (format == "csv") return ".csv";
  return ".json";
}

// Writes beside the target and renames over it, so a failure leaves the
// old file (or none) and never half of a new one.  A file that already
// holds the content is left alone: a sync tool that watches the directory
// sees only what changed.  With `ownerOnly` (the secret area's items, in the
// clear) nobody but the owner may read it, from its first byte on.
bool writeWhole(const fs::path &path, const std::string &content, bool ownerOnly, std::string *error) {
  // The lengths are compared first, so a file of another size is not read. A missing file sets
  // sizeError and goes on to be written.
  std::error_code sizeError;
  if (fs::file_size(path, sizeError) == content.size() && !sizeError) {
    std::ifstream old(path, std::ios::binary);
    std::string held(content.size(), '\0');
    if (old.read(held.data(), static_cast<std::streamsize>(held.size())) && held == content) {
      // The content is right, but the file may be from an earlier export and readable by others;
      // its mode has to be narrowed all the same.
      if (ownerOnly) {
        std::error_code code;
        fs::permissions(path, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, code);
        if (code) {
          *error = "cannot make " + path.string() + " private: " + code.message();
          return false;
        }
      }
      return true;
    }
  }
  // Same directory as the target, hence the same file system, which rename needs to replace the
  // target in one step.
  fs::path temporary = path;
  temporary += ".pqdutil-new";
  if (ownerOnly) {
    // O_NOFOLLOW refuses a symbolic link at the temporary name. The mode given to open counts only
    // for a file it creates, so fchmod covers one left over from before.
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0 || fchmod(fd, 0600) != 0) {
      *error = "cannot write " + temporary.string();
      if (fd >= 0) {
        close(fd);
      }
      return false;
    }
    close(fd);
  }
  {
    // Opening the file again with trunc empties it but keeps its mode, so the 0600 set above holds
    // for the content and goes with it through the rename.
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
    // Pushes the buffered bytes out so that a full disk shows in the test below, before the old
    // file is replaced.
    out.flush();
    if (!out) {
      *error = "cannot write " + temporary.string();
      std::error_code ignored;
      fs::remove(temporary, ignored);
      return false;
    }
  }
  std::error_code code;
  fs::rename(temporary, path, code);
  if (code) {
    *error = "cannot put " + path.string() + " in place: " + code.message();
    fs::remove(temporary, code);
    return false;
  }
  return true;
}

// Reads a whole file in binary, so CR LF reaches the parsers unchanged. *content is set only on
// success.
bool readWhole(const fs::path &path, std::string *content, std::string *error) {
  std::error_code code;
  const std::uintmax_t size = fs::file_size(path, code);
  if (code) {
    *error = "cannot read " + path.string() + ": " + code.message();
    return false;
  }
  // Exactly 256 MB still passes. The message gives whole megabytes, rounded down: 300.7 MB is
  // shown as 300.
  if (size > kSourceLimit) {
    *error = path.string() + " is " + std::to_string(size / (1024 * 1024)) +
             " MB, more than any data set's items take (at most 256 MB is read)";
    return false;
  }
  std::ifstream in(path, std::ios::binary);
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (!in && !in.eof()) {
    *error = "cannot read " + path.string();
    return false;
  }
  *content = buffer.str();
  return true;
}

std::string oneFile(const std::string &format, const OrganizerData &data, const CalendarOptions &calendar) {
  if (format == "vcard") return writeVcards(data);
  if (format == "ical") return writeCalendar(data, calendar);
  if (format == "csv") return writeCsv(data);
  return writeJson(data);
}

}  // namespace

// Later code relies on this check: readSource takes what is left over after its named formats as
// memo text, and the export into a directory does the same. A format name that is not listed fits
// no mode, so it is refused here too.
bool formatFitsMode(const std::string &format, int mode) {
  if (format == "vcard") return mode == kTelephoneItems || mode == kBusinessCards;
  if (format == "ical") return mode == kScheduleItems || mode == kHighlightedDays;
  if (format == "text") return mode == kMemos;
  return format == "csv" || format == "json";
}

int exportItems(const ExportRequest &request, std::FILE *out, std::FILE *err) {
  if (!formatFitsMode(request.format, request.mode)) {
    std::fprintf(err, "pqdutil export: %s has no %s form (see pqdutil export --help)\n", organizerModeName(request.mode),
                 request.format.c_str());
    return kTransferUsage;
  }
  if (request.format == "text" && request.vdir.empty()) {
    std::fprintf(err, "pqdutil export: memos as text go one file a memo: give --vdir DIR\n");
    return kTransferUsage;
  }
  if (!request.vdir.empty() && (request.format == "csv" || request.format == "json")) {
    std::fprintf(err, "pqdutil export: %s is one file for all items: give -o FILE, not --vdir\n",
                 request.format.c_str());
    return kTransferUsage;
  }
  if (!request.timeZone.empty() && !knownTimeZone(request.timeZone)) {
    std::fprintf(err, "pqdutil export: no time zone \"%s\" on this machine (an Olson name such as Europe/Berlin)\n",
                 request.timeZone.c_str());
    return kTransferUsage;
  }
  OrganizerData data;
  // A failure of either read ends the export before a file is touched.
  if (readModeItems(request.mode, &data) != 0 || readFreeTitles(request.mode, &data.titles) != 0) {
    std::fprintf(err, "pqdutil export: cannot read the %s files in %s\n", organizerModeName(request.mode), dosDataDirectory());
    return kTransferFailed;
  }
  CalendarOptions calendar;
  calendar.timeZone = request.timeZone;
  std::string error;
  const bool ownerOnly = itemStore.secretSwitch != 0;
  if (!request.vdir.empty()) {
    std::error_code code;
    fs::create_directories(request.vdir, code);
    if (code) {
      std::fprintf(err, "pqdutil export: cannot make the directory %s: %s\n", request.vdir.c_str(),
                   code.message().c_str());
      return kTransferFailed;
    }
    // The file name comes from the item's content, so exporting an unchanged item again meets its
    // old file and writeWhole leaves it alone. Equal items still get files of their own, as
    // itemUids gives them different UIDs.
    const std::vector<std::string> uids = itemUids(data);
    // Built once for all items; cards[i] must be the card of the item with uids[i].
    const std::vector<std::string> cards =
        request.format == "vcard" ? writeVcardList(data) : std::vector<std::string>();
    for (size_t i = 0; i < uids.size(); ++i) {
      std::string content;
      if (request.format == "vcard") {
        content = cards[i];
      } else if (request.format == "ical") {
        content = writeCalendarEvent(data, i, uids[i], calendar);
      } else {
        content = writeMemoText(data.cards[i]);
      }
      // The first failure ends the export; files written before it stay.
      if (!writeWhole(fs::path(request.vdir) / (uids[i] + extensionOf(request.format)), content, ownerOnly,
                      &error)) {
        std::fprintf(err, "pqdutil export: %s\n", error.c_str());
        return kTransferFailed;
      }
    }
    return kTransferDone;
  }
  const std::string content = oneFile(request.format, data, calendar);
  if (request.outputFile.empty() || request.outputFile == "-") {
    // fwrite may only have filled the buffer, so the result of fflush is needed to notice a failed
    // write.
    if (std::fwrite(content.data(), 1, content.size(), out) != content.size() || std::fflush(out) != 0) {
      std::fprintf(err, "pqdutil export: cannot write to standard output\n");
      return kTransferFailed;
    }
    return kTransferDone;
  }
  if (!writeWhole(request.outputFile, content, ownerOnly, &error)) {
    std::fprintf(err, "pqdutil export: %s\n", error.c_str());
    return kTransferFailed;
  }
  return kTransferDone;
}

// --- Import ------------------------------------------------------------------------

namespace {

struct Source {
  std::string name;
  std::string content;
};

// Fills *sources from a directory, one file or standard input ("-"). One file that cannot be read
// fails the whole call, so importItems does not go on with part of a directory.
bool gatherSources(const ImportRequest &request, std::vector<Source> *sources, std::string *error) {
  std::error_code code;
  if (fs::is_directory(request.source, code)) {
    std::vector<fs::path> files;
    const std::string extension = extensionOf(request.format);
    // If the directory cannot be opened the loop runs zero times and code holds the reason, so it
    // is tested before the empty list is.
    for (const fs::directory_entry &entry : fs::directory_iterator(request.source, code)) {
      // The extension must match exactly: a.vcf is taken for vcard, a.VCF is not.
      if (entry.is_regular_file() && entry.path().extension() == extension) {
        files.push_back(entry.path());
      }
    }
    if (code) {
      *error = "cannot read the directory " + request.source + ": " + code.message();
      return false;
    }
    // Directory iteration comes in no set order; sorting makes the result repeatable.
    std::sort(files.begin(), files.end());
    if (files.empty()) {
      *error = "no " + extension + " file in " + request.source;
      return false;
    }
    for (const fs::path &file : files) {
      Source source{file.string(), {}};
      if (!readWhole(file, &source.content, error)) {
        return false;
      }
      sources->push_back(std::move(source));
    }
    return true;
  }
  if (request.source != "-" && !fs::exists(request.source, code)) {
    *error = "no file " + request.source;
    return false;
  }
  Source source{request.source == "-" ? "standard input" : request.source, {}};
  if (request.source == "-") {
    std::ostringstream buffer;
    buffer << std::cin.rdbuf();
    source.content = buffer.str();
  } else if (!readWhole(request.source, &source.content, error)) {
    return false;
  }
  sources->push_back(std::move(source));
  return true;
}

// One source into the items to store; false when it is not of the format.
bool readSource(const ImportRequest &request, const Source &source, const FreeTitles &titles, OrganizerData *items,
                ImportReport *report) {
  // Each branch appends, so sources add up in *items in the order they were read.
  if (request.format == "vcard") {
    for (CardItem &item : readVcards(source.content, request.mode, titles, report)) {
      items->cards.push_back(std::move(item));
    }
  } else if (request.format == "ical") {
    CalendarOptions options;
    options.timeZone = request.timeZone;
    CalendarRead read = readCalendar(source.content, request.mode, options, report);
    items->schedule.insert(items->schedule.end(), read.schedule.begin(), read.schedule.end());
    items->highlights.insert(items->highlights.end(), read.highlights.begin(), read.highlights.end());
  } else if (request.format == "csv") {
    CsvOptions options;
    options.columns = request.columns;
    options.fallbackCharset = request.fallbackCharset;
    // Only the item lists are taken over; the mode and titles of *items were set by the caller.
    OrganizerData read = readCsv(source.content, request.mode, titles, options, report);
    items->cards.insert(items->cards.end(), read.cards.begin(), read.cards.end());
    items->schedule.insert(items->schedule.end(), read.schedule.begin(), read.schedule.end());
    items->highlights.insert(items->highlights.end(), read.highlights.begin(), read.highlights.end());
  } else if (request.format == "json") {
    OrganizerData read = readJson(source.content, request.mode, titles, report);
    items->cards.insert(items->cards.end(), read.cards.begin(), read.cards.end());
    items->schedule.insert(items->schedule.end(), read.schedule.begin(), read.schedule.end());
    items->highlights.insert(items->highlights.end(), read.highlights.begin(), read.highlights.end());
  } else {
    CardItem memo;
    std::string why;
    // A file that cannot be a memo is rejected, not fatal, so the other files of the directory are
    // still taken.
    if (readMemoText(source.content, &memo, &why, &report->replacedCharacters)) {
      items->cards.push_back(memo);
    } else {
      report->rejected.push_back(why);
    }
  }
  return report->fatal.empty();
}

// A directory's files come in name order, which for vdirs is UID order.
// Items with an order of their own are put in it before they are stored, so
// that the records are written in display order, as the source's were when
// they were; a memo keeps the order of its file name.
void intoDisplayOrder(OrganizerData *items) {
  // Lays a field out for compareItemText: a zeroed buffer, at most kItemSize bytes of the field,
  // then kTextEnd. The buffer has 2 * kItemSize bytes, so the end mark fits even after a
  // full-length field.
  auto field = [](const std::string &text, int k, uint8_t *buffer) {
    std::memset(buffer, 0, 2 * kItemSize);
    const std::vector<std::string> fields = splitFields(text, k + 1);
    const std::string &f = fields[static_cast<size_t>(k)];
    std::memcpy(buffer, f.data(), std::min<size_t>(f.size(), kItemSize));
    buffer[std::min<size_t>(f.size(), kItemSize)] = kTextEnd;
  };
  if (items->mode == kTelephoneItems || items->mode == kBusinessCards) {
    const int keys = items->mode == kBusinessCards ? 2 : 1;
    // Stable, so cards that compare equal stay in file name order.
    std::stable_sort(items->cards.begin(), items->cards.end(), [&](const CardItem &a, const CardItem &b) {
      static uint8_t left[2 * kItemSize], right[2 * kItemSize];
      for (int k = 0; k < keys; ++k) {
        field(a.text, k, left);
        field(b.text, k, right);
        const int order = compareItemText(left, right, 0);
        if (order != 0) {
          return order < 0;
        }
      }
      return false;
    });
  } else if (items->mode == kScheduleItems) {
    // Start and end decide the order within a day; the alarm plays no part.
    auto times = [](const ScheduleEntry &e) {
      ScheduleTimes t;
      t.startHour = static_cast<int16_t>(e.startHour), t.startMinute = static_cast<int16_t>(e.startMinute);
      t.endHour = static_cast<int16_t>(e.endHour), t.endMinute = static_cast<int16_t>(e.endMinute);
      return t;
    };
    std::stable_sort(items->schedule.begin(), items->schedule.end(), [&](const ScheduleEntry &a, const ScheduleEntry &b) {
      if (dateKey(a.date) != dateKey(b.date)) {
        return dateKey(a.date) < dateKey(b.date);
      }
      return compareTimes(times(a), times(b)) > 0;  // +1: b is later
    });
  } else if (items->mode == kHighlightedDays) {
    std::stable_sort(items->highlights.begin(), items->highlights.end(),
                     [](const Date &a, const Date &b) { return dateKey(a) < dateKey(b); });
  }
}

// What a dry run shows of an item: its fields as pqdutil list shows them.
std::string listLine(int mode, const CardItem *card, const ScheduleEntry *entry, const Date *day) {
  auto escaped = [](const std::string &utf8) {
    std::string out;
    // Line feeds and tabs inside a text would break the one line an item and the tab between
    // columns. The backslash is doubled so that a typed \n stays distinct from a line feed.
    for (char c : utf8) {
      if (c == '\n') out += "\\n";
      else if (c == '\t') out += "\\t";
      else if (c == '\\') out += "\\\\";
      else out.push_back(c);
    }
    return out;
  };
  std::string line;
  if (day != nullptr) {
    return "\t" + isoDate(*day);
  }
  if (entry != nullptr) {
    // Absent times leave their column empty, so the text keeps a fixed place: a marked item at
    // 09:30 without end or alarm gives *\t2027-01-02\t09:30\t\t\tDENTIST.
    line = std::string(entry->marked ? "*" : "") + "\t" + isoDate(entry->date) + "\t" +
           (entry->startHour >= 0 ? isoTime(entry->startHour, entry->startMinute) : "") + "\t" +
           (entry->endHour >= 0 ? isoTime(entry->endHour, entry->endMinute) : "") + "\t" +
           (entry->alarmHour >= 0 ? isoTime(entry->alarmHour, entry->alarmMinute) : "") + "\t" +
           escaped(fieldToUtf8(entry->text));
    return line;
  }
  line = card->marked ? "*" : "";
  // An unmarked SMITH with 555 gives \tSMITH\t555; the tabs of the seven empty fields after them
  // are taken off below.
  for (const std::string &field : splitFields(card->text, modeFieldCount(mode))) {
    line += "\t" + escaped(fieldToUtf8(field));
  }
  while (!line.empty() && line.back() == '\t') line.pop_back();
  return line;
}

// The files a mode's store writes (the secret area's while it is open), for
// a dry run's copy.
std::vector<std::string> filesOfMode(int mode) {
  // The arrays start with mode 1, hence the minus one. Highlighted days have no entry there and
  // use the calendar file either way.
  if (itemStore.secretSwitch != 0 && mode >= kTelephoneItems && mode <= kScheduleItems) {
    return {kSecretDataFiles[mode - 1], kSecretMarkFiles[mode - 1]};
  }
  switch (mode) {
    case kTelephoneItems: return {dataSetPath(kFileTel), dataSetPath(kFileTmk)};
    case kBusinessCards: return {dataSetPath(kFileBsi), dataSetPath(kFileBmk)};
    case kMemos: return {dataSetPath(kFileMem), dataSetPath(kFileMmk)};
    case kScheduleItems: return {dataSetPath(kFileSch), dataSetPath(kFileSmk)};
    default: return {dataSetPath(kFileCal)};
  }
}

// Stores into a copy of the mode's files in a scratch directory, so the
// store's own rules (order, alarm clashes, capacity) say what would happen.
int storeIntoCopy(const OrganizerData &items, StoreOutcome *outcome, std::string *error) {
  const std::string original = dosDataDirectory();
  // mkdtemp writes the directory's name over the X's, so this has to be a writable array.
  char pattern[] = "/tmp/pqdutil-dry-run-XXXXXX";
  if (mkdtemp(pattern) == nullptr) {
    *error = "cannot make a scratch directory for the dry run";
    return -1;
  }
  const fs::path scratch = pattern;
  std::error_code code;
  for (const std::string &file : filesOfMode(items.mode)) {
    char host[4096];
    // A file that does not exist yet is not an error: there is nothing to copy, and the store
    // starts without it.
    if (dosHostPath(file.c_str(), host, sizeof host) == 0 && fs::exists(host, code)) {
      fs::copy_file(host, scratch / fs::path(host).filename(), code);
      if (code) {
        *error = "cannot copy " + std::string(host) + " for the dry run";
        fs::remove_all(scratch, code);
        return -1;
      }
    }
  }
  // The data directory is shared by the whole process, so it must be put back whatever the store
  // returns. An early return between the two calls would leave later reads and writes on the
  // scratch copy.
  dosSetDataDirectory(scratch.c_str());
  const int result = storeModeItems(items, outcome);
  dosSetDataDirectory(original.c_str());
  fs::remove_all(scratch, code);
  return result;
}

}  // namespace

// Checks of the request come first and return kTransferUsage; from reading the sources on, a
// failure returns kTransferFailed. Skipped items do not make the import fail.
int importItems(const ImportRequest &request, std::FILE *out, std::FILE *err) {
  if (!formatFitsMode(request.format, request.mode)) {
    std::fprintf(err, "pqdutil import: %s cannot be imported from %s (see pqdutil import --help)\n",
                 organizerModeName(request.mode), request.format.c_str());
    return kTransferUsage;
  }
  if (!request.columns.empty() && request.format != "csv") {
    std::fprintf(err, "pqdutil import: --columns is for --format csv\n");
    return kTransferUsage;
  }
  if (!request.timeZone.empty() && !knownTimeZone(request.timeZone)) {
    std::fprintf(err, "pqdutil import: no time zone \"%s\" on this machine (an Olson name such as Europe/Berlin)\n",
                 request.timeZone.c_str());
    return kTransferUsage;
  }
  std::vector<Source> sources;
  std::string error;
  if (!gatherSources(request, &sources, &error)) {
    std::fprintf(err, "pqdutil import: %s\n", error.c_str());
    return kTransferFailed;
  }
  FreeTitles titles;
  if (readFreeTitles(request.mode, &titles) != 0) {
    std::fprintf(err, "pqdutil import: cannot read the title file %s\n", titleFilePath());
    return kTransferFailed;
  }
  OrganizerData items;
  items.mode = request.mode;
  items.titles = titles;
  ImportReport total;
  size_t skipped = 0;
  for (const Source &source : sources) {
    ImportReport report;
    // The store has not been called yet, so a fatal error in the third of five files leaves the
    // data set as it was.
    if (!readSource(request, source, titles, &items, &report)) {
      std::fprintf(err, "pqdutil import: %s: %s; nothing was stored\n", source.name.c_str(), report.fatal.c_str());
      return kTransferFailed;
    }
    for (const std::string &line : report.rejected) {
      std::fprintf(err, "pqdutil import: %s: %s; skipped\n", source.name.c_str(), line.c_str());
    }
    for (const std::string &line : report.notes) {
      std::fprintf(err, "pqdutil import: %s: %s\n", source.name.c_str(), line.c_str());
    }
    skipped += report.rejected.size();
    // Counts add up over the sources: a property met twice in one file and three times in another
    // is shown once with (5).
    for (const auto &entry : report.unsupported) {
      total.unsupported[entry.first] += entry.second;
    }
    total.replacedCharacters += report.replacedCharacters;
  }
  std::error_code code;
  // A single file or standard input keeps the order of its items.
  if (fs::is_directory(request.source, code)) {
    intoDisplayOrder(&items);
  }
  if (!total.unsupported.empty()) {
    std::string names;
    for (const auto &entry : total.unsupported) {
      names += (names.empty() ? "" : ", ") + entry.first + " (" + std::to_string(entry.second) + ")";
    }
    std::fprintf(err, "pqdutil import: left out, as the organizer has no field for them: %s\n", names.c_str());
  }
  if (total.replacedCharacters > 0) {
    std::fprintf(err, "pqdutil import: %d %s outside the organizer's character set became plain letters or \"?\"\n",
                 total.replacedCharacters, total.replacedCharacters == 1 ? "character" : "characters");
  }
  StoreOutcome outcome;
  // storeModeItems is given no error text to fill, so the final message falls back to "writing the
  // data set failed" for it.
  const int stored = request.dryRun ? storeIntoCopy(items, &outcome, &error) : storeModeItems(items, &outcome);
  for (const std::string &line : outcome.refused) {
    std::fprintf(err, "pqdutil import: %s; skipped\n", line.c_str());
  }
  // Items refused by the store join those rejected on reading: 2 rejected and 1 refused make 3
  // skipped.
  skipped += outcome.refused.size();
  if (request.dryRun) {
    for (const CardItem &card : items.cards) {
      std::fprintf(out, "%s\n", listLine(items.mode, &card, nullptr, nullptr).c_str());
    }
    for (const ScheduleEntry &entry : items.schedule) {
      std::fprintf(out, "%s\n", listLine(items.mode, nullptr, &entry, nullptr).c_str());
    }
    for (const Date &day : items.highlights) {
      std::fprintf(out, "%s\n", listLine(items.mode, nullptr, nullptr, &day).c_str());
    }
  }
  std::fprintf(out, "%d %s%s, %zu skipped\n", outcome.stored, outcome.stored == 1 ? "item" : "items",
               request.dryRun ? " would be stored" : " stored", skipped);
  // The summary line comes before this test, so the count is shown after a failure too.
  if (stored != 0) {
    std::fprintf(err, "pqdutil import: %s; the items stored before it stay stored\n",
                 error.empty() ? "writing the data set failed" : error.c_str());
    return kTransferFailed;
  }
  return kTransferDone;
}
