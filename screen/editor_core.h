// The engine shared by editText and editBoundedText: one set of key rules,
// with the bounded editor's differences switched by the session.
#pragma once
#include "screen/editor.h"

struct EditSession {
  int limit = kEditTextSize;  // positions 0 .. limit-1 may hold text
  bool bounded = false;       // the rules of editBoundedText
  bool masked = false;        // the password: every character shown as a mask
  bool schedule = false;      // the Schedule mode's rules
  int originColumn = 36, originRow = 6, rows = 15, width = kCardLineWidth;
  const EditorView *view = nullptr;  // null: the editor draws the text itself
  ItemBuffer *item = nullptr;
  LineLengths *lines = nullptr;
  int *column = nullptr, *row = nullptr, *line = nullptr;
  int extent = 0;
  int *endKey = nullptr, *endedByMouse = nullptr;
};

// Runs the editor loop; the new extent, or -1 for the search line's hand-over.
int runEditSession(EditSession &session);

// One display line in the text area, the way the editor prints it: colour 1
// on 0 from the origin column, separators as their glyphs, blanks to the
// line width.  Nothing when the line's row is outside the text area.
void drawEditLine(const EditSession &session, int line, int firstLine);
