// The main screen: title line, mode strip, command column, function-key bar,
// IN and SEARCH indicators, the scroll strips and the title box.
#pragma once
#include <cstdint>

constexpr int kScrollStripWidth = 129, kScrollStripHeight = 22;
extern uint8_t scrollStripImage[2850];

void showTitleBox();
void buildIconLabels(int foreground, int background);
void drawModeIcon(int mode, int background);
void highlightModeIcon(int newMode, int oldMode);
int drawCommandColumn(int textColour, int boxColour, int which);
void flashCommandBox(int k);
void drawKeyBar(int page, int foreground, int background);
// A mode opens on the key bar of the state it finds: the IN state's page, or
// in the secret area its page, or the page that stands.
void drawKeyBarOfState(int secretArea);
void toggleInIndicator();
int toggleSearchIndicator();
void flashScrollButton(int scrollChoice);
void buildScrollStrip();
void placeUpperScrollStrip();
void placeLowerScrollStrip();
void drawMainScreen(int foreground, int background, int barDisplayed);
