/*
 * Shortens a text by cutting out its middle, counting bytes but moving both cuts off UTF-8
 * continuation bytes.
 */
#include "common/MiddleEllipsis.h"

std::string MiddleEllipsis(const std::string& text, std::size_t most)
{
    // Below 5 there is no room for the dots and a byte at each end.
    if (text.size() <= most || most < 5)
        return text.size() <= most ? text : text.substr(0, most);
    // A most of 10 keeps 7 bytes: 3 in front, 4 behind.
    const std::size_t kept = most - 3;
    std::size_t head = kept / 2;
    std::size_t tail = kept - head;
    // Not inside a UTF-8 character.
    while (head > 0 && (static_cast<unsigned char>(text[head]) & 0xC0) == 0x80)
        --head;
    std::size_t from = text.size() - tail;
    while (from < text.size() && (static_cast<unsigned char>(text[from]) & 0xC0) == 0x80)
        ++from;
    return text.substr(0, head) + "..." + text.substr(from);
}
