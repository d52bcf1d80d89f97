// Program entry: provision the Data folder before any window exists, create every window once in its
// fixed order, wire them, and run the message loop.

#include "core/common/DataFolder.h"
#include "core/data/SqliteHelper.h"
#include "core/draw/Certificate.h"
#include "core/settings/SettingLogic.h"
#include "gui/draw/BackupFrm.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/DrawRecordFrm.h"
#include "gui/draw/MainFrm.h"
#include "gui/people/CreateNumFrm.h"
#include "gui/people/NameFrm.h"
#include "gui/people/NameImportFrm.h"
#include "gui/prizes/PrizeEditFrm.h"
#include "gui/prizes/PrizeFrm.h"
#include "gui/settings/SettingFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/FormHelper.h"
#include "gui/widgets/RunningCopy.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QTranslator>

#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // A guest's check of a draw certificate: before any window, database or running-copy lock.
    if (argc >= 2 && std::strcmp(argv[1], "--verify") == 0) {
        QStringList lines;
        int status = 2;
        if (argc == 3)
            status = VerifyCertificateFile(QString::fromLocal8Bit(argv[2]), &lines);
        else
            lines << QStringLiteral("用法：luckydraw --verify 证书.json");
        for (const QString &line : lines)
            std::fputs((line + QLatin1Char('\n')).toUtf8().constData(), stdout);
        return status;
    }
    SelectMediaBackend();
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("luckydraw"));
    InstallSqlErrorDisplay();

    // Every text of the program is Chinese; the standard buttons of the boxes and dialogs follow suit.
    QTranslator qtTexts;
    if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QApplication::installTranslator(&qtTexts);

    // A folder the program cannot name is never replaced by another one: it says so and ends.
    if (const QString problem = DataFolder::ProgramDirProblem(); !problem.isEmpty()) {
        ShowError(problem);
        return 1;
    }

    // One running copy per program folder: a second start (a double click too many on the launcher)
    // brings the running draw screen to the front and ends.
    TRunningCopy runningCopy(DataFolder::ProgramDir());
    if (runningCopy.Claim() == TRunningCopy::TClaim::Second) {
        runningCopy.AskToComeForward();
        return 0;
    }

    // A database that cannot be made or used is reported; the program still starts, and every
    // operation on it shows its own error. A folder that cannot be written is told before any name
    // reaches the projector: no winner could be saved there.
    QString problem = DataFolder::WriteProblem();
    if (const QString provision = ProvisionDataFolder(); !provision.isEmpty())
        problem += (problem.isEmpty() ? QString() : QStringLiteral("\r\r")) + provision;
    if (!problem.isEmpty())
        ShowError(problem);
    ProvisionPrizeSort();

    // Each window is owned by the one it opens over, so the window manager keeps it in front of that one
    // (the draw screen at full screen included) and returns there when it closes: the lists and the
    // settings over the draw screen, the prize editor over the prize list, the import and the number
    // generator over the participant list.
    TFrmMain frmMain;
    auto *frmNameImport = new TfrmNameImport(&frmMain);
    auto *frmName = new TfrmName(&frmMain);
    frmNameImport->setParent(frmName, frmNameImport->windowFlags());
    auto *frmSetting = new TfrmSetting(&frmMain);
    auto *frmPrize = new TFrmPrize(&frmMain);
    auto *frmPrizeEdit = new TfrmPrizeEdit(frmPrize);
    auto *frmCreateNum = new TfrmCreateNum(frmName);
    // The program's own windows, after the documented ones.
    auto *frmDrawRecord = new TfrmDrawRecord(&frmMain);
    auto *frmBackup = new TfrmBackup(&frmMain);

    // The windows that open others hold them; what one window tells another goes through signals.
    frmName->SetHelperWindows(frmNameImport, frmCreateNum);
    frmPrize->SetPrizeEditor(frmPrizeEdit);
    frmPrizeEdit->SetShownWholeSource([&frmMain] { return frmMain.NamesShownWhole(); });
    QObject::connect(&frmMain, &TFrmMain::prizeWindowRequested, frmPrize, [frmPrize] { ShowModeless(frmPrize); });
    QObject::connect(&frmMain, &TFrmMain::nameWindowRequested, frmName, [frmName] { ShowModeless(frmName); });
    QObject::connect(&frmMain, &TFrmMain::settingsWindowRequested, frmSetting,
                     [frmSetting] { ShowModeless(frmSetting); });
    // The winners export reloads the winners view itself before it asks where to save.
    QObject::connect(&frmMain, &TFrmMain::winnersExportRequested, frmName,
                     [frmName] { RunGuarded([frmName] { frmName->btnExportLuckyClick(); }); });
    // Voiding winners opens the winners view, where the button "作废" is; what it changes is planned again.
    QObject::connect(&frmMain, &TFrmMain::voidWinnersRequested, frmName, [frmName] {
        ShowModeless(frmName);
        RunGuarded([frmName] { frmName->btnLuckyClick(); });
    });
    QObject::connect(frmName, &TfrmName::winnersChanged, &frmMain, &TFrmMain::ReplanAfterChange);
    QObject::connect(frmPrize, &TFrmPrize::prizesChanged, &frmMain, &TFrmMain::ReplanAfterChange);
    QObject::connect(frmName, &TfrmName::drawPoolChanged, &frmMain, &TFrmMain::ReplanAfterChange);
    QObject::connect(&frmMain, &TFrmMain::recordWindowRequested, frmDrawRecord,
                     [frmDrawRecord] { ShowModeless(frmDrawRecord); });
    QObject::connect(&frmMain, &TFrmMain::backupWindowRequested, frmBackup, [frmBackup] { ShowModeless(frmBackup); });
    // A backup put back replaces everything: the draw plans again and the open lists read it again.
    QObject::connect(frmBackup, &TfrmBackup::backupRestored, &frmMain, [&frmMain, frmName, frmPrize, frmDrawRecord] {
        frmMain.ReplanAfterChange();
        RunGuarded([&] {
            if (frmName->isVisible())
                frmName->ShowNameList(false);
            if (frmPrize->isVisible())
                LoadPrizeList(*frmPrize->FVST);
            if (frmDrawRecord->isVisible())
                frmDrawRecord->LoadRecord();
        });
    });
    QObject::connect(frmSetting, &TfrmSetting::displaySettingsChanged, &frmMain, &TFrmMain::InitSetting);
    frmSetting->SetShownColorSource([&frmMain](const QString &key) { return frmMain.ShownColor(key); });
    QObject::connect(&runningCopy, &TRunningCopy::comeForwardRequested, &frmMain, [&frmMain] {
        frmMain.setWindowState(frmMain.windowState() & ~Qt::WindowMinimized);
        frmMain.raise();
        frmMain.activateWindow();
    });

    frmMain.show();
    const int rc = QApplication::exec();
    CloseDatabases();
    return rc;
}
