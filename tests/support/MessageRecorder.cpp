/*
 * Swaps in a presenter that logs each message and picks its reply, then restores the earlier one
 * on destruction, so nested recorders must end in reverse order.
 */
#include "MessageRecorder.h"

MessageRecorder::MessageRecorder()
{
    previous = SetMessagePresenter([this](const MessageRequest& request) {
        messages.push_back(request);
        if (!answers.empty()) {
            // Any message uses up a queued answer, even one that asks nothing.
            int answer = answers.front();
            answers.pop_front();
            return answer;
        }
        return DefaultAnswer(request.style);
    });
}

MessageRecorder::~MessageRecorder()
{
    SetMessagePresenter(previous);
}

void MessageRecorder::Answer(std::initializer_list<int> values)
{
    answers.insert(answers.end(), values.begin(), values.end());
}

std::vector<std::string> MessageRecorder::Texts() const
{
    std::vector<std::string> texts;
    for (const auto& m : messages)
        texts.push_back(m.text);
    return texts;
}
