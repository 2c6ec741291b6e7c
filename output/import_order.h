// Where "1 To PQD" puts each new Telephone item: the same place that the
// item store's own search finds, worked out mostly from the first bytes of
// every item kept in memory for the length of the import, so that a large
// import does not read a page of the data file for each step of each search.
#pragma once
#include <cstdint>

#include "store/itemtext.h"

// Reads the first bytes of every item of the open data set.  0, or -1 when
// a record could not be read (the import then stores through appendItem).
int beginImportOrder();
// Whether the items were in order when the import began (a data set from
// elsewhere may not be): only then do many items placed at once take the
// places that one at a time would give them.
bool importOrderSorted();
// The position the store's binary search gives for `text`: 0 with
// *position set, or -1 when a record could not be read.
int importInsertPosition(const uint8_t *text, int *position);
// The new item went into record `recordIndex`.
void noteImportedRecord(int recordIndex, const uint8_t *text);
// For a data set in order: the display position each of `count` new items
// takes when they are stored one by one in their order, in the order of the
// items then stored (distinct, 0 .. N+count-1).  0, or -1 when a record
// could not be read.
int importBatchPositions(const uint8_t (*records)[kItemSize], int count, int16_t *positions);
// Those items went into records N .. N+count-1 at those positions.
void noteImportedBatch(const uint8_t (*records)[kItemSize], const int16_t *positions, int count);
