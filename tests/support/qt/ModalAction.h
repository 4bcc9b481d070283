#pragma once
// Acting on a modal window that a click is about to open: the action runs once a visible modal
// window of type T is the active one, from inside the window's own event loop.

#include <functional>

#include <QApplication>
#include <QTimer>
#include <QWidget>

template <class T>
void OnNextModal(std::function<void(T*)> action)
{
    auto* timer = new QTimer;
    timer->setInterval(0);
    QObject::connect(timer, &QTimer::timeout, [timer, action] {
        auto* window = qobject_cast<T*>(QApplication::activeModalWidget());
        if (!window || !window->isVisible())
            return;
        timer->stop();
        timer->deleteLater();
        action(window);
    });
    timer->start();
}
