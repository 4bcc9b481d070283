#pragma once
// The order in which a directory listing hands out its names: letters (of the Latin, Greek and
// Cyrillic alphabets) compare without regard to case, as upper case, and otherwise characters compare by their UTF-16 code units, so that
// "a.txt", "B.txt" and "c.txt" come in that order and "_" sorts after the letters. Names
// that differ only in case (possible here, unlike on a case-blind file system) keep a fixed
// order: by their bytes.
//
// A name is read as UTF-8; a byte that is not part of a well-formed sequence stands for the
// character of the same number (so names in an 8-bit code page still sort sensibly).

#include <string>
#include <string_view>

using NameOrderKey = std::u16string;

// Appends the key `name` sorts by to `keys`: its characters upper-cased, as UTF-16 code units.
void AppendNameOrderKey(std::string_view name, NameOrderKey& keys);

// Whether the name `a` (with its key) comes before `b`.
bool NameOrderLess(std::u16string_view keyA, std::string_view a, std::u16string_view keyB, std::string_view b);
