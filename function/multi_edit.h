// MULTIPLE DATA ITEM EDIT of the Business card library: one field changed
// in many cards at once.  The user picks a field, sees every distinct value
// it has across the cards, picks one, edits it, and the new text replaces
// the field in every card that held the old value, the cards moving to their
// new place in the order when the field orders them.
#pragma once
#include <cstdint>

constexpr int kMultiEditFields = 15;

// The operation, from the FUNCTION menu with the business cards open and the
// IN state on.  `labels` are the mode's 15 field labels.  0 when it ended
// with Esc or FUNCTION (the mode then redraws its screen), else the ModeId
// of the mode key that ended it.
int multipleDataItemEdit(const char (*labels)[16]);

// --- the groups and the change, for the operation and its tests ----------

// The distinct non-empty values of `field` (exact bytes), in the order of
// their first card in the index.  The number of groups.
int buildValueGroups(int field);
int valueGroupCount();
// Display position of the first card of group g.
int valueGroupFirst(int g);
// The value of group g (its bytes, no separator) into `value` (384 bytes);
// its length, or -1 when its card cannot be read.
int valueGroupValue(int g, uint8_t *value);

struct MultiEditResult {
  int changed = 0;  // cards that took the new value
  int skipped = 0;  // cards that would have grown past 384 bytes: unchanged
  int failed = 0;   // a write failed (shown); the cards after it unchanged
};
// The new value (its bytes, no separator) into every card whose `field`
// holds exactly the old value of group g.  A value of nothing but line
// breaks changes nothing.  Cards changed in the EMPLOYER or the NAME move to
// their place in the order with their group head flags set again; each card
// is changed by itself, so a crash leaves every card with the old or the new
// value.  The groups are to be built again afterwards.
MultiEditResult applyValueToGroup(int field, int g, const uint8_t *value, int length);
