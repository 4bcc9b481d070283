/*
 * Reduces a topic's HTML to its title and its lower-case words. ExtractTopicText copies characters
 * into a title or a text buffer, depending on the tag it is inside, decodes entities on the way
 * and leaves out comments, scripts and style sheets. SplitWords then cuts both buffers; it is
 * public because queries must be cut by the same rules.
 */
#include "TopicText.h"

#include <cstdlib>

namespace {

// Takes an unsigned char because a plain char may be negative above 127 and would miss the last
// test.
bool IsWordByte(unsigned char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' ||
           c >= 0x80;
}

// `word` must be in lower case, as only the text is folded, and `at` must not lie past the end or
// the subtraction wraps.
bool StartsWithNoCase(std::string_view text, std::size_t at, std::string_view word)
{
    if (text.size() - at < word.size())
        return false;
    for (std::size_t i = 0; i < word.size(); ++i) {
        char c = text[at + i];
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
        if (c != word[i])
            return false;
    }
    return true;
}

// The character an entity at `at` ('&') stands for, and where it ends; a blank for the ones
// that are no part of a word.
std::size_t DecodeEntity(std::string_view html, std::size_t at, std::string& out)
{
    std::size_t end = html.find(';', at);
    if (end == std::string_view::npos || end - at > 10) {
        // With no semicolon near, only the '&' is consumed and what follows is read as ordinary
        // text.
        out += '&';
        return at + 1;
    }
    std::string_view name = html.substr(at + 1, end - at - 1);
    if (name == "amp")
        out += '&';
    else if (name == "lt")
        out += '<';
    else if (name == "gt")
        out += '>';
    else if (name == "quot")
        out += '"';
    else if (name == "apos")
        out += '\'';
    else if (!name.empty() && name[0] == '#') {
        bool hex = name.size() > 1 && (name[1] == 'x' || name[1] == 'X');
        // "&#x41;" is read from its third character in base 16 and gives 'A'; unreadable digits
        // give 0 and so a blank.
        long code = std::strtol(std::string(name.substr(hex ? 2 : 1)).c_str(), nullptr, hex ? 16 : 10);
        out += code > 0 && code < 128 ? static_cast<char>(code) : ' ';
    } else
        out += ' ';
    return end + 1;
}

}  // namespace

std::vector<std::string> SplitWords(std::string_view text)
{
    std::vector<std::string> words;
    std::string word;
    for (char ch : text) {
        auto c = static_cast<unsigned char>(ch);
        if (IsWordByte(c)) {
            word += c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : ch;
        } else if (!word.empty()) {
            words.push_back(std::move(word));
            // A moved-from string has no certain content, so it is emptied before the next word.
            word.clear();
        }
    }
    // Text that ends in a word has no separator to push it.
    if (!word.empty())
        words.push_back(std::move(word));
    return words;
}

TopicText ExtractTopicText(std::string_view html)
{
    std::string text;
    std::string title;
    bool inTitle = false;
    std::size_t i = 0;
    while (i < html.size()) {
        char c = html[i];
        if (c == '<') {
            if (html.compare(i, 4, "<!--") == 0) {
                std::size_t end = html.find("-->", i + 4);
                i = end == std::string_view::npos ? html.size() : end + 3;
                continue;
            }
            std::size_t end = html.find('>', i);
            // A tag that is never closed ends the reading; the text collected before it is kept.
            if (end == std::string_view::npos)
                break;
            // The text of scripts and style sheets is not for reading.
            for (std::string_view hidden : {"script", "style"}) {
                if (StartsWithNoCase(html, i + 1, hidden)) {
                    std::string close = "</" + std::string(hidden);
                    // The search goes from "</" to "</" until the matching end tag, so a '<'
                    // inside a script is not taken for a tag. Without an end tag, `end` becomes
                    // the last byte and the outer loop finishes.
                    std::size_t stop = end;
                    while ((stop = html.find("</", stop)) != std::string_view::npos &&
                           !StartsWithNoCase(html, stop, close))
                        stop += 2;
                    end = stop == std::string_view::npos ? html.size() - 1 : html.find('>', stop);
                    if (end == std::string_view::npos)
                        end = html.size() - 1;
                }
            }
            if (StartsWithNoCase(html, i + 1, "title"))
                inTitle = true;
            else if (StartsWithNoCase(html, i + 1, "/title"))
                inTitle = false;
            // A tag separates words: "<td>a</td><td>b</td>" gives "a" and "b", not "ab".
            text += ' ';
            i = end + 1;
            continue;
        }
        std::string& into = inTitle ? title : text;
        if (c == '&')
            i = DecodeEntity(html, i, into);
        else {
            into += c;
            ++i;
        }
    }
    TopicText topic;
    // The title's words count as words of the topic; the blank keeps its last word apart from the
    // first of the text.
    topic.words = SplitWords(title + " " + text);
    // Titles show on one line, without the white space of the source.
    for (char c : title) {
        // A run of white space becomes one blank and none is put in front, so "\n Commit\n  window
        // " ends as "Commit window" once the last blank is cut off below.
        bool blank = c == ' ' || c == '\t' || c == '\n' || c == '\r';
        if (!blank)
            topic.title += c;
        else if (!topic.title.empty() && topic.title.back() != ' ')
            topic.title += ' ';
    }
    while (!topic.title.empty() && topic.title.back() == ' ')
        topic.title.pop_back();
    return topic;
}
