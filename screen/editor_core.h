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

// A session on the caller's cursor, text and results (editText's arguments),
// with the default rules; the caller sets the rest before running it.
EditSession editSessionOf(int *column, int *row, int *line, int extent, int width, int *endKey,
                          int *endedByMouse, LineLengths *lines, ItemBuffer *item);
// Runs the editor loop; the new extent, or -1 for the search line's hand-over.
int runEditSession(EditSession &session);
