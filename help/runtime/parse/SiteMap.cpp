/*
 * Reads the lists of a contents or index file in one pass over the tags, ignoring the text between
 * them. A sitemap object starts an entry, its params fill it, and its end tag appends it to the
 * innermost open list, while "ul" and "/ul" move that list down and up. Attributes takes a tag
 * apart and DecodeEntities cleans the values, so the tree holds plain UTF-8 names and normalized
 * paths.
 */
#include "SiteMap.h"

#include <cstdlib>
#include <map>

#include "HelpAddress.h"

namespace {

// Limits the stack of open lists, the root included, and with it the depth of the tree.
constexpr std::size_t maxDepth = 32;

std::string Lower(std::string_view text)
{
    std::string lower(text);
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return lower;
}

std::string DecodeEntities(std::string_view text)
{
    static const std::map<std::string, char> named {
        {"amp", '&'}, {"lt", '<'}, {"gt", '>'}, {"quot", '"'}, {"apos", '\''}, {"nbsp", ' '}};
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        std::size_t end = text[i] == '&' ? text.find(';', i) : std::string_view::npos;
        // An ampersand with no semicolon within 10 bytes is ordinary text and is kept as it
        // stands.
        if (end == std::string_view::npos || end - i > 10) {
            out += text[i];
            continue;
        }
        std::string name(text.substr(i + 1, end - i - 1));
        auto known = named.find(name);
        if (known != named.end()) {
            out += known->second;
        } else if (name.size() > 1 && name[0] == '#') {
            bool hex = name[1] == 'x' || name[1] == 'X';
            // Digits that cannot be read give 0, which turns into '?' below.
            long code = std::strtol(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
            // UTF-8 for any code point, as the viewer reads the file.
            if (code <= 0 || code > 0x10FFFF)
                code = '?';
            if (code < 0x80) {
                out += static_cast<char>(code);
            } else if (code < 0x800) {
                // For "&#233;" (0xE9) the upper bits give 0xC0 | 3 = 0xC3 and the lower six 0x80 |
                // 0x29 = 0xA9.
                out += static_cast<char>(0xC0 | (code >> 6));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else if (code < 0x10000) {
                out += static_cast<char>(0xE0 | (code >> 12));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            } else {
                out += static_cast<char>(0xF0 | (code >> 18));
                out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
                out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
                out += static_cast<char>(0x80 | (code & 0x3F));
            }
        } else {
            // An unknown name is copied whole, with its '&' and ';'.
            out += text.substr(i, end - i + 1);
        }
        i = end;
    }
    return out;
}

// The attributes of a tag's inside ("param name="Local" value='a.htm'"), names in lower case.
std::map<std::string, std::string> Attributes(std::string_view tag)
{
    std::map<std::string, std::string> attributes;
    // Skips the tag's name; a tag without blanks has no attributes, and npos keeps the loop from
    // starting.
    std::size_t i = tag.find_first_of(" \t\r\n");
    while (i < tag.size()) {
        // The slash is skipped too, so the end of "<param ... />" does not become an attribute.
        i = tag.find_first_not_of(" \t\r\n/", i);
        if (i == std::string_view::npos)
            break;
        std::size_t nameEnd = tag.find_first_of(" \t\r\n=", i);
        std::string name = Lower(tag.substr(i, nameEnd - i));
        i = tag.find_first_not_of(" \t\r\n", nameEnd);
        if (i == std::string_view::npos || tag[i] != '=') {
            // An attribute without a value is entered as empty, and `i` already stands at the next
            // one.
            attributes[name];
            continue;
        }
        i = tag.find_first_not_of(" \t\r\n", i + 1);
        if (i == std::string_view::npos)
            break;
        std::size_t valueEnd;
        std::string_view value;
        if (tag[i] == '"' || tag[i] == '\'') {
            // Only the same kind of quote closes the value, so "it's" keeps its apostrophe; if
            // none follows, the value runs to the tag's end.
            valueEnd = tag.find(tag[i], i + 1);
            value = tag.substr(i + 1, (valueEnd == std::string_view::npos ? tag.size() : valueEnd) - i - 1);
            i = valueEnd == std::string_view::npos ? tag.size() : valueEnd + 1;
        } else {
            valueEnd = tag.find_first_of(" \t\r\n", i);
            value = tag.substr(i, valueEnd - i);
            i = valueEnd;
        }
        attributes[name] = DecodeEntities(value);
    }
    return attributes;
}

}  // namespace

std::vector<SiteMapEntry> ParseSiteMap(std::string_view html)
{
    std::vector<SiteMapEntry> root;
    // The lists being filled, innermost last; each is the children of the last entry of the
    // list before it, so the pointers stay valid until that list grows again.
    std::vector<std::vector<SiteMapEntry>*> lists {&root};
    SiteMapEntry entry;
    bool inObject = false;
    std::size_t i = 0;
    while ((i = html.find('<', i)) != std::string_view::npos) {
        if (html.compare(i, 4, "<!--") == 0) {
            std::size_t end = html.find("-->", i);
            i = end == std::string_view::npos ? html.size() : end + 3;
            continue;
        }
        std::size_t end = html.find('>', i);
        if (end == std::string_view::npos)
            break;
        std::string_view tag = html.substr(i + 1, end - i - 1);
        // The search starts at 1, so the slash of "/ul" stays in the name while the one in "br/"
        // ends it.
        std::string name = Lower(tag.substr(0, tag.find_first_of(" \t\r\n/", 1)));
        if (name == "ul") {
            std::vector<SiteMapEntry>& current = *lists.back();
            // Deeper lists than any contents needs stay at the depth reached.
            bool nest = !current.empty() && lists.size() < maxDepth;
            // Without an entry to hang it on, or at the depth limit, the same list is pushed
            // again. The outermost "ul" thus fills the root, and each "/ul" still has something of
            // its own to pop.
            lists.push_back(nest ? &current.back().children : lists.back());
        } else if (name == "/ul") {
            // The root stays, so surplus end tags do no harm and lists.back() is valid throughout.
            if (lists.size() > 1)
                lists.pop_back();
        } else if (name == "object") {
            auto attributes = Attributes(tag);
            inObject = Lower(attributes["type"]) == "text/sitemap";
            entry = {};
        } else if (name == "param" && inObject) {
            auto attributes = Attributes(tag);
            std::string param = Lower(attributes["name"]);
            // The first name counts; later ones in the same object are ignored, whereas each
            // non-empty "local" adds a topic.
            if (param == "name" && entry.name.empty())
                entry.name = attributes["value"];
            else if (param == "local" && !attributes["value"].empty())
                entry.topics.push_back(HelpObjectPath(attributes["value"]));
        } else if (name == "/object" && inObject) {
            inObject = false;
            // Only the innermost list grows, so no list on the stack sits in an entry that this
            // push moves. An entry without a name is dropped along with its topics.
            if (!entry.name.empty())
                lists.back()->push_back(std::move(entry));
            entry = {};
        }
        i = end + 1;
    }
    return root;
}
