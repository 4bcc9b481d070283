/*
 * Keeps one tree of keys per root, and finds, adds and removes keys and values in it. Name
 * comparisons all go through one fixed fold table, so the map of children and the linear search
 * through values agree on which names are equal. A path is split into names first, and RegHive
 * then walks them from a root, one key at a time. Each key owns its children, so removing one
 * frees everything below it.
 */
#include "platform/registry/RegistryTree.h"

#include <algorithm>

namespace {

// Upper case of code page 1252, fixed: the registry must not change with the character table.
constexpr unsigned char FoldByte(unsigned char c)
{
    if (c >= 'a' && c <= 'z')
        return static_cast<unsigned char>(c - 0x20);
    // The accented capitals lie 0x20 below their small letters: 0xE9 becomes 0xC9. 0xF7 is the
    // division sign and would turn into the multiplication sign 0xD7, so it stays.
    if (c >= 0xE0 && c <= 0xFE && c != 0xF7)
        return static_cast<unsigned char>(c - 0x20);
    switch (c) {
    case 0x9A: return 0x8A;  // s caron
    case 0x9C: return 0x8C;  // oe
    case 0x9E: return 0x8E;  // z caron
    case 0xFF: return 0x9F;  // y diaeresis
    default: return c;
    }
}

struct FoldTable {
    unsigned char map[256];
    constexpr FoldTable() : map()
    {
        for (int c = 0; c < 256; ++c)
            map[c] = FoldByte(static_cast<unsigned char>(c));
    }
};
constexpr FoldTable kFold;

inline unsigned char FoldName(unsigned char c) { return kFold.map[c]; }

// The first folded byte that differs decides; when one name is the start of the other, the shorter
// sorts first, so "Soft" comes before "Software".
int CompareNames(std::string_view a, std::string_view b)
{
    std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        unsigned char x = FoldName(static_cast<unsigned char>(a[i]));
        unsigned char y = FoldName(static_cast<unsigned char>(b[i]));
        if (x != y)
            return x < y ? -1 : 1;
    }
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace

bool RegNameLess::operator()(std::string_view a, std::string_view b) const { return CompareNames(a, b) < 0; }

bool SameRegName(std::string_view a, std::string_view b) { return CompareNames(a, b) == 0; }

RegKey* RegKey::Find(std::string_view child) const
{
    auto it = children.find(child);
    return it == children.end() ? nullptr : it->second.get();
}

// An existing child keeps its spelling: asking for "SIFTON" when "Sifton" is there returns that
// key unchanged.
RegKey& RegKey::Child(std::string_view child)
{
    auto it = children.find(child);
    if (it == children.end())
        it = children.emplace(std::string(child), std::make_unique<RegKey>(std::string(child))).first;
    return *it->second;
}

bool RegKey::Remove(std::string_view child)
{
    auto it = children.find(child);
    if (it == children.end())
        return false;
    children.erase(it);
    return true;
}

const RegValue* RegKey::FindValue(std::string_view valueName) const
{
    for (const RegValue& value : values)
        if (SameRegName(value.name, valueName))
            return &value;
    return nullptr;
}

// Overwriting keeps the value's place and the spelling of its name. A new value goes to the end,
// which may move the vector and leave pointers from FindValue dangling.
void RegKey::SetValue(std::string_view valueName, std::uint32_t type, std::string data)
{
    for (RegValue& value : values) {
        if (SameRegName(value.name, valueName)) {
            value.type = type;
            value.data = std::move(data);
            return;
        }
    }
    values.push_back(RegValue{std::string(valueName), type, std::move(data)});
}

bool RegKey::RemoveValue(std::string_view valueName)
{
    auto it = std::find_if(values.begin(), values.end(),
                           [&](const RegValue& value) { return SameRegName(value.name, valueName); });
    if (it == values.end())
        return false;
    values.erase(it);
    return true;
}

bool SplitRegPath(std::string_view text, RegPath& path)
{
    path.clear();
    if (!text.empty() && text.back() == '\\')
        text.remove_suffix(1);
    if (text.empty())
        return true;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find('\\', start);
        std::string_view part = text.substr(start, end == std::string_view::npos ? end : end - start);
        // Two backslashes in a row after "A" end here, with `path` already holding "A". A text of
        // one backslash was trimmed to nothing above and gives the empty path, which means the
        // root.
        if (part.empty())
            return false;
        path.emplace_back(part);
        if (end == std::string_view::npos)
            return true;
        start = end + 1;
    }
}

std::string JoinRegPath(const RegPath& path)
{
    std::string text;
    for (const std::string& part : path) {
        if (!text.empty())
            text += '\\';
        text += part;
    }
    return text;
}

RegKey* RegHive::Find(int root, const RegPath& path)
{
    RegKey* key = &roots[static_cast<std::size_t>(root)];
    for (const std::string& part : path) {
        key = key->Find(part);
        if (!key)
            return nullptr;
    }
    return key;
}

RegKey& RegHive::Create(int root, const RegPath& path)
{
    RegKey* key = &roots[static_cast<std::size_t>(root)];
    for (const std::string& part : path)
        key = &key->Child(part);
    return *key;
}

bool RegHive::Remove(int root, const RegPath& path)
{
    if (path.empty())
        return false;
    RegPath parentPath(path.begin(), path.end() - 1);
    // Find and not Create, so that removing a missing key adds no parents on the way.
    RegKey* parent = Find(root, parentPath);
    return parent && parent->Remove(path.back());
}

void RegHive::Clear()
{
    for (RegKey& root : roots)
        root = RegKey();
}
