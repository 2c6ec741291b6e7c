// The field editor.
#include "screen/editor.h"

EditorState editor;

void resetEditor() { editor = EditorState{}; }
