// The card mode driver: mode start, the loop that takes one input event after
// the other (from the field editor while a line is typed, else from the
// event reader) and what each key, command and click means in each view.

#include "cardmodes/business_card.h"
#include "cardmodes/card_driver.h"
#include "cardmodes/memo.h"
#include "cardmodes/telephone.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "frame/messages.h"
#include "function/function_menu.h"
#include "screen/editor.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

// Runs one card mode at a time from a mode table, turning each input event into a change of view,
// an edit, a search or the end of the mode. runCardMode starts the mode, then loops: nextEvent
// fetches an event from the open editor or the event reader, and dispatch acts on it. Zero keeps
// the loop going; any other result ends the mode and goes to the caller. The handlers share
// cardDriver, whose listView and panelView decide what the same key does.
CardDriverState cardDriver;

// The table pointer is reset as well, so a caller must set it again before anything uses the mode.
void resetCardDriver() { cardDriver = CardDriverState{}; }

namespace {

const CardModeTable *tableOf(int mode) {
  switch (mode) {
    case kModeTelephone:
      return &telephoneMode;
    case kModeBusinessCard:
      return &businessCardMode;
    case kModeMemo:
      return &memoMode;
    default:
      return nullptr;
  }
}

// --- what the message boxes ask of the mode -----------------------------

void discardDataInput() {
  if (cardDriver.panelView != kPanelInput) {
    return;
  }
  resetInputState();
  redrawInput();
}

void clearEditExtent() { cardDriver.extent = 0; }

// With no text left, the mark goes too, so that it does not pass to the next item typed.
void returnToInput(int /*box*/) {
  if (itemText.itemBuffer.text[0] == 0) {
    cardDriver.inputMark = 0;
  }
  if (cardDriver.panelView == kPanelInput) {
    redrawInput();
  } else if (cardDriver.panelView == kPanelSearch) {
    redrawSearchLine();
  }
}

void startNewSearchLine() {
  clearItemText();
  cardDriver.extent = 0;
  cardDriver.inputMark = 0;
}

// Starting from an empty set keeps hooks of an earlier mode from surviving.
void installMessageHooks() {
  messageHooks = MessageHooks{};
  messageHooks.discardDataInput = discardDataInput;
  messageHooks.clearEditExtent = clearEditExtent;
  messageHooks.returnToInput = returnToInput;
  messageHooks.startNewSearchLine = startNewSearchLine;
}

// After MESSAGE EDIT changed the FREE labels.
void redrawPanelLabels() {
  if (cardDriver.panelView == kPanelItem) {
    drawItemArea();
  } else if (cardDriver.panelView == kPanelInput) {
    redrawInput();
  }
}

// --- mode start -------------------------------------------------------------

// In the secret area too: the SECRET icon lights beside the mode's own, and
// closing the area hands back to the mode whose icon is lit.
void highlightMode(int mode) {
  // The old icon must be handed over before the next line overwrites it.
  highlightModeIcon(mode, frameState.highlightedModeIcon);
  frameState.highlightedModeIcon = static_cast<int16_t>(mode);
}

// The reset comes before the table is set, as it would wipe it. Labels are loaded and hooks
// installed before the first drawing.
void startMode(const CardModeTable *table) {
  resetCardDriver();
  resetSearch();
  cardDriver.table = table;
  if (frameState.searchState != 0) {
    toggleSearchIndicator();
  }
  clearSearchLine();
  resetInputState();
  setStoreKind(table->storeKind);
  if (table->loadLabels != nullptr) {
    table->loadLabels();
  }
  installMessageHooks();
  // A negative firstFreeField means the mode has no FREE labels. For business cards it is 9, so
  // the pointer starts at FREE 1.
  functionMenuState.freeLabels = table->firstFreeField >= 0 ? table->labels + table->firstFreeField : nullptr;
  functionMenuState.redrawLabels = redrawPanelLabels;
  highlightMode(table->mode);
  drawCardFrame();
  startCardStore();
  showHomeView();
  drawKeyBarOfState(itemStore.secretSwitch);
}

void endMode() {
  closeResults();
  messageHooks = MessageHooks{};
  functionMenuState.freeLabels = nullptr;
  functionMenuState.redrawLabels = nullptr;
  setTextCursorVisible(0);
}

}  // namespace

// --- events -----------------------------------------------------------------

bool inputOpen() { return cardDriver.inputActive && cardDriver.panelView == kPanelInput; }

// The flag alone is not enough: once the panel shows something else, the search line no longer
// takes the input.
bool searchLineOpen() { return cardDriver.searchLineActive && cardDriver.panelView == kPanelSearch; }

// With IN on, the character begins input of an item. Otherwise it goes to a search line, after a
// return to the home view if results are listed or another panel is showing.
void startTyping(int character) {
  if (frameState.dataInState != 0) {
    openInputView(character);
    return;
  }
  if (cardDriver.listView == kListResults || cardDriver.panelView != kPanelSearch) {
    showHomeView();
  }
  startSearchLine(character);
}

namespace {

CardEvent nextEvent() {
  CardEvent event;
  if (inputOpen()) {
    runInputEditor(&event, 0);
    return event;
  }
  if (searchLineOpen()) {
    runInputEditor(&event, 1);
    return event;
  }
  event.key = waitModeEvent(&event.choice, &event.byMouse, &event.character);
  return event;
}

bool combineWorks() { return cardDriver.table->combineAllowed != 0 && cardDriver.loadedForEdit == 0; }

// The outcome depends on the state: home with IN off, back from the results to the index with IN
// on, else an empty input.
void clearCommand() {
  if (frameState.dataInState == 0) {
    showHomeView();
    return;
  }
  if (cardDriver.listView == kListResults) {
    closeResultsToIndex(0);
    resetInputState();
    return;
  }
  openInputView(kInputEmpty);
}

}  // namespace

// The indicator is toggled first, so dataInState below is already the new state.
void switchInOut() {
  toggleInIndicator();
  if (frameState.dataInState != 0) {
    // Text typed as a search is kept as the start of the new item. Without such text, only the
    // home view opens an empty input; an index or result list stays as it is.
    const bool typed = cardDriver.panelView == kPanelSearch && itemText.itemBuffer.text[0] != 0;
    if (typed || cardDriver.listView == kListHome) {
      openInputView(typed ? kInputKeepText : kInputEmpty);
    }
    return;
  }
  if (cardDriver.listView == kListResults) {
    closeResultsToIndex(0);
    resetInputState();
    return;
  }
  // Taken before resetInputState, since it decides whether to return to the shown item or go home.
  const bool typed = cardDriver.panelView == kPanelInput && cardDriver.extent > 0;
  cardDriver.inputActive = 0;
  if (!typed && cardDriver.listView == kListIndex && cardDriver.current > 0) {
    resetInputState();
    // current counts from one, with 0 for none, so current 5 is display position 4.
    showIndexAround(cardDriver.top, cardDriver.current - 1, 1);
    return;
  }
  resetInputState();
  showHomeView();
}

namespace {

// Only the search commands and FUNCTION can hand back a nonzero result and so end the mode.
int obeyCommand(int command) {
  switch (command) {
    case kCommandClear:
      clearCommand();
      return 0;
    case kCommandInOut:
      switchInOut();
      return 0;
    case kCommandSearch:
    case kCommandRandomSearch:
      return runSearchCommand(command);
    case kCommandCombine:
      if (combineWorks()) {
        startTyping(kTermSeparator);
      }
      return 0;
    case kCommandFunction:
      return runFunctionCommand();
    case kCommandMark:
      if (inputOpen()) {
        inputMarkToggle();
      }
      return 0;
    case kCommandNext:
      // Where the mode has an insertInput, NEXT stores through inputSet with 1 instead of calling
      // inputNext.
      if (inputOpen() && cardDriver.table->insertInput != nullptr) {
        inputSet(1);
      } else if (inputOpen()) {
        inputNext();
      }
      return 0;
    case kCommandSet:
      if (inputOpen()) {
        inputSet();
      }
      return 0;
    default:
      return 0;  // DATE TIME, Enter and the rest mean nothing here
  }
}

// Codes 1 to 4 move through the list on screen, and 11 to 14 scroll the item in the data panel.
// Any other code, or 11 to 14 without an item shown, does nothing.
int obeyScroll(int scroll) {
  if (scroll >= 1 && scroll <= 4) {
    if (cardDriver.listView == kListResults) {
      moveInResults(scroll);
      return 0;
    }
    if (cardDriver.listView == kListIndex) {
      return moveInIndex(scroll);
    }
    return scrollFromHome(scroll);
  }
  if (scroll >= 11 && scroll <= 14 && cardDriver.panelView == kPanelItem) {
    scrollItem(scroll);
  }
  return 0;
}

// The first part that is set wins: character, mode, command, scroll, then a bare click. A negative
// character means none was typed.
int dispatch(const CardEvent &event) {
  if (event.character >= 0) {
    startTyping(event.character);
    return 0;
  }
  const MenuChoice &choice = event.choice;
  if (choice.mode != 0) {
    return obeyModeChoice(choice.mode);
  }
  if (choice.command != 0) {
    if (event.byMouse) {
      flashCommandBox(choice.command);
    }
    return obeyCommand(choice.command);
  }
  if (choice.scroll != 0) {
    return obeyScroll(choice.scroll);
  }
  if (event.byMouse) {
    clickIndexLine(input.mousePosition);
  }
  return 0;
}

}  // namespace

// 1 to 7 choose a mode, 0 is CLEAR, and 32 upwards is a typed character, so 65 starts a new line
// with A. Other values are ignored.
int afterNotFoundBox(int result) {
  if (result >= 1 && result <= 7) {
    return obeyModeChoice(result);
  }
  if (result == 0) {
    // CLEAR: the search line (or the new item that served as one) is emptied.
    if (frameState.dataInState != 0 && cardDriver.panelView == kPanelInput) {
      openInputView(kInputEmpty);
    } else {
      clearSearchLine();
    }
    return 0;
  }
  if (result >= 32) {
    startTyping(result);
  }
  return 0;
}

int runCardMode(int mode) {
  const CardModeTable *table = tableOf(mode);
  if (table == nullptr) {
    // An unknown mode returns before startMode, so no state or hook has been touched.
    return 7;
  }
  startMode(table);
  for (;;) {
    const CardEvent event = nextEvent();
    noteInputForSecret(event);
    const int next = dispatch(event);
    if (next != 0) {
      // The hooks and label pointers are dropped before the caller can start another mode.
      endMode();
      return next;
    }
  }
}
