/*
 * Turns a memo into UTF-8 text ending in LF and back, refusing input with a NUL or invalid UTF-8
 * and dropping a leading byte order mark before the field conversion.
 */
#include "formats/memo_text.h"

#include "formats/content_lines.h"

std::string writeMemoText(const CardItem &memo) { return fieldToUtf8(splitFields(memo.text, 1)[0]) + "\n"; }

bool readMemoText(const std::string &input, CardItem *memo, std::string *why, int *changes) {
  if (input.find('\0') != std::string::npos || !isValidUtf8(input)) {
    *why = "not a UTF-8 text file";
    return false;
  }
  std::string text = input.compare(0, 3, "\xEF\xBB\xBF") == 0 ? input.substr(3) : input;
  const std::string field = fieldFromUtf8(text, true, changes);
  return cardTextFromFields(kMemos, {field}, &memo->text, why);
}
