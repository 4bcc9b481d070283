#pragma once
// Replaces the message presenter for the lifetime of the object: every message is recorded,
// and questions are answered from a queue of answers (then with the box's default button).

#include <deque>
#include <string>
#include <vector>

#include "platform/MessagePresenter.h"

class MessageRecorder {
public:
    MessageRecorder();
    ~MessageRecorder();
    MessageRecorder(const MessageRecorder&) = delete;
    MessageRecorder& operator=(const MessageRecorder&) = delete;

    // Answers the next questions with these values, in order.
    void Answer(std::initializer_list<int> answers);
    std::vector<std::string> Texts() const;
    std::size_t Count() const { return messages.size(); }
    void Clear() { messages.clear(); }

    std::vector<MessageRequest> messages;

private:
    std::deque<int> answers;
    MessagePresenter previous;
};
