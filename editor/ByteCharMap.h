#pragma once
// The characters that 8-bit documents are shown with: every byte 0-255 is one character and
// back, without loss. Bytes that code page 1252 defines are its characters; the five it leaves
// undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) are the C1 control characters of the same value.

#include <cstdint>

// The character shown for `byte`.
char16_t CharOfByte(unsigned char byte);

// The byte that stands for `ch`, or -1 when no byte does.
int ByteOfChar(char16_t ch);
