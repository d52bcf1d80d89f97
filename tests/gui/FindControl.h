#pragma once
// Window tests reach a window's controls as the operator's tools do: by the documented objectName.
// A control that is not there ends the test at once with its name.

#include <QObject>
#include <QString>
#include <QtGlobal>

template <class T>
T *Find(const QObject &window, const char *name)
{
    T *control = window.findChild<T *>(QString::fromLatin1(name));
    if (!control)
        qFatal("%s has no control named %s of the expected kind", qPrintable(window.objectName()), name);
    return control;
}
