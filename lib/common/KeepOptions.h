#pragma once
// Passed where an options word is expected: leave the object's options as they are.
constexpr unsigned KeepOptions = 0x40000000;
