// The library's entry points and its one editor window.
#include <QApplication>
#include <QFile>
#include <QMainWindow>
#include <QPointer>

#include <string>

#include "EditorContract.h"
#include "EditorForm.h"
#include "platform/CharTable.h"
#include "ui/QtMessagePresenter.h"

#define SFEDITOR_EXPORT extern "C" __attribute__((visibility("default")))

namespace {

// The pointer turns null by itself when the window is destroyed elsewhere, for example by its
// parent, so the entry points test it before use.
QPointer<TfrmEdit> frmEdit;

// Formed when the library is loaded; destroys a window still open when it is unloaded.
struct LibraryLifetime {
    std::string settingsKeyName = std::string("Sifton") + "\\BltinEditorForm";
    ~LibraryLifetime()
    {
        // Widgets can't be destroyed once the application object is gone, so the window is only
        // deleted while qApp still exists.
        if (qApp)
            Ed_UnInit(true);
    }
};
// Defined after frmEdit, hence destroyed before it: the destructor can still use that pointer.
LibraryLifetime library;

// The host's main window: the application's "mainForm" property when the host set one, else
// its first main window.
QWidget* HostMainWindow(QApplication* application)
{
    if (application) {
        // An unset property gives a null object, and the cast then fails, which leads to the scan
        // below.
        if (auto* named = qobject_cast<QWidget*>(application->property("mainForm").value<QObject*>()))
            return named;
    }
    QWidget* hidden = nullptr;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (!qobject_cast<QMainWindow*>(widget) || qobject_cast<TfrmEdit*>(widget))
            continue;
        if (widget->isVisible())
            return widget;
        // A visible main window wins at once; the first hidden one is kept in case none is
        // visible. With neither, the result is null and the editor has no parent.
        if (!hidden)
            hidden = widget;
    }
    return hidden;
}

}  // namespace

// A repeated call keeps the existing window and its first help callback; only the locale is set
// again.
SFEDITOR_EXPORT bool Ed_Init(void* hostApplication, THelpTopicFunction helpCallback)
{
    if (!frmEdit) {
        InstallQtMessagePresenter();
        frmEdit = new TfrmEdit(HostMainWindow(static_cast<QApplication*>(hostApplication)),
                               library.settingsKeyName.c_str());
        frmEdit->HelpCallback = helpCallback;
        frmEdit->SetModifiedState(false);
    }
    SetCharLocale(".ACP");
    return true;
}

SFEDITOR_EXPORT void Ed_FindString(const char* path, const char* text, std::int32_t line, std::uint32_t options,
                                   std::uint16_t format, std::int32_t column, std::int32_t length)
{
    if (!frmEdit)
        return;
    if (!frmEdit->isVisible())
        frmEdit->show();
    frmEdit->raise();
    frmEdit->activateWindow();
    if (!path || !*path) {
        frmEdit->NewDocument();
        return;
    }
    // The load comes first because the search text, column and length are converted against the
    // document now in the window.
    if (!frmEdit->LoadFile(QFile::decodeName(path), true, format))
        return;
    frmEdit->FindFirstMatch(frmEdit->TextOfFileBytes(text), line, options, column, length);
}

SFEDITOR_EXPORT void Ed_UnInit(bool destroy)
{
    if (destroy && frmEdit) {
        delete frmEdit.data();
        frmEdit = nullptr;
    }
}

SFEDITOR_EXPORT std::uint8_t Ed_GetDfltEditor()
{
    return BuiltIn;
}

// With no window there is nothing to save, so the host may close.
SFEDITOR_EXPORT bool Ed_CanClose()
{
    return !frmEdit || frmEdit->QuerySave(true);
}
