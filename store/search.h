// The search over the items of a card mode: the search line split into
// terms, the two matching rules (SEARCH: a term at the start of a field;
// RND.SEARCH: a term anywhere, the terms in field order), and the window of
// one screen of hits that slides both ways through the items.
#pragma once
#include <cstdint>

#include "store/itemtext.h"

constexpr int kMaxSearchTerms = 16;
constexpr int kMaxSearchFields = 16;
constexpr int kHitWindowMax = 19;  // one screen of the index at most

enum SearchKind : int16_t { kSearchFieldStart = 1, kSearchAnywhere = 2 };

// Which fields a single-term SEARCH may be found in.
enum SearchRule : int16_t {
  kRuleAnyField = 0,      // Memo, Schedule: any field
  kRuleName = 1,          // Telephone: the term must start field 0 (NAME)
  kRuleCardName = 2,      // Business card: field 0 is skipped, the term must start field 1
};

// Up to 16 NUL-terminated terms in one buffer.
struct SearchTerms {
  uint8_t buffer[kItemSize + kMaxSearchTerms + 1] = {};
  int16_t start[kMaxSearchTerms] = {};   // offset of each term in buffer
  int16_t length[kMaxSearchTerms] = {};
  int16_t count = 0;
};

// Splits the search line: 0x8D separates terms, 0x8E ends the line; the
// sixteenth term stays empty and the text after the fifteenth separator is
// ignored.  Returns the term count (at least 1).
int splitTerms(const uint8_t *line, int length, SearchTerms *terms);

// The matching rules on one record (384 bytes).  Each term needs a field of
// its own.
bool matchesFieldStart(const uint8_t *record, const SearchTerms &terms, int rule);
bool matchesAnywhere(const uint8_t *record, const SearchTerms &terms);

// The same rules on a record held in memory (recordText), for a walk over
// every item.  A term made of bytes that compare only with themselves is
// looked for as bytes first (at the field starts for SEARCH, anywhere for
// RND.SEARCH), and only a record that holds every such term is tested by the
// rules above, so the answer is theirs.  Made once per walk.
enum SearchLook : int16_t {
  kLookAtTextStart = 0,    // a single term in the NAME (Telephone)
  kLookAtSecondField = 1,  // a single term in the card's NAME
  kLookAtFieldStarts = 2,  // SEARCH in any field
  kLookAnywhere = 3,       // RND.SEARCH
};
struct SearchPlan {
  const SearchTerms *terms = nullptr;
  int16_t kind = kSearchFieldStart;
  int16_t rule = kRuleAnyField;
  bool quick = false;  // every term can be looked for as bytes
  int16_t look = kLookAtFieldStarts;
  int16_t lookCount = 0;  // the terms that are not empty
  const uint8_t *lookTerm[kMaxSearchTerms] = {};
  int16_t lookLength[kMaxSearchTerms] = {};
};
SearchPlan planSearch(int kind, const SearchTerms &terms, int rule);
bool matchesHeldRecord(const SearchPlan &plan, const uint8_t *bytes, int length, int textEnd);
// The first position from `from` in `direction` (up to N - 1 or down to 0)
// whose item matches, its record copied to `record` when that is not null;
// -1 when there is none.  A record memory does not hold is read through the
// cache; when that read fails the walk goes on, or with stopAtUnreadable
// gives -2 (the failure has been shown).
int findHit(const SearchPlan &plan, int from, int direction, bool stopAtUnreadable, uint8_t *record);

enum SearchDirection : int16_t { kSearchForward = 1, kSearchBackward = -1 };

// Where collectHits stores what it finds.
struct HitSlots {
  int16_t *position;
  uint8_t *mark;
  uint8_t (*record)[kItemSize];
};

// Walks the display positions from *start (forward up to N - 1, backward down
// to 0), testing each item, and stores each hit until `wanted` are stored.
// *start becomes the position after the last hit in the walking direction,
// or 0 when the walk reached its end.  Returns the number of hits.
int collectHits(int kind, int direction, int *start, int wanted, const SearchTerms &terms, int rule,
                HitSlots slots);

// The window of hits shown as the result list.
struct HitWindow {
  int16_t count = 0;     // hits in the window
  int16_t capacity = 17;  // listLines
  int16_t position[kHitWindowMax] = {};
  uint8_t mark[kHitWindowMax] = {};
  uint8_t record[kHitWindowMax][kItemSize] = {};
  int16_t kind = kSearchFieldStart;
  int16_t rule = kRuleAnyField;
  SearchTerms terms;
  int forward = 0;    // where a forward fetch starts; 0 when the end was reached
  int backward = -1;  // where a backward fetch starts; -1 when the start was reached
  int16_t current = -1;  // slot of the current hit, -1 none
};
extern HitWindow hitWindow;
void resetSearch();

// What a move in the result list did.
enum HitMove : int {
  kHitUnchanged = 0,  // nothing changed
  kHitStepped = 1,    // another hit of the window became current
  kHitSlid = 2,       // the window changed: redraw the list
};

// The first search of a search line: the hits of the first screen.  Returns
// their number; with none the window keeps what it held.  No hit is current.
int startSearch(int kind, const uint8_t *line, int length, int rule, int capacity);
// Shift+Down, Shift+Up, Shift+PgDn, Shift+PgUp in the result list.  The
// previous current slot is left in *previous (-1 none) so the caller can
// repaint its row.
int nextHit(int *previous);
int previousHit(int *previous);
int nextHitPage();
int previousHitPage();
