#include "FuzzSupport.h"

#include <cstdio>
#include <cstdlib>

#include "platform/MessagePresenter.h"

[[noreturn]] void FuzzFailure(const char* what, std::string_view detail)
{
    std::fprintf(stderr, "%s\n", what);
    std::string shown;
    for (unsigned char c : detail.substr(0, 400)) {
        if (c >= 0x20 && c < 0x7F && c != '\\') {
            shown += static_cast<char>(c);
        } else {
            char escape[8];
            std::snprintf(escape, sizeof escape, "\\x%02X", c);
            shown += escape;
        }
    }
    if (!shown.empty())
        std::fprintf(stderr, "  %s\n", shown.c_str());
    std::abort();
}

void QuietMessages()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    SetMessagePresenter([](const MessageRequest& request) { return DefaultAnswer(request.style); });
}
