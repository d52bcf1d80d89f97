#pragma once
// A temporary program folder for a window test: Data/ with a new database, and the boxes and dialogs
// answered through the seam instead of shown. At its end the kept connection is closed, the seam let go
// and the folder removed.

#include "app/DataFolder.h"
#include "data/SqliteHelper.h"
#include "ui/BaseHelper.h"

#include <QTemporaryDir>

class TProgramFolder {
public:
    TProgramFolder()
    {
        DataFolder::SetProgramDir(FDir.path());
        FProblem = ProvisionDataFolder();
        DialogSeam::SetCapturing(true);
    }
    ~TProgramFolder()
    {
        DialogSeam::SetCapturing(false);
        CloseDatabases();
        DataFolder::SetProgramDir(QString());
    }
    TProgramFolder(const TProgramFolder &) = delete;
    TProgramFolder &operator=(const TProgramFolder &) = delete;

    QString Problem() const { return FProblem; } // empty when the database was made
    QString path() const { return FDir.path(); }
    QString filePath(const QString &name) const { return FDir.filePath(name); }

private:
    QTemporaryDir FDir;
    QString FProblem;
};
