#pragma once
// The searchable words and the title of one HTML topic.

#include <string>
#include <string_view>
#include <vector>

struct TopicText {
    std::string title;               // the text of <title>, entities decoded
    std::vector<std::string> words;  // every word of the visible text, in order, lower case
};

TopicText ExtractTopicText(std::string_view html);

// The words of `text` (letters, digits, '_' and bytes above 127), A-Z folded to lower case.
std::vector<std::string> SplitWords(std::string_view text);
