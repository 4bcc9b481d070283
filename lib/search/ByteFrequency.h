#pragma once
// How common each byte is in ordinary text and source code, as a rank: 0 for the rarest byte,
// 255 for the most common one (the space). Fast scans look first for the rarest bytes of what
// they search for, so that as few places as possible need a closer look.

inline constexpr int kMostCommonByteRank = 255;

int ByteRank(unsigned char c);
