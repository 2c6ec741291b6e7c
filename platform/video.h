// Video services the program expects of the EGA and its BIOS: a 640 x 350
// picture of colour numbers, 16 palette registers holding 6-bit rgbRGB values,
// the BIOS character and scroll services in graphics mode, and the graphics
// font vector (interrupt 43h).  Emulates behaviour, not bit planes.
#pragma once
#include <cstdint>

constexpr int kScreenWidth = 640;
constexpr int kScreenHeight = 350;
constexpr int kVideoModeText = 0x03;
constexpr int kVideoModeEga = 0x10;

// Colour number of every pixel, hardware rows from the top (row = 349 - y).
// Writers call videoMarkChanged() so the host presents a new picture.
uint8_t *videoFramebuffer();
void videoMarkChanged();
bool videoTakeChanged();  // host side: true once after each change

// BIOS video service 10h.
int biosGetVideoMode();                       // AH = 0Fh
void biosSetVideoMode(int mode);              // AH = 00h: clears the screen, default palette, BIOS font
void biosSetDisplayPage(int page);            // AH = 05h
int biosDisplayPage();
void biosSetPaletteRegister(int reg, int value);  // AX = 1000h
int biosPaletteRegister(int reg);
// AH = 09h in graphics mode: the glyph from the graphics font vector, set bits
// in colour (attribute & 0Fh), clear bits in colour 0; with bit 7 set the set
// bits are XORed with the colour and the clear bits are left as they are.
void biosWriteCharAttr(int column, int row, uint8_t character, uint8_t attribute);
// AH = 06h with AL = 0: fills the cell window with colour `colour`.
void biosClearWindow(int leftColumn, int topRow, int rightColumn, int bottomRow, uint8_t colour);
int biosReadPixel(int x, int hardwareRow);    // AH = 0Dh; 0 outside the screen

// Interrupt vector 43h: 8 x 14 glyphs, 14 bytes each, top row first, bit 7 leftmost.
void setGraphicsFontVector(const uint8_t *font);
const uint8_t *graphicsFontVector();

// The PC ROM fonts that the BIOS offers (segment F000h).
const uint8_t *romFont8x14();  // 256 x 14 bytes
const uint8_t *romFont8x8();   // 128 x 8 bytes (F000:FA6E)

// Host side: the 6-bit EGA value of a register as 8-bit RGB, as an EGA monitor shows it.
void egaValueToRgb(int value, uint8_t *r, uint8_t *g, uint8_t *b);

void resetVideo();

// Host side: the whole picture as 0x00RRGGBB pixels through the current palette.
void videoFrameToRgb32(uint32_t *pixels);
