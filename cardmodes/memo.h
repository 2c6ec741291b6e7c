// The Memo: free-text notes kept in the order the user gives them, shown as
// one continuous column of text in which the memos follow one another.  Run
// by the card mode driver; the index panel stays whole and the text takes
// the search panel's place.
#pragma once
#include <cstdint>

#include "cardmodes/card_mode.h"

constexpr int kMemoLimit = 15000;

extern CardModeTable memoMode;

// The memo column (memo_column.cpp), for the mode table.
extern const CardViewHooks memoViews;
