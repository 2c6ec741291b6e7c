#include "cardmodes/business_card.h"

#include <cstdio>
#include <cstring>

#include "cardmodes/card_driver.h"
#include "cardmodes/telephone.h"
#include "frame/frame_state.h"
#include "store/file_names.h"
#include "function/function_menu.h"
#include "screen/graphics.h"
#include "store/items.h"
#include "store/search.h"

char businessCardLabels[kBusinessCardFields][kLabelSize] = {};

namespace {

const char *const kDefaultLabels[kBusinessCardFields] = {
    "EMPLOYER",     "NAME",       "TEL NUMBER", "JOB POSITION", "DEPARTMENT", "P.O.BOX", "ADDRESS", "TELEX NUMBER",
    "FAX NUMBER",   "FREE 1",     "FREE 2",     "FREE 3",       "FREE 4",     "FREE 5",  "FREE 6"};

void drawHome() {
  printAtPixel(24, 296, "BUSINESS CARD", kWhite, kCyan);
  printAt(4, 4, "*** BUSINESS CARD LIBRARY ***", kWhite, kBlack);
  printHomeCount(7, "EMPLOYER", countEmployers());
  drawItemCounts(9);
}

int storeInput(int editedPosition, int mark) {
  ItemBuffer &item = itemText.itemBuffer;
  // A card is filed under its employer and its name: both must be given.
  if (fieldIsBlank(item.text, 0) || fieldIsBlank(item.text, 1)) {
    return kStoreKeepInput;
  }
  // The store sets the group head flags of the card and its neighbours.
  return storeSortedItem(editedPosition, mark, kBusinessCardLimit);
}

// A result line lists a card: its NAME with the TEL NUMBER at the right, as
// the Telephone index shows NAME and NUMBER.
void drawResultLine(const uint8_t *record, int /*mark*/, int row, int width, int background) {
  uint8_t fromName[kItemSize] = {};
  const int skip = fieldSpan(record, 0);
  if (skip >= kItemSize) {
    return;
  }
  std::memcpy(fromName, record + skip, kItemSize - skip);
  drawNameNumberLine(fromName, row, width, background);
}

}  // namespace

int countEmployers() {
  int heads = 0;
  for (int p = 0; p < itemStore.itemCount; ++p) {
    heads += groupHeadFlag(p);
  }
  return heads;
}

CardModeTable businessCardMode = [] {
  CardModeTable table;
  table.mode = kModeBusinessCard;
  table.dataFile = kFileBsi;
  table.markFile = kFileBmk;
  table.secretDataPath = kSecretDataFiles[kModeBusinessCard - 1];
  table.secretMarkPath = kSecretMarkFiles[kModeBusinessCard - 1];
  table.storeKind = kStoreBusinessCards;
  table.searchRule = kRuleCardName;
  table.fieldCount = kBusinessCardFields;
  table.combineAllowed = 1;
  table.labels = businessCardLabels;
  table.firstFreeField = kBusinessFirstFreeField;
  table.loadLabels = loadBusinessCardLabels;
  table.drawHome = drawHome;
  table.drawIndexLine = drawResultLine;
  table.storeInput = storeInput;
  table.views = &businessCardViews;
  return table;
}();

void loadBusinessCardLabels() {
  for (int k = 0; k < kBusinessCardFields; ++k) {
    std::snprintf(businessCardLabels[k], kLabelSize, "%s", kDefaultLabels[k]);
  }
  loadFreeLabels(kModeBusinessCard, businessCardLabels + kBusinessFirstFreeField);
}
