// The item length table screen of "1 To PQD": one LENGTH a field, typed as a
// number of up to three digits that shift in from the right.
#include <cstdio>
#include <initializer_list>

#include "frame/frame_state.h"
#include "function/function_menu.h"
#include "output/file_convert_internal.h"
#include "screen/graphics.h"

namespace {

// Runs the LENGTH table as one loop over a table the caller owns: an event changes a length or the
// current field, then the row or page that shows it is redrawn. LengthScreen holds the mode, the
// titles choice and the cursor, while the lengths are edited in place. Editing opens no gap
// between fields, because a 0 clears those after it and the cursor does not step down from a 0.
// The loop ends on Esc, or on Enter or Set once itemLengthsAcceptable agrees.
constexpr int kRowsOnPage = 12;
constexpr int kFirstRow = 8;

const char *const kTelephoneLabels[] = {"NAME", "NUMBER", "ADDRESS"};
const char *const kBusinessCardLabels[] = {"EMPLOYER",   "NAME",    "TEL NUMBER",   "JOB POSITION", "DEPARTMENT",
                                           "P.O.BOX",    "ADDRESS", "TELEX NUMBER", "FAX NUMBER"};
const char *const kFreeDefaults[] = {"FREE 1", "FREE 2", "FREE 3", "FREE 4", "FREE 5", "FREE 6"};

struct LengthScreen {
  int mode = 0;
  int memoTitles = 0;
  int current = 0;  // field being edited
  int page = 0;     // 0 fields 1-12, 1 fields 13-15
};

bool memoLayout(const LengthScreen &s) { return s.mode == kModeMemo; }

void drawFrame(const LengthScreen &s) {
  clearConvertPanel();
  if (memoLayout(s)) {
    printAt(45, 7, "No     LENGTH", kWhite, kBlack);
    drawBox(340, 67, 484, 259, kWhite, 0);
    const ScreenPoint column[2] = {{396, 67}, {396, 259}};
    drawPolyline(2, column, kWhite, 0, 0xFFFF);
    const ScreenPoint under[2] = {{340, 238}, {484, 238}};
    drawPolyline(2, under, kWhite, 0, 0xFFFF);
  } else {
    printAt(38, 7, "No        ITEM        LENGTH", kWhite, kBlack);
    drawBox(294, 67, 534, 259, kWhite, 0);
    for (int x : {334, 478}) {
      const ScreenPoint column[2] = {{x, 67}, {x, 259}};
      drawPolyline(2, column, kWhite, 0, 0xFFFF);
    }
    const ScreenPoint under[2] = {{294, 238}, {534, 238}};
    drawPolyline(2, under, kWhite, 0, 0xFFFF);
  }
  printAtPixel(344, 52, "Plus 1 For [Enter]", kWhite, kBlack);
}

void drawRow(const LengthScreen &s, const ItemLengths &lengths, int field) {
  // Both pages start on the same row: field 11 lands on 8 + 11 = 19, and field 12, the first of
  // page 2, on 8 + 0 = 8.
  const int row = kFirstRow + field % kRowsOnPage;
  const int fields = convertFieldCount(s.mode);
  char text[16];
  // drawPage asks for twelve rows whatever the mode, so page 2 asks for fields 12 to 23; those the
  // mode lacks stop here, before the length array is read.
  if (field >= fields) {
    return;
  }
  std::snprintf(text, sizeof text, "%2d", field + 1);
  printAt(memoLayout(s) ? 45 : 38, row, text, kWhite, kBlack);
  if (!memoLayout(s)) {
    char label[16];
    std::snprintf(label, sizeof label, "%-15s", convertFieldLabel(s.mode, field));
    printAt(43, row, label, kWhite, kBlack);
  }
  std::snprintf(text, sizeof text, "%3d", static_cast<int>(lengths.length[field]));
  int background = kBlack;
  int foreground = kWhite;
  if (field == s.current) {
    background = kBlue;
    // Red marks a table that Enter would refuse. With a first length of 0 it stays white, because
    // Enter then restores the defaults.
    if (!itemLengthsAcceptable(lengths, s.mode, s.memoTitles) && lengths.length[0] != 0) {
      foreground = kRed;
    }
  }
  printAt(memoLayout(s) ? 54 : 62, row, text, foreground, background);
}

void drawPage(const LengthScreen &s, const ItemLengths &lengths) {
  drawFrame(s);
  const int first = s.page * kRowsOnPage;
  for (int field = first; field < first + kRowsOnPage; ++field) {
    drawRow(s, lengths, field);
  }
}

// Page 2 is offered only while one of fields 12 to 15 holds a LENGTH.
bool secondPageOffered(const LengthScreen &s, const ItemLengths &lengths) {
  if (convertFieldCount(s.mode) <= kRowsOnPage) {
    return false;
  }
  // Starts at field 12, the last of page 1: once that has a length, field 13 may be given one.
  for (int field = kRowsOnPage - 1; field < kConvertFields; ++field) {
    if (lengths.length[field] != 0) {
      return true;
    }
  }
  return false;
}

void moveTo(LengthScreen *s, const ItemLengths &lengths, int field) {
  const int page = field / kRowsOnPage;
  const int previous = s->current;
  // Must change before the rows are redrawn, since drawRow takes the highlight from it: the
  // previous row loses its blue and the new one gains it.
  s->current = field;
  if (page != s->page) {
    s->page = page;
    drawPage(*s, lengths);
  } else {
    drawRow(*s, lengths, previous);
    drawRow(*s, lengths, field);
  }
}

// A new value of the current field; a 0 clears every later field too.
void setCurrent(LengthScreen *s, ItemLengths *lengths, int value) {
  lengths->length[s->current] = static_cast<int16_t>(value);
  if (value == 0) {
    for (int field = s->current + 1; field < kConvertFields; ++field) {
      lengths->length[field] = 0;
    }
  }
  // The whole page is redrawn because a 0 may have emptied rows below the current one.
  drawPage(*s, *lengths);
}

}  // namespace

const char *convertFieldLabel(int mode, int field) {
  const int firstFree = mode == kModeTelephone ? 3 : 9;
  if (mode == kModeTelephone && field < firstFree) {
    return kTelephoneLabels[field];
  }
  if (mode == kModeBusinessCard && field < firstFree) {
    return kBusinessCardLabels[field];
  }
  // Counted from 0: Telephone field 4 gives 4 - 3 = 1, "FREE 2", and Business card field 9 gives
  // 0, "FREE 1".
  const int free = field - firstFree;
  if (mode == kModeMemo || free < 0 || free >= kFreeTitleCount) {
    return "";
  }
  if (functionMenuState.freeLabels != nullptr && functionMenuState.freeLabels[free][0] != 0) {
    return functionMenuState.freeLabels[free];
  }
  return kFreeDefaults[free];
}

int editItemLengths(int mode, int memoTitles, ItemLengths *lengths) {
  LengthScreen s;
  s.mode = mode;
  s.memoTitles = memoTitles;
  defaultItemLengths(mode, lengths);
  drawPage(s, *lengths);
  const int fields = convertFieldCount(mode);
  for (;;) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    if (isEscapeEvent(key, choice)) {
      return -1;
    }
    const int value = lengths->length[s.current];
    if (key >= '0' && key <= '9') {
      // 123 followed by 4 gives 1234 % 1000 = 234. A result above kConvertLengthLimit is ignored
      // and the old length stays.
      const int typed = (value * 10 + (key - '0')) % 1000;
      if (typed <= kConvertLengthLimit) {
        setCurrent(&s, lengths, typed);
      }
    } else if (key == kKeyDel) {
      // 234 becomes 23; 5 becomes 0, which in setCurrent also clears the later fields.
      setCurrent(&s, lengths, value / 10);
    } else if (key == kKeyEnter || choice.command == kCommandSet) {
      if (lengths->length[0] == 0) {
        // Nothing to read with: the table starts again from its defaults.
        defaultItemLengths(mode, lengths);
        s.current = 0;
        s.page = 0;
        drawPage(s, *lengths);
      } else if (itemLengthsAcceptable(*lengths, mode, memoTitles)) {
        return 0;
      }
    } else if (key == kKeyUp && s.current > 0) {
      moveTo(&s, *lengths, s.current - 1);
    } else if (key == kKeyDown && s.current + 1 < fields && value != 0 &&
               (s.current + 1 < kRowsOnPage || secondPageOffered(s, *lengths))) {
      moveTo(&s, *lengths, s.current + 1);
    } else if (key == kKeyPgDn && s.page == 0 && secondPageOffered(s, *lengths)) {
      s.page = 1;
      s.current = kRowsOnPage;
      drawPage(s, *lengths);
    } else if (key == kKeyPgUp && s.page == 1) {
      s.page = 0;
      s.current = kRowsOnPage - 1;
      drawPage(s, *lengths);
    }
  }
}
