#pragma once
// Pictures of the tool buttons: the desktop's icon theme where it has the icon, else our own.

#include <QIcon>

// `name` is a freedesktop icon name ("edit-find"); our own picture of that name stands in.
QIcon ToolIcon(const char* name);

// The program's own window icon.
QIcon ProgramIcon();
