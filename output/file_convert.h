// FILE CONVERT ("8 FILE CONVERT" of the FUNCTION menu in the Telephone
// directory, the Business card library and the Memo): items to and from
// plain text files.  The screens are in file_convert_screen.cpp and
// file_convert_lengths.cpp; the conversions themselves draw nothing and
// report through convertHooks, which pqdtool fills with its message boxes.
#pragma once
#include <cstdint>

#include "output/text_convert.h"

// What a conversion has to tell the user.
enum ConvertMessage : int {
  kConvertFileNotFound = 1,  // "  FILE NOT FOUND! "
  kConvertFileError = 2,     // "    FILE ERROR! "
  kConvertError = 3,         // "FILE CONVERT ERROR! "
  kConvertDiskFull = 4,      // "    DISK FULL! "
  kConvertShortened = 5,     // memos that lost lines to their titles (count)
  kConvertDataFull = 6,      // the mode is full ("DATA FULL !!")
};

struct ConvertHooks {
  void (*message)(int message, int count) = nullptr;
  // Asked after every line read and every item written: Esc.
  bool (*cancelRequested)() = nullptr;
};
extern ConvertHooks convertHooks;

struct ConvertResult {
  int stored = 0;     // items stored ("1 To PQD") or lines written ("2 From PQD")
  int skipped = 0;    // lines that gave no item
  int shortened = 0;  // memos cut after their last whole line
  int cancelled = 0;  // Esc ended it
  int utf8 = 0;       // the file was read as UTF-8
  int replaced = 0;   // characters of a UTF-8 file the set lacks, given as plain letters
};

// "1 To PQD": the lines of the text file as new items of the open data set
// (mode 1, 2 or 3), until the end of the file, Esc, or a storing failure
// (the items stored before it stay).  0, or -1 after a message.
int importTextFile(const char *dosPath, int mode, const ItemLengths &lengths, int memoTitles,
                   ConvertResult *result);
// "2 From PQD": the items at `positions` (count of them, in that order), or
// every item when positions is null, as quoted lines.  0, or -1 after a
// message; a file that got nothing is not left behind.
int exportTextFile(const char *dosPath, int mode, const int *positions, int count, int memoTitles,
                   ConvertResult *result);

// The typed name as it is used: upper case, ".PRN" added when no "." follows
// its first character.  At most 20 characters are typed.
constexpr int kConvertNameLimit = 20;
constexpr int kConvertPathSize = kConvertNameLimit + 5;
void convertFileName(const char *typed, char *path, int size);
// A name "2 From PQD" never writes over: the settings file, AUTOEXEC.BAT, the
// work file, the secret files and every data, mark, calendar or title file.
bool protectedFileName(const char *path);

// The card modes' selection list over the index, with the caller's prompt
// and selection glyph: 1 with the picked positions in ascending order (at
// most `limit`), 0 when cancelled.  Null: "1 SELECTED DATA ITEMS" is not
// offered.
constexpr int kConvertSelectionLimit = 100;
extern int (*convertSelectItems)(const char *prompt, int glyph, int *positions, int *count, int limit);

// The operation of FUNCTION entry 14 for the mode in use; the caller redraws
// the mode screen afterwards.  `dataPanelShown`: the card driver's data panel
// covers the index (the title bar moves there).  0, or -1.
int fileConvert(int mode, int dataPanelShown);

void resetFileConvert();
