// The data set of one mode, opened and closed by the exchange itself: the
// all-data transmit walks every mode's files, and the receive switches to
// the files of each mode whose items arrive.  Inside the secret area the
// card and schedule files are the secret ones; the calendar file is always
// the one of the data set.
#pragma once

// 0, or -1 (shown) with nothing open.
int openModeData(int mode);
// Closes what openModeData opened; with `changed`, saves it first (the
// calendar file is written).  0, or -1 when the save failed (shown).
int closeModeData(int mode, bool changed);
