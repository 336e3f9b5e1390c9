#ifndef TARVELO_WINDOWACTION_H
#define TARVELO_WINDOWACTION_H

#include <QAction>
#include <QMainWindow>

// An action of the window's that a measurement needs: owned by the window,
// found by its object name, and disabled until the first sweep begins.
inline QAction *measurementAction(QMainWindow *window, const QString &objectName,
                                  const QString &text)
{
    auto *action = new QAction(text, window);
    action->setObjectName(objectName);
    action->setEnabled(false);
    return action;
}

#endif // TARVELO_WINDOWACTION_H
