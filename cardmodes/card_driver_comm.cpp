// "3 DATA COMMUNICATION" in the card modes: the DATA COMMUNICATION menu with
// the selection list over the index, and leaving the mode for a receive or
// the all-data transmit that the main loop runs.
#include "cardmodes/card_driver.h"
#include "comm/data_comm.h"
#include "frame/frame_state.h"
#include "frame/mainscreen.h"
#include "output/file_convert.h"
#include "output/print.h"
#include "screen/graphics.h"
#include "store/items.h"

namespace {

constexpr uint8_t kMarkSymbol = 16;

SelectionList *shownSelection = nullptr;

// The symbol before an index line: the choice symbol while selected, else
// the mark symbol or a blank.
void drawChoiceSymbol(int position) {
  const int row = 4 + position - cardDriver.top;
  if (row < 4 || row >= 4 + frameState.listLines) {
    return;
  }
  const int background = position + 1 == cardDriver.current ? kBlue : kBlack;
  char symbol[2] = {' ', '\0'};
  if (shownSelection != nullptr && selectionHas(shownSelection, position)) {
    symbol[0] = static_cast<char>(pickTexts.selectionGlyph);
  } else if (markFlag(position) != 0) {
    symbol[0] = static_cast<char>(kMarkSymbol);
  }
  drawText(8, cellBottom(row), symbol, kWhite, background);
}

void drawChoiceSymbols() {
  for (int i = 0; i < frameState.listLines && cardDriver.top + i < itemStore.itemCount; ++i) {
    drawChoiceSymbol(cardDriver.top + i);
  }
}

void clearPrompt() { printAt(36, transmitPromptRow(), "                             ", kWhite, kBlack); }

// SET picks the item under the cursor, Enter sends the picked ones.
int selectItems(SelectionList *list) {
  if (itemStore.itemCount == 0) {
    return 0;
  }
  *list = SelectionList{};
  shownSelection = list;
  if (cardDriver.listView != kListIndex || cardDriver.current == 0) {
    showIndexAround(0, 0, 1);
  }
  drawChoiceSymbols();
  printAt(36, transmitPromptRow(), pickTexts.prompt, kWhite, kBlack);
  int result = -1;
  while (result < 0) {
    MenuChoice choice;
    const KeyCode key = nextMenuEvent(&choice);
    const int clicked = key == 0 ? transmitPromptClick(input.mousePosition) : -1;
    if (answersNo(key, choice) || clicked == 0) {
      result = 0;
    } else if (answersYes(key, choice) || clicked == 1) {
      if (list->count > 0) {
        result = 1;
      }
    } else if (choice.command == kCommandSet && cardDriver.current > 0) {
      toggleSelection(list, cardDriver.current - 1);
      drawChoiceSymbol(cardDriver.current - 1);
    } else if (choice.scroll >= 1 && choice.scroll <= 4) {
      if (key == 0) {
        flashScrollButton(choice.scroll);
      }
      moveInIndex(choice.scroll);
      drawChoiceSymbols();
      printAt(36, transmitPromptRow(), pickTexts.prompt, kWhite, kBlack);
    } else if (key == 0 && clickIndexLine(input.mousePosition) != 0) {
      drawChoiceSymbols();
    }
  }
  shownSelection = nullptr;
  clearPrompt();
  return result;
}

// The selection list with another caller's prompt and glyph (PRINT, FILE
// CONVERT), its picks handed over as plain positions.
int selectItemsFor(const char *prompt, int glyph, int *positions, int *count, int limit) {
  const PickTexts kept = pickTexts;
  pickTexts.prompt = prompt;
  pickTexts.selectionGlyph = static_cast<uint8_t>(glyph);
  SelectionList list;
  const int result = selectItems(&list);
  pickTexts = kept;
  *count = 0;
  for (int i = 0; i < list.count && *count < limit; ++i) {
    positions[(*count)++] = list.positions[i];
  }
  return result;
}

void printCardMode() {
  PrintPickers pickers;
  pickers.selectItems = selectItemsFor;
  pickers.dataPanelShown = cardDriver.dataPanelShown;
  printMenu(cardDriver.table->mode, pickers);
}

void redrawModeScreen() {
  if (cardDriver.listView == kListIndex && cardDriver.current > 0 && cardDriver.current <= itemStore.itemCount) {
    showIndexAround(cardDriver.top, cardDriver.current - 1, 1);
  } else {
    showHomeView();
  }
}

}  // namespace

int runDataCommunication() {
  DataCommunicationHooks hooks;
  hooks.selectItems = selectItems;
  hooks.print = printCardMode;
  hooks.dataPanelShown = cardDriver.dataPanelShown;
  const int mode = cardDriver.table->mode;
  const int result = dataCommunicationMenu(mode, &hooks);
  if (result == kCommNothing) {
    redrawModeScreen();
    return 0;
  }
  // The exchange runs from the main loop on closed files.
  if (saveStore() != 0) {
    frameState.receiveRequested = 0;
    frameState.transmitAllRequested = 0;
    showHomeView();
    return 0;
  }
  closeStore();
  return mode;
}

int selectItemsForConvert(const char *prompt, int glyph, int *positions, int *count, int limit) {
  return selectItemsFor(prompt, glyph, positions, count, limit);
}
