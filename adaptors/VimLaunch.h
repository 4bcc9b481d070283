#pragma once
// How the Vim adaptor shows a file: what it finds out about the Vims of this desktop, and the
// command it chooses from that.
//
// Best first: a running Vim of ours (server "SIFTON") takes the file through Vim's
// client-server, so every double click lands in the one Vim; else a graphical Vim starts as that
// server (it needs no terminal); else a terminal Vim starts in the desktop's terminal emulator
// (as that server when this Vim has the client-server feature). With none of these there is no
// command, and the adaptor says why.

#include <string>
#include <vector>

#include "AdaptorCommand.h"

struct TVimDesktop {
    bool clientServer = false;  // the chosen Vim answers --serverlist
    bool serverRunning = false; // and lists our server
    bool hasGui = false;        // the chosen Vim was built with a GUI
    std::string gvim;           // a graphical Vim along PATH, or ""
    bool display = false;       // a display to show a window on
    std::string terminal;       // the terminal emulator, or ""
};

// Asks the chosen Vim (`request.editor`) and the environment.
TVimDesktop ExamineVimDesktop(const TOpenRequest& request);

// The command that shows the file, or an empty vector when there is no way to.
std::vector<std::string> ChooseVimCommand(const TOpenRequest& request, const TVimDesktop& desktop);

// The message for a desktop where no Vim can be shown: neither a graphical Vim nor a terminal.
std::string NoWayToShowVim(const TOpenRequest& request);
