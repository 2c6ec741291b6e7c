// The FUNCTION menu (F6) of every mode: a window of numbered operations on
// the current mode's data.  The menu only returns the chosen entry; the mode
// carries it out.  MESSAGE EDIT of the FREE titles, the CODE picker and the
// FILE CHANGE dialog run inside it.
#pragma once
#include <cstdint>

// Entry numbers, as returned.
enum FunctionEntry : int {
  kFnUnmarkedDelete = 0,       // "0 UNMARKED DATA ITEM DELETE" (confirmed)
  kFnMessageEdit = 1,          // handled inside the menu
  kFnMultipleEdit = 2,
  kFnDataCommunication = 3,
  kFnDataItemEdit = 4,
  kFnIndividualDelete = 5,     // confirmed
  kFnDataItemCopy = 6,
  kFnToSecretArea = 7,
  kFnDateChange = 8,
  kFnCode = 9,                 // functionMenuState.chosenCode holds the character (0 none)
  kFnFileChange = 10,          // the base name has been changed (dataSetNames)
  kFnMonthHighlightClear = 11,
  kFnToOpenArea = 12,
  kFnOneMonthClear = 13,       // confirmed
  kFnFileConvert = 14,
  kFunctionEntryCount = 15
};

// The menu's argument besides a ModeId.
constexpr int kMenuSecretScreen = 6;  // the secret area's own screen
constexpr int kMenuEditing = 7;       // a field is being edited: only "9 CODE"

constexpr int kFreeTitleCount = 6;
constexpr int kFreeLabelSize = 16;     // a label: at most 15 characters and a NUL
constexpr int kTitleFieldSize = 32;    // a title in the title file
constexpr int kTitleMaxLength = 30;
constexpr int kTitleRecordSize = 192;  // six titles; record 1 TELEPHONE, 2 BUSINESS CARD

struct FunctionMenuState {
  int chosenCode = 0;  // the character picked with "9 CODE", 0 none
  // Set by the Telephone and Business card modes: their FREE 1 .. FREE 6
  // labels, and the redraw of the data panel's labels when it is shown.
  char (*freeLabels)[kFreeLabelSize] = nullptr;
  void (*redrawLabels)() = nullptr;
};
extern FunctionMenuState functionMenuState;
void resetFunctionMenu();

// mode: the current ModeId, kMenuSecretScreen or kMenuEditing.  Returns the
// chosen entry, or -1 when the user left or cancelled.
int functionMenu(int mode);

// Which of the eight layouts the menu shows, and the entry at a position
// (0 .. 9; -1 for an empty one).  They read the IN state and the secret switch.
int functionLayout(int mode);
int functionLayoutEntry(int mode, int position);
const char *functionEntryText(int entry);

// At the start of TELEPHONE and BUSINESS CARD: the mode's titles from the
// title file into its six FREE labels (which hold their defaults before).
// A title the file leaves empty keeps its label.  0, or -1 when the file
// could not be read (the labels stay as they are).
int loadFreeLabels(int mode, char (*labels)[kFreeLabelSize]);

// The operations that run inside the menu, for the menu and its tests.
int askConfirmation(const char *question, int unmarkedDelete);  // 1 yes, 0 no
void messageEdit(int mode);
int pickCode();          // the code chosen, 0 none
int changeFileName();    // 0 when the base name changed, -1 otherwise
int codeOfPickerIndex(int index);  // 0xA0 + i below 64, 0xA5 + i from 64 on
