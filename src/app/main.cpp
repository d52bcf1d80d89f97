// Program entry: provision the Data folder before any window exists, then show the draw screen.

#include "app/DataFolder.h"
#include "data/SqliteHelper.h"
#include "draw/MainFrm.h"
#include "ui/BaseHelper.h"

#include <QApplication>

int main(int argc, char *argv[])
{
    QApplication app(argc, argv);
    InstallSqlErrorDisplay();

    // A database that cannot be made or used is reported; the program still starts, and every
    // operation on it shows its own error.
    if (const QString problem = ProvisionDataFolder(); !problem.isEmpty())
        ShowError(problem);

    TFrmMain frmMain;
    frmMain.ShowFullScreen();
    const int rc = QApplication::exec();
    CloseDatabases();
    return rc;
}
