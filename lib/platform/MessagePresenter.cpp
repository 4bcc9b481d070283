/*
 * Routes each message to a replaceable function and hands its answer back. Both PresentMessage and
 * PresentRequest end in Present, which prefers the calling thread's presenter and falls back to
 * the process-wide one. The process-wide slot is refilled with the default when given an empty
 * function, because calling an empty one would throw; an empty thread slot just means that the
 * thread has no presenter of its own.
 */
#include "platform/MessagePresenter.h"

#include <cstdio>
#include <utility>

namespace {

int PresentOnStandardError(const MessageRequest& request)
{
    std::fprintf(stderr, "%s: %s\n", request.caption.c_str(), request.text.c_str());
    std::fflush(stderr);
    return DefaultAnswer(request.style);
}

MessagePresenter& CurrentPresenter()
{
    static MessagePresenter presenter = PresentOnStandardError;
    return presenter;
}

MessagePresenter& ThreadPresenter()
{
    thread_local MessagePresenter presenter;
    return presenter;
}

int Present(const MessageRequest& request)
{
    MessagePresenter& own = ThreadPresenter();
    return own ? own(request) : CurrentPresenter()(request);
}

}  // namespace

int DefaultAnswer(unsigned style)
{
    // The row is the button type, so the rows must stay in the order of the MB_ values. Boxes with
    // fewer than three buttons repeat their last answer, so a default of button 3 still gives an
    // answer the box has.
    static const int buttons[][3] = {
        {IDOK, IDOK, IDOK},              // MB_OK
        {IDOK, IDCANCEL, IDCANCEL},      // MB_OKCANCEL
        {IDABORT, IDRETRY, IDIGNORE},    // MB_ABORTRETRYIGNORE
        {IDYES, IDNO, IDCANCEL},         // MB_YESNOCANCEL
        {IDYES, IDNO, IDNO},             // MB_YESNO
        {IDRETRY, IDCANCEL, IDCANCEL},   // MB_RETRYCANCEL
    };
    unsigned type = style & MB_TYPEMASK;
    if (type > MB_RETRYCANCEL)
        type = MB_OK;
    // MB_YESNO with MB_DEFBUTTON2 is 0x104: type 4, button 0x100 >> 8 = 1, so the answer is IDNO.
    unsigned button = (style & MB_DEFMASK) >> 8;
    if (button > 2)
        button = 0;
    return buttons[type][button];
}

MessagePresenter SetMessagePresenter(MessagePresenter presenter)
{
    // The move leaves the slot with unspecified content, so it must be assigned again before
    // anything is presented.
    MessagePresenter previous = std::move(CurrentPresenter());
    CurrentPresenter() = presenter ? std::move(presenter) : MessagePresenter(PresentOnStandardError);
    return previous;
}

MessagePresenter SetThreadMessagePresenter(MessagePresenter presenter)
{
    MessagePresenter previous = std::move(ThreadPresenter());
    ThreadPresenter() = std::move(presenter);
    return previous;
}

int PresentMessage(const char* text, const char* caption, unsigned style, void* owner)
{
    MessageRequest request{text ? text : "", caption ? caption : "", style, owner, {}};
    return Present(request);
}

int PresentRequest(const MessageRequest& request)
{
    return Present(request);
}
