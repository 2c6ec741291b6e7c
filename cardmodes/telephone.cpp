/*
 * Gives the card mode driver what it needs to run one sorted directory: labels, a home screen, a
 * store step and a one-line view of a record. The driver reaches them through the function
 * pointers in telephoneMode, which also points at the shared label array, so reloading the labels
 * needs no new table. An index line is first laid out from the record alone and then printed from
 * that layout.
 */
#include "cardmodes/telephone.h"

#include <cstdio>
#include <cstring>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "store/file_names.h"
#include "function/function_menu.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

char telephoneLabels[kTelephoneFields][kLabelSize] = {};

namespace {

const char *const kDefaultLabels[kTelephoneFields] = {"NAME",   "NUMBER", "ADDRESS", "FREE 1", "FREE 2",
                                                      "FREE 3", "FREE 4", "FREE 5",  "FREE 6"};

constexpr int kFirstFreeField = 3;

void drawHome() {
  printAtPixel(32, 296, "TELEPHONE", kWhite, kCyan);
  printAt(4, 4, "*** TELEPHONE DIRECTORY ***", kWhite, kBlack);
  drawItemCounts(7);
}

// Input with a blank field 0, the field the directory is sorted by, is turned back before anything
// is stored. Otherwise the result of storeSortedItem is passed on unchanged.
int storeInput(int editedPosition, int mark) {
  ItemBuffer &item = itemText.itemBuffer;
  if (fieldIsBlank(item.text, 0)) {
    return kStoreKeepInput;
  }
  return storeSortedItem(editedPosition, mark, kTelephoneLimit);
}

// How much of `length` bytes from `offset` stands before their first line
// break (all of it when there is none).
int lengthBeforeBreak(const uint8_t *text, int offset, int length) {
  for (int i = 0; i < length; ++i) {
    if (text[offset + i] == kLineBreak) {
      return i;
    }
  }
  return length;
}

// Where the NAME and the NUMBER of an index line go: the NAME from column 2,
// nameWidth characters; the NUMBER (numberLength characters from
// numberOffset of field 1) from numberColumn, or numberLength 0.
struct IndexLineLayout {
  int nameWidth = 0;
  int numberOffset = 0;
  int numberLength = 0;
  int numberColumn = 0;
};

IndexLineLayout telephoneLineLayout(const uint8_t *record, int width) {
  IndexLineLayout layout;
  const int nameLength = fieldLength(record, 0);
  const int text = textLength(record, 0);
  const int beforeBreak = lengthBeforeBreak(record, 0, text);
  const int lineBreak = beforeBreak < text ? beforeBreak : -1;
  int nameWidth = nameLength < kIndexTextWidth ? nameLength : kIndexTextWidth;
  if (nameWidth > width) {
    nameWidth = width;
  }
  if (lineBreak >= 0 && lineBreak < nameWidth) {
    nameWidth = lineBreak;
  }
  layout.nameWidth = nameWidth;
  // Compared with the full name, not the clipped width, so a break in the part that is not shown
  // still drops the number.
  const bool cutByBreak = lineBreak >= 0 && lineBreak < nameLength;
  const uint8_t *number = findField(record, 1);
  if (cutByBreak || number == nullptr) {
    return layout;
  }
  const int offset = static_cast<int>(number - record);
  const int numberLength = fieldLength(record, offset);
  // The full field length counts here, even when a line break will shorten what is printed. A sum
  // equal to kIndexTextWidth is already too long.
  if (numberLength == 0 || nameWidth + numberLength >= kIndexTextWidth) {
    return layout;
  }
  const int shown = lengthBeforeBreak(record, offset, numberLength);
  layout.numberOffset = offset;
  // A number of 20 characters starts at column 14 and ends at 33. In a narrow line only 20 - 17 =
  // 3 of them are printed, in columns 14 to 16; with 17 or fewer, numberLength stays 0 and nothing
  // is printed.
  layout.numberColumn = 34 - shown;
  if (width >= kIndexTextWidth) {
    layout.numberLength = shown;
  } else if (shown > 17) {
    // Only what falls left of the data panel.
    layout.numberLength = shown - 17;
  }
  return layout;
}

}  // namespace

void drawNameNumberLine(const uint8_t *record, int row, int width, int background) {
  const IndexLineLayout layout = telephoneLineLayout(record, width);
  printBytes(2, row, record, layout.nameWidth, kWhite, background);
  if (layout.numberLength > 0) {
    printBytes(layout.numberColumn, row, record + layout.numberOffset, layout.numberLength, kWhite, background);
  }
}

namespace {

void drawTelephoneIndexLine(const uint8_t *record, int /*mark*/, int row, int width, int background) {
  drawNameNumberLine(record, row, width, background);
}

}  // namespace

CardModeTable telephoneMode = [] {
  CardModeTable table;
  table.mode = kModeTelephone;
  table.dataFile = kFileTel;
  table.markFile = kFileTmk;
  table.secretDataPath = kSecretDataFiles[kModeTelephone - 1];
  table.secretMarkPath = kSecretMarkFiles[kModeTelephone - 1];
  table.storeKind = kStoreCards;
  table.searchRule = kRuleName;
  table.fieldCount = kTelephoneFields;
  table.combineAllowed = 1;
  table.labels = telephoneLabels;
  table.firstFreeField = kFirstFreeField;
  table.loadLabels = loadTelephoneLabels;
  table.drawHome = drawHome;
  table.drawIndexLine = drawTelephoneIndexLine;
  table.storeInput = storeInput;
  return table;
}();

void loadTelephoneLabels() {
  // The defaults must go in first: run after loadFreeLabels, this loop would overwrite the labels
  // just loaded.
  for (int k = 0; k < kTelephoneFields; ++k) {
    std::snprintf(telephoneLabels[k], kLabelSize, "%s", kDefaultLabels[k]);
  }
  loadFreeLabels(kModeTelephone, telephoneLabels + kFirstFreeField);
}
