#pragma once
#include <string>

// The 640 x 350 screen as shown (palette applied), one PNG pixel per screen
// pixel.  0, or -1 when the file cannot be written.
int writeScreenPng(const std::string &path);
