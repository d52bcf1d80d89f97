// Program entry: provision the Data folder before any window exists, create every window once in its
// fixed order, and run the message loop.

#include "app/DataFolder.h"
#include "data/SqliteHelper.h"
#include "draw/CuePlayer.h"
#include "draw/MainFrm.h"
#include "people/CreateNumFrm.h"
#include "people/NameFrm.h"
#include "people/NameImportFrm.h"
#include "prizes/PrizeEditFrm.h"
#include "prizes/PrizeFrm.h"
#include "settings/SettingFrm.h"
#include "ui/BaseHelper.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

int main(int argc, char *argv[])
{
    SelectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("luckydraw"));
    InstallSqlErrorDisplay();

    // Every text of the program is Chinese; the standard buttons of the boxes and dialogs follow suit.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // A database that cannot be made or used is reported; the program still starts, and every
    // operation on it shows its own error.
    if (const QString problem = ProvisionDataFolder(); !problem.isEmpty())
        ShowError(problem);

    // The draw screen owns the others, so they stay above it while it covers the screen.
    TFrmMain frmMain;
    auto *frmNameImport = new TfrmNameImport(&frmMain);
    auto *frmName = new TfrmName(&frmMain);
    auto *frmSetting = new TfrmSetting(&frmMain);
    auto *frmPrize = new TFrmPrize(&frmMain);
    auto *frmPrizeEdit = new TfrmPrizeEdit(&frmMain);
    auto *frmCreateNum = new TfrmCreateNum(&frmMain);
    frmName->SetHelperWindows(frmNameImport, frmCreateNum);
    frmNameImport->SetNameWindow(frmName);
    frmCreateNum->SetNameWindow(frmName);
    frmPrize->SetPrizeEditor(frmPrizeEdit);
    frmPrizeEdit->SetPrizeWindow(frmPrize);
    // The winners export reloads the winners view itself before it asks where to save.
    frmMain.SetMenuWindows(frmPrize, frmName, frmSetting, [frmName] { frmName->btnExportLuckyClick(); });

    frmMain.show();
    const int rc = QApplication::exec();
    CloseDatabases();
    return rc;
}
