// The prints of the Calendar: month grids with the highlighted days in
// brackets, one month alone or a range of months two side by side.
#include <cstdio>
#include <cstring>

#include "output/print.h"
#include "output/print_job.h"
#include "schedule/calendar_file.h"

namespace {

// Six week lines are enough: with the 1st on the last weekday (6), day 31 falls in cell 36, and 36
// / 7 + 1 = 6 is the last index.
constexpr int kGridLines = 7;
constexpr int kGridWidth = 28;
constexpr int kTitleLength = 17;
constexpr int kGridIndent = 7;
constexpr int kTitleIndent = 13;
constexpr int kYearIndent = 2;
constexpr int kRightYearIndent = 74;
constexpr int kPairGap = 10;
// Counted from the start of the left title, not from the paper edge: with kTitleIndent the right
// title begins at column 13 + 39 = 52.
constexpr int kRightTitleColumn = 39;

// Each title is padded to kTitleLength characters, because printPair copies that many bytes
// without looking for the end of the string.
const char *const kMonthTitles[12] = {
    "*** JANUARY ***  ", "*** FEBRUARY *** ", "***  MARCH  ***  ", "***  APRIL  ***  ",
    "***   MAY   ***  ", "***   JUNE   *** ", "***   JULY   *** ", "***  AUGUST  *** ",
    "*** SEPTEMBER ***", "*** OCTOBER ***  ", "*** NOVEMBER *** ", "*** DECEMBER *** ",
};

struct MonthGrid {
  char line[kGridLines][kGridWidth + 1];
};

// The lines are blanked and ended with a zero first, so cells before the 1st and weeks after the
// last day print as spaces, and each line can go to printText as a string.
void buildGrid(int year, int month, MonthGrid *grid) {
  for (auto &line : grid->line) {
    std::memset(line, ' ', kGridWidth);
    line[kGridWidth] = 0;
  }
  std::memcpy(grid->line[0], " SUN MON TUE WED THU FRI SAT", kGridWidth);
  const uint32_t highlights = monthHighlights(year, month);
  const int first = firstWeekday(year, month);
  const int days = monthLength(year, month);
  for (int day = 1; day <= days; ++day) {
    const int p = first + day - 1;
    char *cell = grid->line[p / 7 + 1] + (p % 7) * 4;
    char number[12];
    std::snprintf(number, sizeof number, "%2d", day);
    cell[1] = number[0];
    cell[2] = number[1];
    // Bit 0 stands for day 1, so day 31 tests bit 30.
    if (highlights & (1u << (day - 1))) {
      cell[0] = '[';
      cell[3] = ']';
    }
  }
}

// Also records the year, which printMonthRange compares to decide whether a new heading is due.
int printYear(int indent, int year) {
  char text[12];
  std::snprintf(text, sizeof text, "%d", year);
  printJob.lastYear = year;
  return printText(indent, text);
}

// Title, blank line, grid, blank line: a month printed by itself.
int printMonthAlone(int year, int month) {
  MonthGrid grid;
  buildGrid(year, month, &grid);
  if (printText(kTitleIndent, kMonthTitles[month - 1]) != 0 || printBlankLines(1) != 0) {
    return -1;
  }
  for (const auto &line : grid.line) {
    if (printText(kGridIndent, line) != 0) {
      return -1;
    }
  }
  return printBlankLines(1);
}

int printPair(int leftYear, int leftMonth, int rightYear, int rightMonth) {
  MonthGrid left, right;
  buildGrid(leftYear, leftMonth, &left);
  buildGrid(rightYear, rightMonth, &right);
  char titles[kRightTitleColumn + kTitleLength + 1];
  std::memset(titles, ' ', sizeof titles - 1);
  titles[sizeof titles - 1] = 0;
  std::memcpy(titles, kMonthTitles[leftMonth - 1], kTitleLength);
  std::memcpy(titles + kRightTitleColumn, kMonthTitles[rightMonth - 1], kTitleLength);
  if (printText(kTitleIndent, titles) != 0 || printBlankLines(1) != 0) {
    return -1;
  }
  for (int k = 0; k < kGridLines; ++k) {
    char line[2 * kGridWidth + kPairGap + 1];
    // The empty string padded to kPairGap gives the ten blanks between the two grids.
    std::snprintf(line, sizeof line, "%s%*s%s", left.line[k], kPairGap, "", right.line[k]);
    if (printText(kGridIndent, line) != 0) {
      return -1;
    }
  }
  return printBlankLines(1);
}

// Counts months without a break at the year's end: December 2023 is 24287 and January 2024 is
// 24288. Dividing by 12 gives the year back, the remainder plus 1 the month.
int monthNumber(int year, int month) { return year * 12 + (month - 1); }

}  // namespace

int printMonth(int year, int month) {
  // Checked before the job starts, since the month later indexes kMonthTitles.
  if (!isValidDate(year, month, 1)) {
    return -1;
  }
  if (startPrintJob(false) != 0) {
    return -1;
  }
  int result = printBlankLines(1);
  if (result == 0) {
    result = printYear(kYearIndent, year);
  }
  if (result == 0) {
    result = printMonthAlone(year, month);
  }
  if (result == 0) {
    result = printBlankLines(4);
  }
  // Once a job has started it is ended here even after a failure, so the printer is released on
  // both paths.
  return endPrintJob(result);
}

int printMonthRange(int startYear, int startMonth, int endYear, int endMonth) {
  if (!isValidDate(startYear, startMonth, 1) || !isValidDate(endYear, endMonth, 1) ||
      monthNumber(startYear, startMonth) >= monthNumber(endYear, endMonth)) {
    return -1;
  }
  if (startPrintJob(false) != 0) {
    return -1;
  }
  int result = printBlankLines(1);
  const int first = monthNumber(startYear, startMonth);
  const int last = monthNumber(endYear, endMonth);
  // From November to January this makes the pair November and December, then January alone under
  // its own year. lastYear is 0 after startPrintJob, so the first pass prints a year heading.
  for (int m = first; m <= last && result == 0; m += 2) {
    const int year = m / 12, month = m % 12 + 1;
    if (m == last) {
      // An odd month out is printed alone.
      if (year != printJob.lastYear) {
        result = printYear(kYearIndent, year);
      }
      if (result == 0) {
        result = printMonthAlone(year, month);
      }
    } else {
      const int rightYear = (m + 1) / 12, rightMonth = (m + 1) % 12 + 1;
      if (m == first && rightYear != year) {
        // December into January at the start: both years on one line.
        char text[64];
        std::snprintf(text, sizeof text, "%d%*s%d", year, kRightTitleColumn - 4, "", rightYear);
        // printText does not record the year as printYear does; without this the next pair would
        // print it again.
        printJob.lastYear = rightYear;
        result = printText(kYearIndent, text);
      } else {
        if (year != printJob.lastYear) {
          result = printYear(kYearIndent, year);
        }
        // Reached when December is on the left of a later pair, as in a range from October: its
        // year is already on paper, so the new year alone goes above the right month.
        if (result == 0 && rightYear != printJob.lastYear) {
          result = printYear(kRightYearIndent, rightYear);
        }
      }
      if (result == 0) {
        result = printPair(year, month, rightYear, rightMonth);
      }
    }
    // Writing asks for Esc just when a byte fails, so a working printer needs this check after
    // each pass.
    if (result == 0 && printCancelled()) {
      result = -1;
    }
  }
  if (result == 0) {
    result = printBlankLines(4);
  }
  return endPrintJob(result);
}
