/*
 * Moves a combo box's list to and from a multi-string setting. Loading and saving open the
 * settings key only when the caller has none open, and AddToComboHistory reorders the list in
 * memory, so a change lasts only if SaveComboHistory runs afterwards.
 */
#include "ui/ComboHistory.h"

#include <QCollator>
#include <QComboBox>
#include <QString>

#include <cstring>
#include <optional>
#include <vector>

#include "settings/RegAcces.h"
#include "settings/SettingsKey.h"

namespace {

constexpr const char* kSettingsKey = "Sifton";

}  // namespace

void LoadComboHistory(QComboBox* combo, const char* valueName, bool keyIsOpen)
{
    // Two more 0 bytes than the value may hold, so that the list always ends inside the buffer.
    std::vector<char> buffer(kComboHistoryBytes + 2, '\0');
    {
        // Stays empty when the caller's key is in use; otherwise it closes at the end of this
        // block, before the combo box is touched.
        std::optional<TSettingsKey> key;
        if (!keyIsOpen && !key.emplace(kSettingsKey, true)) {
            combo->clear();
            return;
        }
        GetRegValueText(valueName, buffer.data(), kComboHistoryBytes, "", nullptr, REG_MULTI_SZ);
    }

    combo->clear();
    if (buffer[0] == '\0')
        return;
    // Steps from string to string until an empty one: the bytes a 0 b 0 0 give the items a and b.
    for (const char* item = buffer.data(); *item != '\0'; item += std::strlen(item) + 1)
        combo->addItem(QString::fromLocal8Bit(item));
    combo->setCurrentIndex(0);
    combo->setEditText(combo->itemText(0));
}

QByteArray ComboHistoryValue(const QComboBox* combo)
{
    QByteArray value;
    for (int i = 0; i < combo->count(); ++i) {
        QByteArray item = combo->itemText(i).toLocal8Bit();
        // A 0 byte would end the item (an empty item the whole list) when it is read back.
        const qsizetype zero = item.indexOf('\0');
        if (zero >= 0)
            item.truncate(zero);
        if (item.isEmpty())
            continue;
        // Room for the item, its 0 byte and the list's closing 0 byte.
        if (value.size() + item.size() + 2 > kComboHistoryBytes)
            break;
        // After 8180 bytes an item of 10 still fits (8180 + 10 + 2 = 8192); one of 11 ends the
        // loop, and older items are not tried.
        value += item;
        value += '\0';
    }
    if (value.isEmpty())
        value += '\0';
    value += '\0';
    return value;
}

void SaveComboHistory(QComboBox* combo, const char* valueName, bool keyIsOpen)
{
    std::optional<TSettingsKey> key;
    if (!keyIsOpen && !key.emplace(kSettingsKey, false))
        return;
    const QByteArray value = ComboHistoryValue(combo);
    SetRegTyped(valueName, REG_MULTI_SZ, value.constData(), static_cast<std::uint32_t>(value.size()));
}

void AddToComboHistory(QComboBox* combo, bool ignoreCase)
{
    // Copied first, because removing items below can change the text in the box.
    const QString text = combo->currentText();
    if (text.isEmpty())
        return;
    QCollator collator;
    collator.setCaseSensitivity(ignoreCase ? Qt::CaseInsensitive : Qt::CaseSensitive);
    // Runs backwards so that a removal does not shift the items still to be compared.
    for (int i = combo->count() - 1; i >= 0; --i)
        if (collator.compare(combo->itemText(i), text) == 0)
            combo->removeItem(i);
    combo->insertItem(0, text);
    while (combo->count() > kComboHistoryEntries)
        combo->removeItem(combo->count() - 1);
    combo->setCurrentIndex(0);
    combo->setEditText(text);
}

QComboBox* NewHistoryCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(name);
    combo->setEditable(true);
    combo->setInsertPolicy(QComboBox::NoInsert);
    combo->setMaxVisibleItems(kComboHistoryEntries);
    combo->setCompleter(nullptr);
    return combo;
}
