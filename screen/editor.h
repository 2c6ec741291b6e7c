// The field editor: the text of an item typed in place in its 384-byte
// buffer and shown as display lines in the data panel (or the search line).
// The caller keeps the cursor between calls; each call goes on where the last
// one stopped and returns whenever the caller has to act.
#pragma once
#include <cstdint>
#include "screen/keys.h"
#include "store/itemtext.h"

constexpr int kEditTextSize = kItemSize;  // positions 0 .. 383
constexpr int kLineLabelCount = 384;
constexpr uint8_t kNoLineLabel = 0xFF;

enum EditKind : int { kEditDataInput = 1, kEditSearchLine = 2, kEditScheduleText = 3 };

// How the calling mode draws its text area.  `firstLine` is the display line
// on the top row of the text area.  Any member may be null: the editor then
// draws the plain text lines itself (text only, from the text area's origin).
struct EditorView {
  // Draw display lines from `line` down to the bottom row of the text area,
  // blanking rows that hold no line.
  void (*redrawFrom)(int line, int firstLine) = nullptr;
  // The text area moves up (down) by one row; `firstLine` is the new top
  // line; the callee draws the line that comes into view.
  void (*scrollUp)(int firstLine) = nullptr;
  void (*scrollDown)(int firstLine) = nullptr;
  // After the text area was cleared for a new page: the item's mark symbol
  // and, in the Schedule, its alarm sign.
  void (*drawMarks)() = nullptr;
};

// Process-wide editor state, set by the caller before each call.
struct EditorState {
  int position = 0;  // P: text position under the cursor (0 .. 383)
  int editKind = kEditDataInput;
  // Inputs of the search line's hand-over (edit kind 2); the IN state is
  // frameState.dataInState.
  int resultListShown = 0;  // a search result list is on the screen
  int indexPageShown = 0;   // an index page is on the screen
  int itemCurrent = 0;      // an item is current (index page, or the Schedule)
  int indexMovesAllowed = 0;  // Shift+PgUp/PgDn and upper scroll buttons 1, 4 end the call
  int combineAllowed = 0;     // COMBINE inserts the term separator
  int alarmSet = 0;           // Schedule: the item under input has an alarm
  int cursorColour = 1;       // 1, or 2 when the text is nearly full
  // For each display line the number of the field that starts on it, or
  // kNoLineLabel; rebuilt whenever the editor splits the lines again.
  uint8_t lineLabels[kLineLabelCount] = {};
  EditorView view;
};
extern EditorState editor;
void resetEditor();

// The keys that type a character: printable ASCII and the organizer's own
// characters from 160 on.
bool isTypedCharacter(KeyCode key);
// The search line's hand-over condition as editText tests it.
bool editorHandOver();
// A stored record put into the item buffer as the field editor holds a text:
// its bytes up to the first text end or zero byte, zeros from there on.
void loadEditorText(ItemBuffer *item, const uint8_t *record);
// The text's end as the field editor holds it: the bytes before the first zero.
int editorTextEnd(const ItemBuffer *item);
// The display line and column of text position p in lines of `width`.  At
// the end of the text the cursor stays after the last line's character,
// unless that line is full or ends with a separator.
void placeInLines(const ItemBuffer *item, const LineLengths *lines, int width, int p, int *line, int *column);
// `character` put in at p, the rest of the text moved up by one; false when
// the text or p is at the end.  *extent grows to the text's end.
bool insertIntoText(ItemBuffer *item, int p, uint8_t character, int *extent);
// Rebuilds editor.lineLabels from LineLengths and the text.
void buildLineLabels(const LineLengths *lines, const ItemBuffer *item);
// Text cell of the text area's first row and column for the current mode.
int editorOriginColumn();
int editorOriginRow();
// Rows of the text area for the current mode.
int editorTextRows();

// Edits the text of `item` in place with its `lines`; no byte beyond position
// 383 is ever looked at.  column, row and line are in/out; width is
// the display line width W (32, 26 in the Schedule).  Returns the new extent,
// or -1 for the search line's hand-over.  *endKey is the KeyCode that ended
// the call, or -1 with *endedByMouse = 1 for a click (the caller decodes the
// click at the last mouse position).
int editText(int *column, int *row, int *line, int extent, int width, int *endKey,
             int *endedByMouse, LineLengths *lines, ItemBuffer *item);
