// Every mode as CSV (RFC 4180): a header row, then one row an item, fields
// quoted when they hold a comma, a quote or a line break, rows ended by
// CR LF.  The columns:
//
//   Telephone, Business card   the fields in the mode's order under their
//                              labels (a FREE field under its title), MARK
//   Memo                       TEXT, MARK
//   Schedule                   DATE, START, END, ALARM, TEXT, MARK
//   Calendar                   DATE (one row a highlighted day)
//
// MARK holds "*" for a marked item.  Dates and times are ISO 8601
// ("2027-01-02", "09:30").
//
// Reading takes a spreadsheet's CSV: the columns by their header names (the
// labels above, "FREE 3" or the FREE field's title, case and blanks aside),
// or as --columns names them, or, when the first row is no header, in the
// mode's order, which is what pqdtool's "2 From PQD" writes (for a memo its
// lines).  Files that are not UTF-8 are read in the given code page.
#pragma once
#include <string>
#include <vector>

#include "formats/organizer_data.h"

std::string writeCsv(const OrganizerData &data);

// The rows of a CSV file.  On a quote left open the rows before it are
// kept and *error says where it was opened (1-based line).
struct CsvRow {
  int line = 0;  // where the row starts
  std::vector<std::string> cells;
};
std::vector<CsvRow> parseCsv(const std::string &input, std::string *error);

struct CsvOptions {
  // Column names in the file's order ("-" or "" skips a column); empty:
  // from the header row, or the mode's order when there is none.
  std::vector<std::string> columns;
  // The code page of a file that is not UTF-8 (iconv's name).
  std::string fallbackCharset = "CP437";
};

// The items of the file, in its order.  data.mode and data.titles say what
// is read; rows that cannot be taken go to report->rejected.
OrganizerData readCsv(const std::string &input, int mode, const FreeTitles &titles, const CsvOptions &options,
                      ImportReport *report);

// The column names a mode's CSV has, for --columns and its help.
std::vector<std::string> csvColumnNames(int mode, const FreeTitles &titles);
