// The card mode driver's own state and the pieces its files share; nothing
// outside cardmodes/ includes this.
#pragma once
#include <cstdint>

#include "cardmodes/card_mode.h"
#include "screen/input.h"

enum CardListView : int16_t { kListHome = 0, kListIndex = 1, kListResults = 2 };
enum CardPanelView : int16_t { kPanelSearch = 0, kPanelItem = 1, kPanelInput = 2 };
enum CardIndexOrder : int16_t { kOrderFromTop = 0, kOrderFromEnd = 1 };

struct CardDriverState {
  const CardModeTable *table = nullptr;
  // What the index panel shows, and what the right-hand panel shows.
  int16_t listView = kListHome;
  int16_t panelView = kPanelSearch;
  // The search line is being typed in the search panel.
  int16_t searchLineActive = 0;
  // The data input is being typed in the data panel (IN state).
  int16_t inputActive = 0;
  int top = 0;         // display position of the first index line shown
  int current = 0;     // 1-based display position of the item shown, 0 none
  int16_t indexOrder = kOrderFromTop;
  int16_t dataPanelShown = 0;  // the index lines are cut to 15 characters
  int editedPosition = -1;     // the item under input, -1 for a new item
  int16_t loadedForEdit = 0;   // by "4 DATA ITEM EDIT" or "6 DATA ITEM COPY": no COMBINE
  int16_t inputMark = 0;
  // The input was opened from a result list with no hit current (the Memo's
  // INSERT SET then stores at the end).
  int16_t openedWithoutHit = 0;
  int16_t shownMark = 0;       // mark flag of the item in the data panel
  int dataFirst = 0;           // first line of the item shown in the data panel
  int dataTotal = 0;           // and its number of lines
  // The field editor's cursor between calls: cell, display line, extent.
  int column = 36, row = 6, line = 0, extent = 0;
  int16_t saveFailed = 0;      // a save on leaving failed once
  int16_t nextMode = 0;        // set when the mode is to end
};
extern CardDriverState cardDriver;
void resetCardDriver();

// One input event: a key (0 for a click), its choices, whether it was a
// click, and a typed character to act on (-1 none).
struct CardEvent {
  KeyCode key = 0;
  MenuChoice choice;
  int byMouse = 0;
  int character = -1;
};

// --- the frame and the panels (card_driver_frame.cpp) ---------------------
void drawCardFrame();           // index panel and search panel, no texts
void drawIndexTitle();          // " I N D E X   "
void drawSearchTitle();         // "SEARCH FOR ?"
void openDataPanel(int inputTitle);  // over the right of the index and the search panel
void setDataPanelTitle(int inputTitle);
void fillLabelColumn();
void clearIndexList();  // the lines of the index panel, as far as they show
void paintIndexRow(int row, int colour);
int indexTextWidth();
// The data panel covers the right part of the index panel (the Memo shows
// its text in the search panel and leaves the index whole).
bool indexCovered();
// The mode shows its text in the search panel, with no label column (Memo).
bool textPanelOnly();
void printBytes(int column, int row, const uint8_t *bytes, int length, int foreground, int background);
void drawMarkSymbol(int x, int y, int marked, int background);

// --- the home view (card_driver_home.cpp) -------------------------------
void showHomeView();
// The home view's counters: a label at column 4 and its count right-aligned
// in five columns; DATA ITEMS and MARKED from `firstRow`, two rows apart.
void printHomeCount(int row, const char *label, int count);
void drawItemCounts(int firstRow);
// The shared item buffer and its line lengths all zero.
void clearItemText();
void clearSearchLine();
void startSearchLine(int character);
void redrawSearchLine();

// --- the index view (card_driver_index.cpp) --------------------------------
void drawIndexPage();
// One index line with its mark symbol, for a record already in hand.
void drawIndexRecord(const uint8_t *record, int mark, int row, int background);
int moveInIndex(int scroll);
int scrollFromHome(int scroll);
// The index from `top` with the item at `position` current; the item shown
// in the data panel only when asked.
void showIndexAround(int top, int position, int openPanel);
// The list view becomes the index from `top`: a result list closes, the
// search line and the input end.
void switchToIndexView(int top);
// The index page drawn by `drawPage` beside an empty search panel.
void showIndexWithoutPanel(void (*drawPage)());
// The highlight to `current` (1-based) with the page from `top`; the right
// panel is left as it is.
void moveIndexHighlight(int current, int top);
int clickIndexLine(ScreenPoint point);

// --- the item view (card_driver_item.cpp) --------------------------------
void loadShownItem(const uint8_t *record, int mark);
void drawItemArea();
void scrollItem(int scroll);
// The item's text scrolled as the plain item view does, and whether a key
// would scroll it at all.
void scrollItemText(int scroll);
bool itemTextScrolls(int scroll);
// Where display line `line` of itemText starts in its text.
int itemLineStart(int line);
// Field `field`'s label right-aligned in the label column on text row `row`;
// nothing for kNoLineLabel or a field the mode has no label for.
void printFieldLabel(int field, int row);

// --- the result list (card_driver_results.cpp) ------------------------------
int runSearchCommand(int command);
void moveInResults(int scroll);
// Closes the list: the current hit (or the first) on the top row of the
// ordinary index, current; the data panel shown only when asked.
void closeResultsToIndex(int openPanel);
void closeResults();
// The highlight of the result list to `slot`, which becomes the current hit;
// the right panel is left as it is.
void moveHitHighlight(int slot);

// --- the input view (card_driver_input.cpp) -------------------------------
void resetInputState();
// A new item under input: empty, starting with `character`, or (for
// kInputKeepText) with the search line typed so far as its first field.
constexpr int kInputEmpty = -1, kInputKeepText = -2;
void openInputView(int character);
void openInputWithItem(int position, int asCopy);
void redrawInput();
void inputNext();
// F4 SET, or (insert) the Memo's F3 INSERT SET.
void inputSet(int insert = 0);
void inputMarkToggle();
// One call of the field editor on the input (or the search line).
void runInputEditor(CardEvent *event, int searchLine);
void installEditorView();
void insertCharacterAtCursor(uint8_t character);

// --- what F4 SET does first in every mode (card_store.cpp) ---------------
bool onlyLineBreaks(const uint8_t *text, int offset, int length);
// Field `field` is missing or holds nothing but line breaks.
bool fieldIsBlank(const uint8_t *text, int field);
// The item under input terminated where its display lines end and cleaned:
// 0, or kStoreKeepInput when it holds the COMBINE separator.
int prepareStoredText();
// F4 SET in a mode filed in name order, once the mode's required fields are
// given: prepareStoredText, then a new item appended in its place (a full
// data set clears the data panel for the store's message) or the edited one
// updated.  The stored position, kStoreKeepInput or kStoreFailed.
int storeSortedItem(int editedPosition, int mark, int limit);

// --- the FUNCTION menu (card_driver_function.cpp) ------------------------
int runFunctionCommand();

// --- the secret area (card_driver_transfer.cpp) ----------------------------
// "7 DATA ITEM TO SECRET AREA" or, inside it, "7 DATA ITEM TO OPEN AREA" for
// the current item; the mode goes on with the item shown where it is now.
void transferCurrentItem(int toOpenArea);
// Each input event, so that SECRET right after CLEAR is known.
void noteInputForSecret(const CardEvent &event);

// --- "3 DATA COMMUNICATION" (card_driver_comm.cpp) -------------------------
// 0 when the mode goes on, or its own ModeId when it is left (files saved
// and closed) for a receive or the all-data transmit.
int runDataCommunication();
// The selection list for FILE CONVERT's SELECTED DATA ITEMS.
int selectItemsForConvert(const char *prompt, int glyph, int *positions, int *count, int limit);

// --- leaving the mode (card_driver_leave.cpp) ----------------------------
// A mode choice: 0 when the mode goes on, else the ModeId that runs next.
int obeyModeChoice(int mode);
int startCardStore();
// After "0 FILE CHANGE" gave the data set a new base name: save, close and
// reopen under the new names, falling back to the old ones, then to the
// default data set.
void changeDataSetFiles();
// F2 IN/OUT.
void switchInOut();

// --- events (card_driver.cpp) ---------------------------------------------
// A line is under typing: the input in the data panel, the search line in
// the search panel.
bool inputOpen();
bool searchLineOpen();
// A typed character with no line under typing: in the IN state it starts a
// new item, else a new search line (from the home view when an item or a
// result list covers the search panel).
void startTyping(int character);
// What a not-found box returned: obeys a mode choice, clears, or starts a new
// search line; 0 when the mode goes on, else the next ModeId.
int afterNotFoundBox(int result);
