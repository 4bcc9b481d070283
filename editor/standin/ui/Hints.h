/*
 * Splits a hint at its first '|': "Open|Opens a file" gives the tooltip "Open" and the status text
 * "Opens a file"; without a '|' both get the whole text.
 */
#pragma once
// Temporary: hints until the shared ones are on main.
#include <QAction>
#include <QString>
#include <QWidget>
inline QString ShortHint(const QString& h) { int i = h.indexOf('|'); return i < 0 ? h : h.left(i); }
inline QString LongHint(const QString& h) { int i = h.indexOf('|'); return i < 0 ? h : h.mid(i + 1); }
inline void SetHint(QWidget* w, const QString& h) { w->setToolTip(ShortHint(h)); w->setStatusTip(LongHint(h)); }
inline void SetHint(QAction* a, const QString& h) { a->setToolTip(ShortHint(h)); a->setStatusTip(LongHint(h)); }
