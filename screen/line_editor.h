// The line editor (one line in place at a fixed cell: file names, FREE
// titles) and the bounded text editor (the field editor with a caller's
// limit in place of 384: the password entry, the multiple data item edit).
#pragma once
#include <cstdint>
#include "store/itemtext.h"

// Mask shown for every character of the password entry (edit kind 1).
constexpr uint8_t kPasswordMask = '*';

// Edits the NUL-terminated `text` of at most n characters shown from
// (column, row); `text` holds n + 1 bytes, and its byte n stays the NUL.
// Returns the result length; *endKey is the KeyCode that ended the call, 0
// when the line was filled, -1 with *endedByMouse = 1 for a click.
int editLine(int column, int row, int startLength, int n, int *endKey, int *endedByMouse,
             uint8_t *text);

// As editText with `limit` (at most 384) in place of 384: positions from the
// limit on are cleared at the start and stay 0.  The text area is at column 36,
// row 6, drawn by the editor itself.  In edit kind 1 (the password entry)
// the text is never shown: every character appears as kPasswordMask.
int editBoundedText(int *column, int *row, int *line, int extent, int width, int *endKey,
                    int *endedByMouse, LineLengths *lines, ItemBuffer *item, int limit);
