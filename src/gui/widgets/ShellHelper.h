#pragma once
// Hands a folder, a file or a web address to the desktop's default opener.

#include <QString>

// Opens the path with the desktop's default action (a folder shows in the file browser). An http(s)
// address goes to the browser. Failures pass silently: there is nothing useful to tell the operator.
void OpenWithShell(const QString &path);
