/*
 * Keeps a combo box's history in a registry multi-string, newest entry first. AddToComboHistory
 * changes only the combo box; SaveComboHistory has to follow for the change to be stored.
 */
#include "ComboHistoryStandIn.h"

#include <QComboBox>

#include <cstring>

#include "RegAcces.h"

void LoadComboHistory(QComboBox* combo, const char* valueName, std::vector<char>& buffer, bool)
{
    std::fill(buffer.begin(), buffer.end(), '\0');
    // The size is fixed here, so `buffer` must hold at least 8192 bytes.
    GetRegValueText(valueName, buffer.data(), 8192, "", nullptr, REG_MULTI_SZ);
    combo->clear();
    if (!buffer[0])
        return;
    // Each text ends with a null byte, and an empty text ends the list.
    for (const char* p = buffer.data(); *p && p < buffer.data() + 8192; p += std::strlen(p) + 1)
        combo->addItem(QString::fromLocal8Bit(p));
    combo->setEditText(combo->itemText(0));
}

void SaveComboHistory(QComboBox* combo, const char* valueName, std::vector<char>&, bool)
{
    std::string list;
    for (int i = 0; i < combo->count(); ++i) {
        list += combo->itemText(i).toLocal8Bit().toStdString();
        list += '\0';
    }
    list += '\0';
    // An empty history is written as two null bytes.
    if (list.size() == 1)
        list += '\0';
    SetRegMultiString(valueName, list.c_str());
}

void AddToComboHistory(QComboBox* combo, bool ignoreCase)
{
    QString text = combo->currentText();
    if (text.isEmpty())
        return;
    // Runs from the end, so a removal does not shift the items still to be compared.
    for (int i = combo->count() - 1; i >= 0; --i) {
        QString item = combo->itemText(i);
        bool same = ignoreCase ? QString::localeAwareCompare(item.toLower(), text.toLower()) == 0
                               : QString::localeAwareCompare(item, text) == 0;
        if (same)
            combo->removeItem(i);
    }
    combo->insertItem(0, text);
    // Index 10 is the eleventh item, the oldest one.
    while (combo->count() > 10)
        combo->removeItem(10);
    combo->setEditText(text);
}
