#pragma once
// Shortens a text (a path in a message) to at most `most` bytes by putting "..." in place of
// its middle, so that a message bounded in size keeps the beginning and the end of every name
// it holds instead of being cut.

#include <cstddef>
#include <string>

std::string MiddleEllipsis(const std::string& text, std::size_t most);
