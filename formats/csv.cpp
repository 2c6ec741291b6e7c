/*
 * Writes organizer items as CSV and reads CSV back into the same OrganizerData. writeCsv takes its
 * header from csvColumnNames and sends each line through row and cell, so header and cells must
 * keep the same order. readCsv brings the text to UTF-8, cuts it with parseCsv, settles through
 * resolveColumn which column feeds which field, and then turns the rows into items one by one. A
 * fatal problem returns before any item is read, while a bad row only goes to the report and the
 * following rows are still taken.
 */
#include "formats/csv.h"

#include <cctype>

#include "formats/content_lines.h"
#include "store/itemtext.h"

namespace {

// The order matters: readCsv addresses these by position, 0 for the date, 1 to 3 for the times, 4
// for the text and 5 for the mark, and writeCsv lists its cells in the same order.
const char *const kScheduleColumns[] = {"DATE", "START", "END", "ALARM", "TEXT", "MARK"};
constexpr int kScheduleColumnCount = 6;

std::string cell(const std::string &utf8) {
  bool quote = false;
  std::string out;
  // Inner quotes are doubled while copying and the enclosing ones added at the end: say "hi"
  // becomes "say ""hi""".
  for (char c : utf8) {
    if (c == '"') {
      out += "\"\"";
      quote = true;
    } else if (c == '\n') {
      out += "\r\n";
      quote = true;
    } else {
      quote = quote || c == ',' || c == '\r';
      out.push_back(c);
    }
  }
  return quote ? "\"" + out + "\"" : out;
}

void row(std::string *out, const std::vector<std::string> &cells) {
  for (size_t k = 0; k < cells.size(); ++k) {
    if (k > 0) {
      out->push_back(',');
    }
    *out += cell(cells[k]);
  }
  *out += "\r\n";
}

// "Job position", "JOB  POSITION" and "job-position" name one column.
std::string columnKey(const std::string &name) {
  std::string key;
  for (char c : name) {
    // Bytes from 0x80 up are kept, or a title without ASCII letters or digits would shrink to an
    // empty key and its column be skipped.
    if (std::isalnum(static_cast<unsigned char>(c)) || static_cast<unsigned char>(c) >= 0x80) {
      key.push_back(static_cast<char>(std::toupper(static_cast<unsigned char>(c))));
    }
  }
  return key;
}

// Columns: field indices of the mode, or the schedule's own.
constexpr int kColumnMark = -2;
// The special results are negative so that they never equal a field index. Schedule columns are
// told apart by being 100 or more, so field indices must stay below that.
constexpr int kColumnSkip = -1;
constexpr int kColumnUnknown = -3;
// Schedule columns are numbered 100 + index in kScheduleColumns.
constexpr int kScheduleColumnBase = 100;

int resolveColumn(const std::string &name, int mode, const FreeTitles &titles) {
  const std::string key = columnKey(name);
  if (key.empty() || name == "-") {
    return kColumnSkip;
  }
  // Tested before the mode's own columns, so a column named MARK in a schedule gives kColumnMark
  // and not the schedule's index 5.
  if (key == "MARK" || key == "MARKED") {
    return kColumnMark;
  }
  if (mode == kScheduleItems || mode == kHighlightedDays) {
    for (int k = 0; k < kScheduleColumnCount; ++k) {
      if (key == columnKey(kScheduleColumns[k])) {
        return kScheduleColumnBase + k;
      }
    }
    if (key == "SUMMARY" || key == "SUBJECT") return kScheduleColumnBase + 4;
    return kColumnUnknown;
  }
  if (mode == kMemos) {
    return key == "TEXT" || key == "MEMO" ? 0 : kColumnUnknown;
  }
  const int fields = modeFieldCount(mode);
  for (int k = 0; k < fields; ++k) {
    // A field answers to its label and to its display name. Both are tried before the aliases, so
    // a mode's own names win over them.
    if (key == columnKey(modeFieldLabel(mode, k)) || key == columnKey(fieldDisplayName(mode, k, titles))) {
      return k;
    }
  }
  // The names spreadsheets give the usual columns.
  struct Alias {
    int mode;
    const char *key;
    int field;
  };
  // The keys must be spelled as columnKey makes them, which is how "Job Title" finds JOBTITLE. An
  // alias holds for its own mode only: PHONE is field 1 of a telephone item but field 2 of a
  // business card.
  static const Alias kAliases[] = {
      {kTelephoneItems, "PHONE", 1},      {kTelephoneItems, "TEL", 1},      {kTelephoneItems, "TELEPHONE", 1},
      {kTelephoneItems, "FULLNAME", 0},   {kBusinessCards, "COMPANY", 0},   {kBusinessCards, "ORGANIZATION", 0},
      {kBusinessCards, "FULLNAME", 1},    {kBusinessCards, "PHONE", 2},     {kBusinessCards, "TEL", 2},
      {kBusinessCards, "TITLE", 3},       {kBusinessCards, "JOBTITLE", 3},  {kBusinessCards, "FAX", 8},
      {kBusinessCards, "POBOX", 5},       {kBusinessCards, "TELEX", 7},
  };
  for (const Alias &alias : kAliases) {
    if (alias.mode == mode && key == alias.key) {
      return alias.field;
    }
  }
  return kColumnUnknown;
}

}  // namespace

std::vector<std::string> csvColumnNames(int mode, const FreeTitles &titles) {
  std::vector<std::string> names;
  if (mode == kScheduleItems) {
    names.assign(std::begin(kScheduleColumns), std::end(kScheduleColumns));
  } else if (mode == kHighlightedDays) {
    names.push_back("DATE");
  } else if (mode == kMemos) {
    names = {"TEXT", "MARK"};
  } else {
    for (int k = 0; k < modeFieldCount(mode); ++k) {
      names.push_back(fieldDisplayName(mode, k, titles));
    }
    names.push_back("MARK");
  }
  return names;
}

std::string writeCsv(const OrganizerData &data) {
  std::string out;
  row(&out, csvColumnNames(data.mode, data.titles));
  if (data.mode == kScheduleItems) {
    for (const ScheduleEntry &e : data.schedule) {
      // A negative hour stands for a time that is not set and gives an empty cell, which readCsv
      // in turn takes as no time.
      row(&out, {isoDate(e.date), e.startHour >= 0 ? isoTime(e.startHour, e.startMinute) : "",
                 e.endHour >= 0 ? isoTime(e.endHour, e.endMinute) : "",
                 e.alarmHour >= 0 ? isoTime(e.alarmHour, e.alarmMinute) : "", fieldToUtf8(e.text),
                 e.marked ? "*" : ""});
    }
  } else if (data.mode == kHighlightedDays) {
    for (const Date &date : data.highlights) {
      row(&out, {isoDate(date)});
    }
  } else {
    const int fields = modeFieldCount(data.mode);
    for (const CardItem &item : data.cards) {
      std::vector<std::string> cells;
      for (const std::string &field : splitFields(item.text, fields)) {
        cells.push_back(fieldToUtf8(field));
      }
      cells.push_back(item.marked ? "*" : "");
      row(&out, cells);
    }
  }
  return out;
}

std::vector<CsvRow> parseCsv(const std::string &input, std::string *error) {
  std::vector<CsvRow> rows;
  size_t at = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;
  int line = 1;
  while (at < input.size()) {
    CsvRow current;
    current.line = line;
    std::string value;
    bool ended = false;
    while (!ended) {
      // Each turn of the loop reads one cell. After a comma at the very end of the input there is
      // one more turn, so "a," gives two cells, the second empty; hence the test for the end here.
      if (at < input.size() && input[at] == '"') {
        // A quoted field: up to the quote that is not doubled.
        const int opened = line;
        ++at;
        bool closed = false;
        while (at < input.size()) {
          const char c = input[at++];
          if (c == '"') {
            // In "a""b" the quote after a is followed by another, so one is stored and both are
            // passed; the quote after b has no such follower and closes the field, leaving a"b.
            if (at < input.size() && input[at] == '"') {
              value.push_back('"');
              ++at;
              continue;
            }
            closed = true;
            break;
          }
          // Line breaks inside quotes count too, or the line numbers of later rows would be too
          // low.
          if (c == '\n') {
            ++line;
          }
          value.push_back(c);
        }
        if (!closed) {
          *error = "a quote opened on line " + std::to_string(opened) + " is never closed";
          // The row being read is dropped; only the complete rows before it are returned.
          return rows;
        }
      }
      // Unquoted text (or what follows a closing quote) up to a comma or a line end.
      while (at < input.size() && input[at] != ',' && input[at] != '\n') {
        // A CR is dropped before a line feed or as the last byte of the input; anywhere else it is
        // text.
        if (input[at] != '\r' || (at + 1 < input.size() && input[at + 1] != '\n')) {
          value.push_back(input[at]);
        }
        ++at;
      }
      current.cells.push_back(value);
      value.clear();
      if (at >= input.size()) {
        ended = true;
      } else if (input[at] == ',') {
        ++at;
      } else {
        ++at;  // the line end
        ++line;
        ended = true;
      }
    }
    rows.push_back(std::move(current));
  }
  return rows;
}

namespace {

bool rowEmpty(const CsvRow &r) {
  // A blank line parses as a row of one empty cell, so it counts as empty here.
  for (const std::string &c : r.cells) {
    if (!c.empty()) {
      return false;
    }
  }
  return true;
}

std::string trimmed(const std::string &text) {
  const size_t a = text.find_first_not_of(" \t");
  const size_t b = text.find_last_not_of(" \t");
  return a == std::string::npos ? std::string() : text.substr(a, b - a + 1);
}

// pqdtool writes "*" or nothing; a spreadsheet's own no (0, FALSE, NO ...)
// must not mark every row it was meant to leave unmarked.
bool markSaysYes(const std::string &value) {
  std::string word = trimmed(value);
  for (char &c : word) {
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  // Whatever is not in this list marks the item, be it "*", "x" or "yes". The word is compared
  // trimmed and in upper case, so " No " is still a no.
  static const char *const kNo[] = {"", "0", "N", "NO", "FALSE", "OFF", "-"};
  for (const char *no : kNo) {
    if (word == no) {
      return false;
    }
  }
  return true;
}

}  // namespace

OrganizerData readCsv(const std::string &input, int mode, const FreeTitles &titles, const CsvOptions &options,
                      ImportReport *report) {
  OrganizerData data;
  data.mode = mode;
  data.titles = titles;
  std::string text = input;
  if (!isValidUtf8(text)) {
    std::string utf8;
    // ISO-8859-1 is tried when the given charset is unknown to iconv or does not fit the text. If
    // that fails too, the text goes on unchanged.
    if (convertToUtf8(text, options.fallbackCharset, &utf8) || convertToUtf8(text, "ISO-8859-1", &utf8)) {
      text = utf8;
    }
  }
  if (text.find('\0') != std::string::npos) {
    report->fatal = "not a text file (it holds zero bytes)";
    return data;
  }
  std::string error;
  // An error here is not fatal: the rows before the open quote are still read, and the error joins
  // the rejected rows at the end.
  std::vector<CsvRow> rows = parseCsv(text, &error);
  // Which column goes where.
  std::vector<int> columns;
  std::vector<std::string> names;
  size_t first = 0;
  // The strict test, used only when the column names were given, to decide whether the first row
  // is skipped. One unknown cell makes it data, so that a first item is not lost as a header.
  auto headerOf = [&](const CsvRow &r, std::vector<int> *out) {
    int known = 0;
    for (const std::string &c : r.cells) {
      const int column = resolveColumn(c, mode, titles);
      if (column == kColumnUnknown) {
        return false;
      }
      known += column != kColumnSkip ? 1 : 0;
      out->push_back(column);
    }
    return known > 0;
  };
  std::vector<int> header;
  const bool hasHeader = !rows.empty() && headerOf(rows[0], &header);
  if (!options.columns.empty()) {
    for (const std::string &name : options.columns) {
      const int column = resolveColumn(name, mode, titles);
      if (column == kColumnUnknown) {
        report->fatal = "no column \"" + name + "\" in this mode";
        return data;
      }
      columns.push_back(column);
      names.push_back(name);
    }
    first = hasHeader ? 1 : 0;
  } else if (!rows.empty() && !rows[0].cells.empty()) {
    // A header names columns; an unknown name is a column without a field.
    std::vector<int> named;
    int known = 0;
    for (const std::string &c : rows[0].cells) {
      const int column = resolveColumn(c, mode, titles);
      named.push_back(column);
      known += column >= 0 || column == kColumnMark ? 1 : 0;
    }
    // At least half the cells must name a column. With 2 known of 3, 4 >= 3 makes the row a
    // header; with 2 of 5, 4 < 5 leaves it to be read as an item. Empty and "-" cells count in the
    // total but not as known.
    if (known > 0 && known * 2 >= static_cast<int>(rows[0].cells.size())) {
      columns = named;
      names = rows[0].cells;
      first = 1;
    }
  }
  const bool modeOrder = columns.empty();
  for (size_t i = first; i < rows.size(); ++i) {
    const CsvRow &r = rows[i];
    if (rowEmpty(r)) {
      continue;
    }
    // The row number includes the header and blank rows. The line number runs ahead of it once a
    // quoted cell holds a line break.
    const std::string where = "row " + std::to_string(i + 1) + " (line " + std::to_string(r.line) + ")";
    int changes = 0;
    // At least one field, so that fields[0] exists whatever the mode's count is.
    std::vector<std::string> fields(static_cast<size_t>(modeFieldCount(mode) > 0 ? modeFieldCount(mode) : 1));
    std::string schedule[kScheduleColumnCount];
    bool marked = false;
    for (size_t k = 0; k < r.cells.size(); ++k) {
      const std::string &value = r.cells[k];
      int column = kColumnUnknown;
      if (modeOrder) {
        if (mode == kMemos) {
          // pqdtool's "2 From PQD" writes a memo's lines as its fields.
          if (k > 0) fields[0].push_back('\n');
          // Every cell is text on this path and none is read as a mark: the row a,b becomes a memo
          // of two lines.
          fields[0] += value;
          continue;
        }
        if (mode == kScheduleItems || mode == kHighlightedDays) {
          column = k < kScheduleColumnCount ? kScheduleColumnBase + static_cast<int>(k) : kColumnUnknown;
        } else {
          column = k < fields.size() ? static_cast<int>(k) : kColumnUnknown;
        }
      } else if (k < columns.size()) {
        // A cell beyond the named columns stays kColumnUnknown and is reported by its number.
        column = columns[k];
      }
      if (column == kColumnSkip) {
        continue;
      }
      if (column == kColumnUnknown) {
        // Only cells that hold something are counted, so the empty cells that pad a row are not
        // reported.
        if (!trimmed(value).empty()) {
          ++report->unsupported[k < names.size() ? "column \"" + names[k] + "\"" : "column " + std::to_string(k + 1)];
        }
        continue;
      }
      if (column == kColumnMark) {
        marked = markSaysYes(value);
      } else if (column >= kScheduleColumnBase) {
        schedule[column - kScheduleColumnBase] = value;
      } else {
        // When two columns resolve to the same field, the later cell replaces the earlier one,
        // even if it is empty.
        fields[static_cast<size_t>(column)] = value;
      }
    }
    if (mode == kScheduleItems || mode == kHighlightedDays) {
      ScheduleEntry e;
      // Both modes need the date, so a row without a readable one is given up whole.
      if (!parseIsoDate(trimmed(schedule[0]), &e.date)) {
        report->rejected.push_back(where + ": no date as 2027-01-31 in DATE");
        continue;
      }
      if (mode == kHighlightedDays) {
        data.highlights.push_back(e.date);
        continue;
      }
      // The pointers lead into e, so a time is parsed straight into the entry, and an empty cell
      // leaves the entry's initial values alone. The index picks the cell and also names the
      // column in the message.
      struct TimeCell {
        int index;
        int *hour, *minute;
      } times[] = {{1, &e.startHour, &e.startMinute}, {2, &e.endHour, &e.endMinute},
                   {3, &e.alarmHour, &e.alarmMinute}};
      // A flag is needed because break leaves only the loop over the times, while the whole row
      // has to be given up.
      bool bad = false;
      for (const TimeCell &t : times) {
        const std::string value = trimmed(schedule[t.index]);
        if (!value.empty() && !parseIsoTime(value, t.hour, t.minute)) {
          report->rejected.push_back(where + ": " + kScheduleColumns[t.index] + " is no time as 09:30");
          bad = true;
          break;
        }
      }
      if (bad) {
        continue;
      }
      e.text = fieldFromUtf8(schedule[4], true, &changes);
      while (!e.text.empty() && static_cast<uint8_t>(e.text.back()) == kLineBreak) e.text.pop_back();
      // A column named MARK arrives in marked; in the mode's order the mark is the sixth cell and
      // arrives in schedule[5]. Whichever is not used is false or empty and has no effect.
      e.marked = marked || markSaysYes(schedule[5]);
      std::string why;
      if (!scheduleEntrySound(e, &why)) {
        report->rejected.push_back(where + ": " + why);
        continue;
      }
      // Added only once the entry is accepted, so characters replaced in a rejected row do not
      // count.
      report->replacedCharacters += changes;
      data.schedule.push_back(e);
      continue;
    }
    std::vector<std::string> organizer;
    for (const std::string &field : fields) {
      organizer.push_back(fieldFromUtf8(field, true, &changes));
    }
    CardItem item;
    std::string why;
    // Puts the converted fields together as the item's text, or refuses with a reason, in which
    // case neither the item nor its replaced characters are recorded.
    if (!cardTextFromFields(mode, organizer, &item.text, &why)) {
      report->rejected.push_back(where + ": " + why);
      continue;
    }
    item.marked = marked;
    report->replacedCharacters += changes;
    data.cards.push_back(item);
  }
  if (!error.empty()) {
    // The row with the open quote is not in rows, hence the + 1: after 3 complete rows the message
    // names row 4.
    report->rejected.push_back("row " + std::to_string(rows.size() + 1) + ": " + error +
                               "; the rest of the file is not read");
  }
  return data;
}
