/*
 * Builds a push button in one call and turns off the auto-default behaviour that Qt gives buttons
 * in a dialog.
 */
#include "ui/FormButton.h"

#include <QPushButton>

#include "ui/Hints.h"

QPushButton* NewFormButton(QWidget* parent, const char* name, const char* caption, const char* hint)
{
    auto* button = new QPushButton(QString::fromUtf8(caption), parent);
    button->setObjectName(name);
    button->setAutoDefault(false);
    if (hint)
        SetHint(button, QString::fromUtf8(hint));
    return button;
}
