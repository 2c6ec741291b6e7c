/*
 * Draws the title box and the fixed parts of the main screen: mode icons, command column,
 * function-key bar, IN and SEARCH indicators and scroll strips. Pictures that are reused are
 * prepared first, label pixels by buildIconLabels and the scroll strip by buildScrollStrip; later
 * calls recolour or copy them. Pixel coordinates count from the bottom left, whereas the text-cell
 * calls count rows from the top. What appears depends on frameState (current mode, IN and SEARCH
 * states) and on systemSettings.functionKeyDisplay, so set those before drawing.
 */
#include "frame/mainscreen.h"

#include <cstdio>
#include <cstring>
#include <initializer_list>

#include "art/art_tables.h"
#include "frame/frame_state.h"
#include "frame/settings.h"
#include "platform/video.h"
#include "screen/graphics.h"

// Filled by buildScrollStrip, which must run before either strip is placed on the screen.
uint8_t scrollStripImage[2850];

namespace {

// Also serves as the marker for letter pixels: drawModeIcon repaints every label pixel that
// differs from it, so buildIconLabels needs this same colour as its foreground.
constexpr int kIconForeground = kWhite;

// x and y are where the label goes on the screen; pixels is packed to the label's own width, so
// "TEL" uses 24 x 8 bytes of the 320.
struct Label {
  const char *text;
  int x, y;
  uint8_t pixels[5 * 8 * 8];  // up to five characters of 8 x 8
};

// The label pictures of modes 1..6, built once from the ROM 8 x 8 font.
Label labels[] = {
    {"TEL", 305, 301, {}},  {"BUSI.", 344, 309, {}}, {"CARD", 349, 301, {}}, {"MEMO", 397, 301, {}},
    {"SCHE", 445, 309, {}}, {"DULE", 445, 301, {}},  {"CALE", 493, 309, {}}, {"NDAR", 493, 301, {}},
    {"SEC", 545, 309, {}},  {"RET", 545, 301, {}},
};
// Which labels each mode draws (index into labels, -1 none).
constexpr int kModeLabels[7][2] = {{0, -1}, {1, 2}, {3, -1}, {4, 5}, {6, 7}, {8, 9}, {-1, -1}};

// A working copy of the Esc picture, recoloured in place; escBackground holds the colour that
// currently fills its background and must change together with the pixels.
uint8_t escPicture[36 * 20];
int escBackground = kGrey;
bool escPictureLoaded = false;

const char *const kCommandLabels[11] = {
    "CLEAR      ", "DATA IN/OUT", "SEARCH     ", "RND. SEARCH", "COMBINE    ", "DATE TIME  ",
    "FUNCTION   ", "MARK       ", "NEXT       ", "SET        ", "SCH. ALARM ",
};

// The rows of pages 2 and 3 are padded to 52 characters to wipe the previous page. F9-KEY CHANGE
// starts at offset 53 of page 1, so it stays visible when another page is drawn over it.
const char *const kPage1[2] = {"F1-TEL       F3-MEMO     F5-CALENDAR                 F9-KEY CHANGE",
                               "F2-BUSI.CARD F4-SCHEDULE F6-SECRET                  "};
const char *const kPage2[2] = {"F1-CLEAR                 F5-DATE TIME  F7-RND.SEARCH",
                               "F2-IN/OUT    F4-COMBINE  F6-FUNCTION   F8-SEARCH    "};
const char *const kPage3Row23 = "F1-CLEAR   F3-NEXT       F5-DATE TIME  F7-MARK      ";
const char *const kPage3Row23Memo = "F1-CLEAR   F3-INSERT SET F5-DATE TIME  F7-MARK      ";
const char *const kPage3Row24 = "F2-IN/OUT  F4-SET        F6-FUNCTION   F8-SEARCH    ";
const char *const kPage3Row24Schedule = "F2-IN/OUT  F4-SET        F6-FUNCTION   F8-SCH. ALARM";

int labelWidth(const Label &label) { return 8 * static_cast<int>(std::strlen(label.text)); }

// Expands one bit per pixel into one byte per pixel, highest bit leftmost: column 10 tests mask
// 0x20 of the row's second byte. The static buffer limits a picture to 1160 pixels.
void drawMonoPicture(const MonoPicture &picture, int x, int y, int background) {
  static uint8_t pixels[40 * 29];
  for (int row = 0; row < picture.height; ++row) {
    for (int column = 0; column < picture.width; ++column) {
      uint8_t byte = picture.bits[row * picture.bytesPerRow + column / 8];
      bool set = (byte & (0x80 >> (column % 8))) != 0;
      pixels[row * picture.width + column] = set ? kIconForeground : background;
    }
  }
  putImage(x, y, picture.width, picture.height, pixels);
}

void drawBusinessCardPicture(int background) {
  drawBox(348, 344, 379, 324, kIconForeground, 1);
  ScreenPoint line1[2] = {{357, 338}, {370, 338}};
  ScreenPoint line2[2] = {{353, 335}, {376, 335}};
  ScreenPoint line3[2] = {{353, 334}, {376, 334}};
  // The clear bits of a dotted line keep the card's colour under it.
  drawPolyline(2, line1, background, 1, 0xAAAA);
  drawPolyline(2, line2, background, 1, 0xCCCC);
  drawPolyline(2, line3, background, 1, 0xCCCC);
}

// Icons are 40 pixels wide on a 48-pixel pitch: mode 1 starts at 296, mode 7 at 584.
int iconLeft(int mode) { return 296 + 48 * (mode - 1); }

struct Triangle {
  ScreenPoint corners[3];
};
// triangles says how many shapes are valid; the single arrows leave their second slot zeroed, and
// it must not be drawn.
struct ScrollButton {
  int triangles;
  Triangle shapes[2];
};
// Arrow corners inside the strip image, bottom-left origin.
const ScrollButton kScrollButtons[4] = {
    {2, {{{{4, 6}, {16, 18}, {28, 6}}}, {{{4, 2}, {28, 2}, {16, 14}}}}},
    {1, {{{{36, 4}, {60, 4}, {48, 16}}}, {}}},
    {1, {{{{68, 16}, {92, 16}, {80, 4}}}, {}}},
    {2, {{{{100, 19}, {124, 19}, {112, 7}}}, {{{100, 15}, {112, 3}, {124, 15}}}}},
};

void drawArrow(const Triangle &triangle, int originX, int originY, int fillColour, bool outline) {
  ScreenPoint corners[4];
  for (int i = 0; i < 3; ++i) {
    corners[i] = {originX + triangle.corners[i].x, originY + triangle.corners[i].y};
  }
  // The outline is an open line through four points, so the first corner is repeated to close the
  // triangle.
  corners[3] = corners[0];
  fillPolygon(3, corners, fillColour);
  if (outline) {
    drawPolyline(4, corners, kRed, 0, 0);
  }
}

void drawButtonArrows(int button, int originX, int originY, int fillColour, bool outline) {
  for (int t = 0; t < kScrollButtons[button].triangles; ++t) {
    drawArrow(kScrollButtons[button].shapes[t], originX, originY, fillColour, outline);
  }
}

void showIndicator(int x, const char *onText, const char *offText, bool on) {
  // The indicators sit above the key bar, whose box reaches up to 28, when it is displayed, and
  // drop to the bottom otherwise. The off text is blanks of the same length, which erase the on
  // text.
  int y = systemSettings.functionKeyDisplay == 1 ? 35 : 7;
  if (on) {
    drawText(x, y, onText, kWhite, kRed);
  } else {
    drawText(x, y, offText, kWhite, kGrey);
  }
}

}  // namespace

void showTitleBox() {
  for (int reg = 0; reg <= 8; ++reg) {
    setPaletteRegister(reg, 0x00);
  }
  setPaletteRegister(9, 0x03);
  char border[27];
  // The border and each inner text are 26 characters, which keeps the corners and sides aligned; a
  // framed line is then 34 characters plus the terminator, within the 40 of line.
  std::memset(border, 0xCD, 26);
  border[26] = 0;
  char line[40];
  auto framed = [&](const char *inner, char left, char right) {
    std::snprintf(line, sizeof line, "     %c%s%c ", left, inner, right);
  };
  const char *inner[4] = {" PQD TOOL  Version 1.10   ", "                          ",
                          "  Organizer data keeper   ", "  for the PC under Linux  "};
  framed(border, '\xC9', '\xBB');
  writeCellText(20, 10, line, 9);
  for (int i = 0; i < 4; ++i) {
    framed(inner[i], '\xBA', '\xBA');
    writeCellText(20, 11 + i, line, 9);
  }
  framed(border, '\xC8', '\xBC');
  writeCellText(20, 15, line, 9);
}

// Renders every label from the ROM font and has to run before the first drawModeIcon, since the
// labels start out as zeros. The font's top row is stored last: in "CARD" the top left pixel of
// the A lands at 7 * 32 + 8 = 232.
void buildIconLabels(int foreground, int background) {
  const uint8_t *font = romFont8x8();
  for (Label &label : labels) {
    int width = labelWidth(label);
    for (int i = 0; label.text[i] != 0; ++i) {
      const uint8_t *glyph = font + (static_cast<uint8_t>(label.text[i]) & 0x7F) * 8;
      for (int glyphRow = 0; glyphRow < 8; ++glyphRow) {
        int row = 7 - glyphRow;  // rows stored from the bottom upward
        for (int bit = 0; bit < 8; ++bit) {
          bool set = (glyph[glyphRow] & (0x80 >> bit)) != 0;
          label.pixels[row * width + i * 8 + bit] = set ? foreground : background;
        }
      }
    }
  }
}

void drawModeIcon(int mode, int background) {
  if (mode < 1 || mode > 7) {
    return;
  }
  int left = iconLeft(mode);
  if (mode == kModeLeave) {
    if (!escPictureLoaded) {
      // Copied once so that kPictureEsc stays as it is; putImage reads its width times height from
      // this copy, so the picture must not exceed 36 x 20.
      std::memcpy(escPicture, kPictureEsc.pixels, sizeof escPicture);
      escPictureLoaded = true;
    }
    // Only pixels of the last background are changed. A new background that also occurs in the
    // drawing itself would merge with it and be recoloured along with it next time.
    for (uint8_t &pixel : escPicture) {
      if (pixel == escBackground) {
        pixel = background;
      }
    }
    escBackground = background;
    drawBox(left, 300, left + 39, 349, background, 1);
    putImage(587, 312, kPictureEsc.width, kPictureEsc.height, escPicture);
    return;
  }
  for (int which : kModeLabels[mode - 1]) {
    if (which < 0) {
      continue;
    }
    // No record of the old background is needed here, because whatever is not a letter pixel is
    // background. A background equal to kIconForeground would lose the letters until
    // buildIconLabels runs again.
    Label &label = labels[which];
    for (int i = 0; i < labelWidth(label) * 8; ++i) {
      if (label.pixels[i] != kIconForeground) {
        label.pixels[i] = background;
      }
    }
  }
  drawBox(left, 300, left + 39, 349, background, 1);
  switch (mode) {
    case kModeTelephone: drawMonoPicture(kPictureTelephone, 301, 321, background); break;
    case kModeBusinessCard: drawBusinessCardPicture(background); break;
    case kModeMemo: drawMonoPicture(kPictureMemo, 397, 319, background); break;
    case kModeSchedule: drawMonoPicture(kPictureSchedule, 446, 319, background); break;
    case kModeCalendar: drawMonoPicture(kPictureCalendar, 488, 321, background); break;
    case kModeSecret: drawMonoPicture(kPictureSecret, 536, 324, background); break;
    default: break;
  }
  for (int which : kModeLabels[mode - 1]) {
    if (which >= 0) {
      const Label &label = labels[which];
      putImage(label.x, label.y, labelWidth(label), 8, label.pixels);
    }
  }
}

// Mode 0 means no icon on either side. The caller keeps track of which mode is highlighted;
// nothing is recorded here.
void highlightModeIcon(int newMode, int oldMode) {
  if (newMode == oldMode) {
    return;
  }
  if (oldMode != 0) {
    drawModeIcon(oldMode, kBlue);
  }
  if (newMode != 0) {
    drawModeIcon(newMode, kMagenta);
  }
}

// which is a box number from 1, or -1 for the whole column. Box 11 exists only in the schedule
// mode; an invalid number makes the range empty, so no command box is drawn and the result is -1.
int drawCommandColumn(int textColour, int boxColour, int which) {
  bool schedule = frameState.currentMode == kModeSchedule;
  const char *label9 = frameState.currentMode == kModeMemo ? "INSERT SET " : "NEXT       ";
  int first = which;
  int last = which;
  int result = 0;
  if (which == -1) {
    first = 1;
    last = schedule ? 11 : 10;
  } else if (which < 1 || which > 11 || (which == 11 && !schedule)) {
    first = 1;
    last = 0;
    result = -1;
  }
  for (int k = first; k <= last; ++k) {
    // Box 1 has its text at 270 and each next one 26 lower, so box 11 has it at 10 and covers 6 to
    // 25.
    int c = 270 - 26 * (k - 1);
    drawBox(551, c + 15, 638, c - 4, boxColour, 1);
    drawTextTransparent(551, c, k == 9 ? label9 : kCommandLabels[k - 1], textColour);
  }
  // Clears the place of box 11, so that SCH. ALARM does not remain after the schedule mode is
  // left.
  if (!schedule) {
    drawBox(551, 6, 638, 25, kGrey, 1);
  }
  return result;
}

void flashCommandBox(int k) {
  drawCommandColumn(kWhite, kMagenta, k);
  drawCommandColumn(kWhite, kBlue, k);
}

// Does nothing while the function-key display is off, so callers may set input.keyBarPage and call
// it regardless. Any page other than 2 or 3 shows page 1.
void drawKeyBar(int page, int foreground, int background) {
  if (systemSettings.functionKeyDisplay != 1) {
    return;
  }
  const char *row23 = kPage1[0];
  const char *row24 = kPage1[1];
  if (page == 2) {
    row23 = kPage2[0];
    row24 = kPage2[1];
  } else if (page == 3) {
    row23 = frameState.currentMode == kModeMemo ? kPage3Row23Memo : kPage3Row23;
    row24 = frameState.currentMode == kModeSchedule ? kPage3Row24Schedule : kPage3Row24;
  }
  printAt(1, 23, row23, foreground, background);
  printAt(1, 24, row24, foreground, background);
}

// The IN state takes precedence over the secret area; with neither, both the page number and the
// screen are left alone.
void drawKeyBarOfState(int secretArea) {
  if (frameState.dataInState != 0) {
    input.keyBarPage = 3;
    drawKeyBar(3, kWhite, kCyan);
  } else if (secretArea != 0) {
    input.keyBarPage = 2;
    drawKeyBar(2, kWhite, kCyan);
  }
}

void toggleInIndicator() {
  frameState.dataInState = frameState.dataInState != 0 ? 0 : 1;
  bool on = frameState.dataInState != 0;
  input.keyBarPage = on ? 3 : 2;
  drawKeyBar(input.keyBarPage, kWhite, kCyan);
  showIndicator(16, " IN ", "    ", on);
}

int toggleSearchIndicator() {
  frameState.searchState = frameState.searchState != 0 ? 0 : 1;
  showIndicator(66, " SEARCH ", "        ", frameState.searchState != 0);
  return frameState.searchState;
}

// Draws the strip in the bottom left corner of the screen and saves it from there. That corner is
// not restored, so call this before anything that should stay there is drawn.
void buildScrollStrip() {
  drawBox(0, 0, 128, 21, kCyan, 1);
  drawBox(0, 0, 128, 21, kRed, 0);
  for (int x : {32, 64, 96}) {
    drawShape(x, 0, x, 21, kRed, 'L');
  }
  for (int button = 0; button < 4; ++button) {
    drawButtonArrows(button, 0, 0, kWhite, true);
  }
  saveScreenRect(0, 0, 128, 21, scrollStripImage);
}

void placeUpperScrollStrip() { restoreScreenRect(146, 294, scrollStripImage); }
void placeLowerScrollStrip() { restoreScreenRect(418, 266, scrollStripImage); }

// Choices 1 to 4 are the upper strip's buttons and 11 to 14 the lower's: 13 flashes button index 2
// at 418, 266. The origins must match those of the two place functions; other choices are ignored.
void flashScrollButton(int scrollChoice) {
  int originX = 0;
  int originY = 0;
  int button = 0;
  if (scrollChoice >= 1 && scrollChoice <= 4) {
    originX = 146;
    originY = 294;
    button = scrollChoice - 1;
  } else if (scrollChoice >= 11 && scrollChoice <= 14) {
    originX = 418;
    originY = 266;
    button = scrollChoice - 11;
  } else {
    return;
  }
  drawButtonArrows(button, originX, originY, kRed, false);
  // The white fill with its outline puts the arrows back as buildScrollStrip drew them.
  drawButtonArrows(button, originX, originY, kWhite, true);
}

void drawMainScreen(int foreground, int background, int barDisplayed) {
  clearCellWindow(0, 0, 79, 9, kGrey);
  clearCellWindow(0, 16, 79, 24, kGrey);
  clearCellWindow(60, 10, 79, 15, kGrey);
  for (int mode = 1; mode <= 7; ++mode) {
    drawModeIcon(mode, background);
  }
  drawCommandColumn(foreground, background, -1);
  drawText(8, 334, " P  Q  D    T  O  O  L ", foreground, background);
  // The cyan box follows barDisplayed but the key texts follow systemSettings.functionKeyDisplay,
  // so the two should agree.
  if (barDisplayed != 0) {
    drawBox(0, 0, 543, 28, kCyan, 1);
    drawKeyBar(1, foreground, kCyan);
  }
  // This window holds the title box, so it is cleared last and the title stays up while the rest
  // is drawn. The working palette then replaces the registers showTitleBox changed.
  clearCellWindow(0, 10, 60, 15, kGrey);
  loadWorkingPalette();
}
