// The organizer's character set against Unicode, for everything that moves
// item text to and from UTF-8 (FILE CONVERT, the export and import formats,
// listings in a terminal).  The letters and signs are those the program's
// font draws, so what a user sees on the screen is what another program
// gets.
//
// Towards the organizer, a character the set has becomes its code; any other
// becomes its nearest plain letters (Ł to L, Ж to ZH's "Zh", ligatures
// spelled out, an e followed by a combining accent first composed to é),
// and '?' where no such letter exists.  Every character that did not arrive
// as itself counts as one change, so callers can tell the user.
//
// Bytes of a record that no character stands for (signs the organizer may
// send, damage) leave as code points of the Private Use Area, U+E000 plus
// the byte, and come back as the same byte, so an export and an import give
// the record unchanged.
#pragma once
#include <cstdint>
#include <string>

constexpr uint32_t kPrivateByteBase = 0xE000;

// The character a text byte of a record stands for: printable ASCII as it is,
// the organizer's letters and signs from A0h as Unicode; 0 for the separators,
// the text end and the bytes that stand for nothing.
uint32_t organizerCodePoint(uint8_t code);
// The code of a character the set holds, -1 when it has none.  The ASCII low
// line and grave are drawn but never stored, so they have none either.
int organizerCodeOf(uint32_t codePoint);

// One code point of UTF-8 from `text` (at most `length` bytes): the bytes it
// takes, 0 when the sequence is cut short by the end, -1 when it is not
// UTF-8 (overlong forms, surrogates and values beyond U+10FFFF are not).
int decodeUtf8(const uint8_t *text, int length, uint32_t *codePoint);
void appendUtf8(std::string *out, uint32_t codePoint);

// A record's text bytes (no separators: the caller splits fields and lines)
// as UTF-8; bytes without a character as Private Use code points.
void organizerToUtf8(const uint8_t *text, int length, std::string *out);

// UTF-8 text as organizer codes: composed first (NFC), then each character
// as its code, its nearest plain letters or '?'.  Invalid UTF-8 counts as
// one change a bad sequence and gives '?'.  Control characters are the
// caller's: they are passed through as the same byte value (below 20h) so
// that each reader keeps its own rule for line ends and tabs.  The number of
// characters that did not arrive as themselves.
int utf8ToOrganizer(const char *text, int length, std::string *out);
// The composed form (NFC) of UTF-8 text, in which an e and its combining
// accent are one character; invalid sequences become U+FFFD.
std::string composeUtf8(const char *text, int length);
