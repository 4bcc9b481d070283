/*
 * Keeps a combo box's recent texts, newest first and at most ten after an addition, in a
 * multi-string settings value. The settings calls name no key, so loading and saving belong inside
 * the scope of an open one.
 */
#pragma once
// Temporary: combo histories until the shared ones are on main.
#include <QComboBox>
#include "RegAcces.h"
inline void LoadComboHistory(QComboBox* combo, const char* valueName, bool)
{
    std::uint16_t size = GetRegValueSize(valueName);
    combo->clear();
    if (!size) return;
    std::string buf(size + 2, '\0');
    GetRegValueText(valueName, buf.data(), size + 1, "", nullptr, REG_MULTI_SZ);
    for (const char* p = buf.c_str(); *p; p += strlen(p) + 1) combo->addItem(QString::fromUtf8(p));
}
inline void SaveComboHistory(QComboBox* combo, const char* valueName, bool)
{
    std::string v;
    for (int i = 0; i < combo->count(); ++i) { v += combo->itemText(i).toStdString(); v.push_back('\0'); }
    v.push_back('\0');
    SetRegMultiString(valueName, v.c_str());
}
inline void AddToComboHistory(QComboBox* combo, bool ignoreCase)
{
    QString t = combo->currentText();
    if (t.isEmpty()) return;
    // Runs backwards because removing an item shifts those after it. Removing duplicates before
    // the insertion moves a repeated text to the top.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (combo->itemText(i).compare(t, ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive) == 0) combo->removeItem(i);
    combo->insertItem(0, t);
    while (combo->count() > 10) combo->removeItem(10);
    combo->setCurrentIndex(0);
}
