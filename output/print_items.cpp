// The prints of the card modes: Telephone and Business card items with or
// without the field titles under letter headings, and memos.
#include <cstring>

#include "cardmodes/business_card.h"
#include "cardmodes/telephone.h"
#include "frame/frame_state.h"
#include "output/print.h"
#include "output/print_job.h"
#include "store/items.h"

namespace {

constexpr int kTitleWidth = 15;
constexpr int kItemIndent = 10;

// A field past the mode's labels gets an empty title, which printCard pads to a blank title
// column.
const char *fieldTitle(int mode, int field) {
  if (mode == kModeTelephone && field < kTelephoneFields) {
    return telephoneLabels[field];
  }
  if (mode == kModeBusinessCard && field < kBusinessCardFields) {
    return businessCardLabels[field];
  }
  return "";
}

// "----------  X  ----------" when the first letter changes.
int printLetterHeading(uint8_t first, int withTitles) {
  // Compares the stored bytes, not the printed ones, so two accented letters that print alike
  // still get separate headings. startPrintJob sets the remembered byte to 0, which gives the
  // first card its heading.
  if (printJob.lastFirstByte == first) {
    return 0;
  }
  printJob.lastFirstByte = first;
  // Ten dashes, five blanks, ten dashes: 25 characters with the letter in the middle, at index 12.
  uint8_t heading[] = "----------     ----------";
  heading[12] = printCharacter(first);
  if (printLine(withTitles ? 19 : kItemIndent, heading, 25, true) != 0) {
    return -1;
  }
  return printBlankLines(1);
}

int printCard(int mode, const uint8_t *record, int marked, int withTitles) {
  ItemBuffer item;
  // splitLines works on this copy, which has room for two zero bytes after a record that is full
  // to its last byte.
  std::memcpy(item.text, record, kItemSize);
  item.text[kItemSize] = item.text[kItemSize + 1] = 0;
  LineLengths lines;
  const int count = splitLines(&item, &lines, kCardLineWidth);
  const bool memo = mode == kModeMemo;
  if (!memo && printLetterHeading(record[0], withTitles) != 0) {
    return -1;
  }
  int field = 0;
  bool fieldStarted = false;
  // The mark goes on the first line that is really printed, so empty fields before it do not use
  // it up.
  bool firstLine = true;
  int at = 0;
  for (int k = 0; k < count; ++k) {
    const int length = lines.length[k];
    const uint8_t *bytes = item.text + at;
    // Moves by the full length, even if the printed line is cut at kPrintLineSize, so the next
    // line starts at the right byte.
    at += length;
    const bool endsField = bytes[length - 1] == kFieldSeparator;
    if (!memo && length == 1 && endsField) {
      // An empty field prints nothing; the next one gets the next title.
      ++field;
      fieldStarted = false;
      continue;
    }
    uint8_t line[kPrintLineSize];
    int n = 0;
    if (withTitles && !memo) {
      // A field that runs over more lines shows its title on the first only.
      const char *title = fieldStarted ? "" : fieldTitle(mode, field);
      // The title is cut or padded to 15 characters, so the colons line up below each other; the
      // mark follows at offset 20.
      int t = 0;
      for (; t < kTitleWidth && title[t] != 0; ++t) {
        line[n++] = printCharacter(static_cast<uint8_t>(title[t]));
      }
      for (; t < kTitleWidth; ++t) {
        line[n++] = ' ';
      }
      std::memcpy(line + n, "  :  ", 5);
      n += 5;
    }
    line[n++] = (firstLine && marked) ? '>' : ' ';
    firstLine = false;
    for (int i = 0; i < length && n < kPrintLineSize; ++i) {
      line[n++] = printCharacter(bytes[i]);
    }
    if (printLine(kItemIndent, line, n, true) != 0 || printCancelled()) {
      return -1;
    }
    fieldStarted = !endsField;
    if (endsField) {
      ++field;
    }
  }
  // Cards are set apart by four blank lines; memos follow each other directly.
  return memo ? 0 : printBlankLines(4);
}

}  // namespace

int printCardItems(int mode, const int *positions, int count, int withTitles) {
  if (startPrintJob(true) != 0) {
    return -1;
  }
  const int total = positions != nullptr ? count : itemStore.itemCount;
  int result = 0;
  for (int i = 0; i < total && result == 0; ++i) {
    const int position = positions != nullptr ? positions[i] : i;
    // A position outside the index is skipped and does not end the job, unlike a record that
    // cannot be read.
    if (position < 0 || position >= itemStore.itemCount) {
      continue;
    }
    uint8_t record[kItemSize];
    // recordNumber counts from 1, readItem from 0.
    if (readItem(record, recordNumber(position) - 1, kItemSize) != 0) {
      result = -1;
      break;
    }
    result = printCard(mode, record, markFlag(position), withTitles);
  }
  return endPrintJob(result);
}
