// A memo as a plain UTF-8 text file (UID.txt in a directory): its lines as
// lines, LF at the end of each.
#pragma once
#include <string>

#include "formats/organizer_data.h"

std::string writeMemoText(const CardItem &memo);
// A text file as a memo: CR LF, CR or LF end lines, the last line end is
// not part of the memo.  False with the reason when it cannot be one.
bool readMemoText(const std::string &input, CardItem *memo, std::string *why, int *changes);
