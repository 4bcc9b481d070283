#pragma once
// The pictures of the editor's tool buttons.

#include <QIcon>

class QStyle;

enum class EditorIcon { New, Open, Save, Print, Cut, Copy, Paste, Undo, Find, Replace, FindNext, Goto, Font,
                        WordWrap, Help, Exit };

QIcon EditorIconOf(EditorIcon icon, const QStyle* style);
