#pragma once
// Windows as wide as their captions: a title bar shows the caption whole, beside the window
// manager's icon and buttons, instead of cutting it short ("Go to lin...").

class QString;
class QWidget;

// The width a window needs so that `caption` shows whole in its title bar, measured in the bold
// face of the window's font (title bars use a bold face) with room for an icon and three buttons.
int CaptionWidth(const QWidget* window, const QString& caption);

// Keeps `window` at least as wide as its present caption needs, also when its layout fixes its
// size anew. Later captions (a file's name, a selection) are not fitted.
void FitCaption(QWidget* window);
