// pqdutil list: the items of a mode in display order, one a line.
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "comm/exchange_files.h"
#include "schedule/calendar_file.h"
#include "schedule/dates.h"
#include "schedule/schedule_items.h"
#include "schedule/schedule_search.h"
#include "store/items.h"
#include "store/modes.h"
#include "store/search.h"
#include "util/command.h"
#include "util/util_common.h"

namespace {

// Prints stored items as TAB-separated lines, reading them from a snapshot of the data. runList
// checks the options, turns the search terms into a Matcher, starts the data layer and calls
// listMode for the wanted modes. listMode opens a mode, picks the lister for cards, schedule or
// calendar, and closes the mode again. The listers append to one string that runList writes at the
// very end, so a read failure in a later mode leaves standard output empty instead of half filled.
constexpr const char *kListHelp =
    "\nPrints the items of MODE (telephone, card, memo, schedule, calendar; all modes\n"
    "when it is left out) in the order pqdtool shows them, one item a line in UTF-8,\n"
    "the fields separated by TAB.  Inside a field a line break, a TAB and a backslash\n"
    "are written as \\n, \\t and \\\\.  The first column is * for a marked item and\n"
    "empty otherwise.  Schedule items give their date, start, end and alarm times in\n"
    "ISO 8601 (2027-01-15, 09:30; empty when not set) before the text; the calendar\n"
    "gives one line per highlighted day.  Without MODE every line starts with the\n"
    "mode's name.\n"
    "\n"
    "--search and --anywhere find items as SEARCH and RND.SEARCH do in pqdtool: a term\n"
    "at the start of a field (the name's in the telephone directory and the business\n"
    "cards), or anywhere; more terms (the option given again) must each be found in a\n"
    "field of its own, in field order.  The calendar has no search.\n"
    "\n"
    "Examples:\n"
    "  pqdutil list telephone\n"
    "  pqdutil list card --search SMITH\n"
    "  pqdutil --secret list memo --anywhere invoice\n";

struct ListOptions {
  std::string mode;
  std::vector<std::string> search;
  std::vector<std::string> anywhere;
};
ListOptions listOptions;

// Built once in runList and passed to the listers by reference. While kind is 0 the line is not
// looked at and every item passes.
struct Matcher {
  int kind = 0;  // 0 none, kSearchFieldStart or kSearchAnywhere
  std::string line;  // the terms in the organizer's set, joined by the term separator
};

// Writes a TAB before each field, so the caller must already have put out the column in front.
// With "|" standing for the separator, "A|B" and "A|B|" both give two fields, while "A||B" gives
// three with an empty one in the middle. An empty record still gives one empty field.
void appendFields(std::string *out, const uint8_t *record) {
  const int length = textLength(record, 0);
  int start = 0;
  // The loop runs one step past the text so that a last field without a closing separator is
  // written too. The test for i == length comes first, so the byte after the text is never
  // compared with the separator.
  for (int i = 0; i <= length; ++i) {
    if (i == length || record[i] == kFieldSeparator) {
      if (i == length && start == length && length > 0) {
        break;  // the separator that ends the last field opens no new one
      }
      out->push_back('\t');
      appendFieldText(out, record + start, i - start);
      start = i + 1;
    }
  }
}

// The TAB is written even when no time is set, which keeps the later columns in place. An hour
// without a minute counts as the full hour: 9 with kNoTime gives 09:00.
void appendTime(std::string *out, uint8_t hour, uint8_t minute) {
  out->push_back('\t');
  if (hour != kNoTime) {
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d", hour, minute == kNoTime ? 0 : minute);
    out->append(text);
  }
}

// Unlike appendTime this writes no TAB, so the callers put one out first to close the mark column.
void appendDate(std::string *out, int year, int month, int day) {
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d", year, month, day);
  out->append(text);
}

// Consulted for --search only; --anywhere looks through the record without a rule.
int searchRuleOf(int mode) {
  return mode == kModeTelephone ? kRuleName : mode == kModeBusinessCard ? kRuleCardName : kRuleAnyField;
}

// 0, or -1 after a read failure (kept as a report).
int listCards(int mode, const Matcher &matcher, const std::string &prefix, std::string *out) {
  SearchTerms terms;
  if (matcher.kind != 0) {
    splitTerms(reinterpret_cast<const uint8_t *>(matcher.line.data()), static_cast<int>(matcher.line.size()),
               &terms);
  }
  for (int position = 0; position < itemStore.itemCount; ++position) {
    uint8_t record[kItemSize];
    // Record numbers count from 1 and readItem counts from 0, hence the minus one. The position is
    // the place in display order, which recordNumber translates into the place in the data file.
    if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
      return -1;
    }
    if (matcher.kind == kSearchFieldStart && !matchesFieldStart(record, terms, searchRuleOf(mode))) {
      continue;
    }
    if (matcher.kind == kSearchAnywhere && !matchesAnywhere(record, terms)) {
      continue;
    }
    out->append(prefix);
    // An unmarked item adds nothing here; the TAB that appendFields writes first still leaves an
    // empty first column.
    out->append(markFlag(position) != 0 ? "*" : "");
    appendFields(out, record);
    out->push_back('\n');
  }
  return 0;
}

int listSchedule(const Matcher &matcher, const std::string &prefix, std::string *out) {
  ScheduleSearchKey key;
  if (matcher.kind != 0) {
    // The key takes search times as well as text. The list command has no option for times, so a
    // default ScheduleTimes is passed.
    setScheduleSearchKey(&key, matcher.kind == kSearchFieldStart ? kScheduleSearch : kScheduleRandomSearch,
                         reinterpret_cast<const uint8_t *>(matcher.line.data()),
                         static_cast<int>(matcher.line.size()), ScheduleTimes{});
  }
  for (int position = 0; position < itemStore.itemCount; ++position) {
    if (matcher.kind != 0) {
      // Three outcomes: negative is a read failure and ends the listing, 0 is no match, and
      // anything above 0 lets the item through. Treating the result as a plain truth value would
      // print an item that could not be read.
      const int matched = scheduleEntryMatches(key, position);
      if (matched < 0) {
        return -1;
      }
      if (matched == 0) {
        continue;
      }
    }
    // Date, times and mark come from the index entry; the record read below supplies only the text
    // fields. The entry's year is an offset, so kYearBase is added before printing.
    const ScheduleKey entry = scheduleKeyAt(position);
    uint8_t record[kItemSize];
    if (readItem(record, keyRecordNumber(entry) - 1, kItemSize) != 0) {
      return -1;
    }
    out->append(prefix);
    out->append(entry.mark != 0 ? "*" : "");
    out->push_back('\t');
    appendDate(out, entry.year + kYearBase, entry.month, entry.day);
    appendTime(out, entry.startHour, entry.startMinute);
    appendTime(out, entry.endHour, entry.endMinute);
    appendTime(out, entry.alarmHour, entry.alarmMinute);
    appendFields(out, record);
    out->push_back('\n');
  }
  return 0;
}

void listCalendar(const std::string &prefix, std::string *out) {
  std::vector<std::pair<int, int>> months;
  for (int index = 0; index < calendarFile.count; ++index) {
    const uint8_t *record = monthRecord(index);
    // Skips entries whose year byte is 0 or 0xFF or whose month is not 1 to 12, so that
    // monthLength and monthHighlights are called with a real month.
    if (record != nullptr && record[0] != 0 && record[0] != 0xFF && record[1] >= 1 && record[1] <= 12) {
      months.emplace_back(record[0] + kYearBase, record[1]);
    }
  }
  // Sorting puts the pairs in order of year, then month, whatever order the file has them in. It
  // also brings equal pairs together, which std::unique needs; a month left in twice would have
  // its days printed twice.
  std::sort(months.begin(), months.end());
  months.erase(std::unique(months.begin(), months.end()), months.end());
  for (const auto &[year, month] : months) {
    const uint32_t days = monthHighlights(year, month);
    for (int day = 1; day <= monthLength(year, month); ++day) {
      // Bit 0 stands for day 1, so a mask of 5 gives days 1 and 3. The loop ends at the month's
      // length, so bits beyond it are not printed.
      if ((days >> (day - 1)) & 1) {
        out->append(prefix);
        out->push_back('\t');
        appendDate(out, year, month, day);
        out->push_back('\n');
      }
    }
  }
}

// Returns an exit code, having already reported a failure. On failure the string may hold lines of
// items read before it, and the caller must not print them.
int listMode(int mode, const Matcher &matcher, bool withName, const std::string &directory, std::string *out) {
  const std::string prefix = withName ? std::string(modeName(mode)) + "\t" : "";
  if (openModeData(mode) != 0) {
    const std::string why = reportLine(takeReports());
    return utilFail(kExitFailed, "%s: the %s data cannot be read: %s; run 'pqdutil check'", directory.c_str(),
                    modeName(mode), why.empty() ? "OPEN ERROR" : why.c_str());
  }
  int result = 0;
  if (mode == kModeCalendar) {
    listCalendar(prefix, out);
  } else if (mode == kModeSchedule) {
    result = listSchedule(matcher, prefix, out);
  } else {
    result = listCards(mode, matcher, prefix, out);
  }
  // The mode is closed before the result is looked at, so a failed listing does not leave it open
  // for the next one.
  closeModeData(mode, false);
  if (result != 0) {
    const std::string why = reportLine(takeReports());
    return utilFail(kExitFailed, "%s: the %s data cannot be read: %s; run 'pqdutil check'", directory.c_str(),
                    modeName(mode), why.c_str());
  }
  takeReports();  // what the store mended in the copy is check's business
  return kExitOk;
}

int runList(const UtilOptions &options) {
  const ListOptions &list = listOptions;
  if (!list.search.empty() && !list.anywhere.empty()) {
    return utilFail(kExitUsage, "list: --search and --anywhere cannot be combined");
  }
  int only = 0;
  // "all" and a missing MODE both leave only at 0, which later also switches on the mode name at
  // the start of the lines.
  if (!list.mode.empty() && list.mode != "all") {
    only = modeByName(list.mode);
    if (only == 0) {
      return utilFail(kExitUsage, "list: unknown mode '%s'; the modes are %s", list.mode.c_str(), modeNameList());
    }
  }
  Matcher matcher;
  // At most one of the two lists is filled at this point, so the one that is not empty decides
  // both the terms and the kind of match.
  const std::vector<std::string> &terms = list.search.empty() ? list.anywhere : list.search;
  if (!terms.empty()) {
    if (only == kModeCalendar) {
      return utilFail(kExitUsage, "list: the calendar has no search");
    }
    matcher.kind = list.search.empty() ? kSearchAnywhere : kSearchFieldStart;
    for (size_t i = 0; i < terms.size(); ++i) {
      std::string term;
      if (!organizerFromUtf8(terms[i], &term)) {
        return utilFail(kExitUsage, "list: '%s' holds a character the organizer does not have", terms[i].c_str());
      }
      // The separator goes between terms, not after the last: two terms A and B become A,
      // separator, B. The terms are converted to the organizer's character set first, because they
      // are compared with stored bytes.
      if (i > 0) {
        matcher.line.push_back(static_cast<char>(kTermSeparator));
      }
      matcher.line += term;
    }
  }
  if (only == kModeCalendar && options.secret) {
    return utilFail(kExitUsage, "list: the secret area has no calendar");
  }
  std::string directory;
  DataSnapshot snapshot;
  if (int reading = startReading(options, &snapshot, &directory); reading != kExitOk) {
    return reading;
  }
  std::string out;
  // The loop relies on the mode numbers running from telephone to schedule with the calendar last;
  // for the secret area it stops one short.
  const int last = options.secret ? kModeSchedule : kModeCalendar;
  for (int mode = kModeTelephone; mode <= last; ++mode) {
    // In a search over all modes the calendar is passed over silently, whereas naming it together
    // with a search was refused above.
    if ((only != 0 && mode != only) || (only == 0 && mode == kModeCalendar && matcher.kind != 0)) {
      continue;
    }
    if (int listed = listMode(mode, matcher, only == 0, directory, &out); listed != kExitOk) {
      return listed;
    }
  }
  // The flush is checked as well as the write, since buffered output may fail only when it reaches
  // a full disk or a closed pipe.
  if (std::fwrite(out.data(), 1, out.size(), stdout) != out.size() || std::fflush(stdout) != 0) {
    return utilFail(kExitFailed, "standard output: write error");
  }
  return kExitOk;
}

void defineList(CLI::App *app) {
  app->footer(kListHelp);
  app->add_option("MODE", listOptions.mode, "telephone, card, memo, schedule, calendar or all (default: all)");
  app->add_option("--search", listOptions.search, "items with a field that starts with TERM (SEARCH)")
      ->type_name("TERM")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  app->add_option("--anywhere", listOptions.anywhere, "items with TERM anywhere in a field (RND.SEARCH)")
      ->type_name("TERM")
      ->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
}

}  // namespace

extern const UtilCommand kListCommand = {"list", "print the items of a mode, one a line", defineList, runList};
