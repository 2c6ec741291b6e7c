// The names of the data set's files: one base name (drive, directory and
// file name, no extension) gives the nine data and mark files, the calendar
// and the title file.  "0 FILE CHANGE" changes the base name; a mode that
// cannot load the new files puts the previous one back.
#pragma once

constexpr int kDataSetPathSize = 34;  // a path slot; the path is at most 31 characters and a NUL
constexpr int kBaseNameLimit = 27;    // so that BASE.EXT fits in 32 bytes with its NUL
constexpr int kFileNamePartLimit = 8;  // the file name part of a DOS name
constexpr const char *kDefaultBaseName = "PQDTOOL";

enum DataSetFile : int {
  kFileTel, kFileTmk, kFileBsi, kFileBmk, kFileMem, kFileMmk, kFileSch, kFileSmk, kFileCal,
  kDataSetFileCount
};

// The secret area's files of the four modes it holds (Telephone, Business
// card, Memo, Schedule: ModeId - 1).  Fixed names: FILE CHANGE does not move them.
constexpr int kSecretModes = 4;
inline constexpr const char *kSecretDataFiles[kSecretModes] = {"PQD@SEC.TEL", "PQD@SEC.BSI", "PQD@SEC.MEM",
                                                               "PQD@SEC.SCH"};
inline constexpr const char *kSecretMarkFiles[kSecretModes] = {"PQD@SEC.TMK", "PQD@SEC.BMK", "PQD@SEC.MMK",
                                                               "PQD@SEC.SMK"};

struct DataSetNames {
  char baseName[kDataSetPathSize] = "PQDTOOL";
  char previousBaseName[kDataSetPathSize] = "PQDTOOL";
  char paths[kDataSetFileCount][kDataSetPathSize] = {};
  char titlePath[kDataSetPathSize] = {};  // BASE.NAM, the FREE titles
};
extern DataSetNames dataSetNames;
void resetDataSetNames();  // back to PQDTOOL with its nine paths

// Gives every path the new base name and keeps the old one as the previous
// one.  -1 (nothing changes) for an empty name or one over kBaseNameLimit.
int setDataSetBaseName(const char *baseName);
// After a failed reopening: the previous base name comes back.
void restorePreviousBaseName();
const char *dataSetPath(int file);
const char *titleFilePath();

// The base name a typed file name stands for: cut at its first ".", split
// into drive, directory and file name, the file name cut to 8 characters, a
// run of leading backslashes kept as one.  0, or -1 when no file name is
// left or the result is over kBaseNameLimit.
int baseNameFromTyped(const char *typed, char *baseName, int size);
