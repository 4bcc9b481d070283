/*
 * Builds a word index of a help file's topics in memory and answers queries from it. ItirclOpen
 * reads the .htm and .html objects, counts their words per topic number and closes the storage
 * again on return, so a search works on memory alone. ItirclSearch cuts the query with the same
 * SplitWords that cut the topics, which is what lets the two be compared, then intersects the
 * topic sets term by term while adding up the counts. The caller holds the index from ItirclOpen
 * until ItirclClose deletes it.
 */
#include "ItirclApi.h"

#include <algorithm>
#include <cerrno>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "TopicText.h"
#include "itss/ItssFile.h"

struct ItirclIndex {
    struct Topic {
        std::string path;
        std::string title;
    };
    // A topic's number is its position here, and `words` refers to it; reordering or removing
    // entries would break those references.
    std::vector<Topic> topics;
    // word -> (topic number -> occurrences)
    std::map<std::string, std::unordered_map<std::size_t, int>> words;
};

namespace {

// Comes on top of the plain count, since ExtractTopicText already lists the title's words: one
// that stands once in the title and twice in the text scores 3 + 10 = 13.
constexpr int titleWeight = 10;

bool IsTopic(const std::string& path)
{
    std::size_t dot = path.rfind('.');
    if (dot == std::string::npos)
        return false;
    std::string extension = path.substr(dot);
    std::transform(extension.begin(), extension.end(), extension.begin(),
                   [](unsigned char c) { return static_cast<char>(c >= 'A' && c <= 'Z' ? c + 32 : c); });
    return extension == ".htm" || extension == ".html";
}

// Occurrences per topic of one query word; a word ending in '*' takes in every word it begins.
std::unordered_map<std::size_t, int> Occurrences(const ItirclIndex& index, const std::string& word,
                                                 bool prefix)
{
    if (!prefix) {
        auto found = index.words.find(word);
        return found == index.words.end() ? std::unordered_map<std::size_t, int> {} : found->second;
    }
    std::unordered_map<std::size_t, int> all;
    // The map is sorted, so the words with a common beginning are neighbours: "regul" starts at
    // the first word not below it and stops at the first that begins otherwise.
    for (auto it = index.words.lower_bound(word);
         it != index.words.end() && it->first.compare(0, word.size(), word) == 0; ++it)
        for (auto [topic, count] : it->second)
            all[topic] += count;
    return all;
}

}  // namespace

ItirclIndex* ItirclOpen(const char* path)
{
    ItssFile file(path ? path : "");
    if (!file.IsOpen()) {
        errno = file.OpenError();
        return nullptr;
    }
    auto* index = new ItirclIndex;
    for (const std::string& object : file.ObjectPaths()) {
        if (!IsTopic(object))
            continue;
        std::optional<std::string> html = file.Read(object);
        if (!html)
            continue;
        TopicText text = ExtractTopicText(*html);
        // Taken before the push, so it is the new entry's position; skipped objects leave no gap.
        std::size_t number = index->topics.size();
        index->topics.push_back({object, text.title.empty() ? object : text.title});
        for (const std::string& word : text.words)
            ++index->words[word][number];
        // A word of the title says more about the topic than one of its sentences.
        for (const std::string& word : SplitWords(text.title))
            index->words[word][number] += titleWeight;
    }
    return index;
}

void ItirclClose(ItirclIndex* index) { delete index; }

int ItirclSearch(ItirclIndex* index, const char* query, ItirclVisitor visit, void* context)
{
    if (!index) {
        errno = EINVAL;
        return -1;
    }
    // Pieces of the query between blanks; a piece ending in '*' makes its last word a prefix.
    std::vector<std::pair<std::string, bool>> terms;
    std::string_view text = query ? query : "";
    while (!text.empty()) {
        std::size_t blank = text.find_first_of(" \t\r\n");
        std::string_view piece = text.substr(0, blank);
        std::vector<std::string> words = SplitWords(piece);
        // "commit-win*" gives "commit" as a whole word and "win" as a prefix. A run of blanks
        // gives an empty piece without words, so back() is not reached for it.
        for (std::size_t i = 0; i < words.size(); ++i)
            terms.emplace_back(words[i], i + 1 == words.size() && piece.back() == '*');
        text = blank == std::string_view::npos ? std::string_view {} : text.substr(blank + 1);
    }
    if (terms.empty())
        return 0;

    std::unordered_map<std::size_t, int> score = Occurrences(*index, terms[0].first, terms[0].second);
    // A topic must hold every term, so each further term can only shrink the set, and an empty set
    // ends the work early.
    for (std::size_t i = 1; i < terms.size() && !score.empty(); ++i) {
        std::unordered_map<std::size_t, int> more = Occurrences(*index, terms[i].first, terms[i].second);
        for (auto it = score.begin(); it != score.end();) {
            auto found = more.find(it->first);
            if (found == more.end()) {
                it = score.erase(it);
            } else {
                it->second += found->second;
                ++it;
            }
        }
    }
    std::vector<std::pair<std::size_t, int>> ranked(score.begin(), score.end());
    std::sort(ranked.begin(), ranked.end(), [&](const auto& a, const auto& b) {
        if (a.second != b.second)
            return a.second > b.second;
        return index->topics[a.first].title < index->topics[b.first].title;
    });
    // Without a visitor the topics are only counted. The strings handed over belong to the index
    // and end with it.
    if (visit)
        for (auto [topic, count] : ranked)
            visit(index->topics[topic].path.c_str(), index->topics[topic].title.c_str(), context);
    return static_cast<int>(ranked.size());
}
