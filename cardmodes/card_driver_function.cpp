// What the driver does with the entry chosen in the FUNCTION menu.
#include <algorithm>

#include "cardmodes/card_driver.h"
#include "frame/frame_state.h"
#include "function/function_menu.h"
#include "function/multi_edit.h"
#include "output/file_convert.h"
#include "store/items.h"

namespace {

bool itemShown() { return cardDriver.panelView == kPanelItem && cardDriver.current > 0; }

void deleteCurrentItem() {
  const int position = cardDriver.current - 1;
  if (deleteItem(position) != 0) {
    return;
  }
  const int count = itemStore.itemCount;
  if (count == 0) {
    showHomeView();
    return;
  }
  // The next item takes the deleted one's place; after the last one, the
  // new last one.
  const int next = std::min(position, count - 1);
  int top = cardDriver.listView == kListIndex ? cardDriver.top : next;
  if (next < top || next >= top + frameState.listLines) {
    top = next;
  }
  showIndexAround(top, next, 1);
}

void insertCode(int code) {
  if (code == 0) {
    return;
  }
  if (inputOpen() || searchLineOpen()) {
    insertCharacterAtCursor(static_cast<uint8_t>(code));
  } else {
    startTyping(code);
  }
}

// The operation works in the two panels of the frame; afterwards the input
// and any result list are gone and the home view is drawn again.
int runMultipleEdit() {
  closeResults();
  drawCardFrame();
  const int result = multipleDataItemEdit(cardDriver.table->labels);
  resetInputState();
  showHomeView();
  return result != 0 ? obeyModeChoice(result) : 0;
}

}  // namespace

int runFunctionCommand() {
  const bool editing = inputOpen() && cardDriver.extent > 0;
  const int entry = functionMenu(editing ? kMenuEditing : cardDriver.table->mode);
  switch (entry) {
    case kFnUnmarkedDelete:
      deleteUnmarkedItems();
      showHomeView();
      break;
    case kFnDataItemEdit:
    case kFnDataItemCopy:
      if (itemShown()) {
        openInputWithItem(cardDriver.current - 1, entry == kFnDataItemCopy);
      }
      break;
    case kFnIndividualDelete:
      if (itemShown()) {
        deleteCurrentItem();
      }
      break;
    case kFnCode:
      insertCode(functionMenuState.chosenCode);
      break;
    case kFnToSecretArea:
    case kFnToOpenArea:
      if (itemShown()) {
        transferCurrentItem(entry == kFnToOpenArea);
      }
      break;
    case kFnMultipleEdit:
      if (cardDriver.table->labels != nullptr && cardDriver.table->fieldCount == kMultiEditFields) {
        return runMultipleEdit();
      }
      break;
    case kFnFileChange:
      changeDataSetFiles();
      showHomeView();
      break;
    case kFnFileConvert:
      convertSelectItems = selectItemsForConvert;
      fileConvert(cardDriver.table->mode, cardDriver.dataPanelShown);
      showHomeView();
      break;
    case kFnDataCommunication:
      return runDataCommunication();
    default:
      // The entries whose operations are not part of this mode yet close the
      // menu and change nothing.
      break;
  }
  return 0;
}
