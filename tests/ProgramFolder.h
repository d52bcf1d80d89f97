#pragma once
// The one program folder of the tests: a temporary folder the program takes for the one beside its
// executable, with Data/ and a new database unless a test wants to start from nothing. At its end the
// kept connections are closed and the program's own folder is restored.

#include "core/common/DataFolder.h"
#include "core/data/SqliteHelper.h"

#include <QTemporaryDir>

class TProgramFolder {
public:
    enum TStart { Provisioned, Empty };

    explicit TProgramFolder(TStart start = Provisioned)
    {
        CloseDatabases(); // a connection to another folder's database is never reused
        DataFolder::SetProgramDir(FDir.path());
        if (start == Provisioned)
            FProblem = ProvisionDataFolder();
    }
    ~TProgramFolder()
    {
        CloseDatabases();
        DataFolder::SetProgramDir(QString());
    }
    TProgramFolder(const TProgramFolder &) = delete;
    TProgramFolder &operator=(const TProgramFolder &) = delete;

    bool isValid() const { return FDir.isValid(); }
    QString Problem() const { return FProblem; } // empty when the database was made
    QString path() const { return FDir.path(); }
    QString filePath(const QString &name) const { return FDir.filePath(name); }
    QString DbPath() const { return filePath(QStringLiteral("Data/Data.dll")); }

private:
    QTemporaryDir FDir;
    QString FProblem;
};
