#pragma once
// The histories of the editable combo boxes (search strings, file specs, start directories,
// replacement strings...): at most 10 entries, newest first, kept per user as a multi-string
// value below the settings root.
//
// Typical use, with the settings key already open (keyIsOpen = true) or not:
//   LoadComboHistory(cboFileSpec, "FileSpecs", true);      // when the window is built
//   AddToComboHistory(cboFileSpec, true);                   // when the user leaves the box
//   SaveComboHistory(cboFileSpec, "FileSpecs", true);       // when the window goes
// Give such a combo box the insert policy QComboBox::NoInsert, so that only AddToComboHistory
// changes its list.

#include <QByteArray>

class QComboBox;
class QWidget;

// Entries a history keeps.
constexpr int kComboHistoryEntries = 10;
// Bytes of a history value that are read back; a written value never exceeds them.
constexpr int kComboHistoryBytes = 8192;

// A combo box for a history: editable, its list changed only by AddToComboHistory, all of the
// history shown when dropped down, and no completion of its own, so that Enter takes the text as
// typed. The caller sizes it.
QComboBox* NewHistoryCombo(QWidget* parent, const char* name);

// Reads the multi-string `valueName` (at most 8192 bytes). When its first string is not empty
// the strings become the items, in order, and the first one the combo's text; otherwise the
// combo box is cleared. With `keyIsOpen` false the key "Sifton" is opened for reading and
// closed again; with true the caller's open key is used.
void LoadComboHistory(QComboBox* combo, const char* valueName, bool keyIsOpen);

// Writes the items as a multi-string: each item and a 0 byte, and one more 0 byte at the end
// (two 0 bytes for an empty history). The value stays within 8192 bytes: the oldest entries that
// do not fit are left out. With `keyIsOpen` false the key "Sifton" is opened (created when
// needed) and closed again.
void SaveComboHistory(QComboBox* combo, const char* valueName, bool keyIsOpen);

// The value SaveComboHistory writes for the combo's items.
QByteArray ComboHistoryValue(const QComboBox* combo);

// Moves the combo's text to the top of its list: equal items (compared as the user's locale
// sorts, without regard to case when `ignoreCase`) are removed, the text becomes the first
// item, items past the tenth are dropped, and the combo's text stays the text. An empty text
// changes nothing.
void AddToComboHistory(QComboBox* combo, bool ignoreCase);
