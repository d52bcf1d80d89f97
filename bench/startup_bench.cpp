// Where the start goes with 100,000 participants, step by step in the order the program takes them
// (the application, the database's first opening with its key and index check, the windows, the draw
// screen's first showing with its settings, background picture and cues, up to its first paint), and
// the whole against the 0.5 s the draw screen may take to come up.

#include "BenchSupport.h"
#include "core/data/LuckyHelper.h"
#include "core/settings/IniHelper.h"
#include "core/settings/SettingLogic.h"
#include "gui/draw/CuePlayer.h"
#include "gui/draw/MainFrm.h"
#include "gui/people/CreateNumFrm.h"
#include "gui/people/NameFrm.h"
#include "gui/people/NameImportFrm.h"
#include "gui/prizes/PrizeEditFrm.h"
#include "gui/prizes/PrizeFrm.h"
#include "gui/settings/SettingFrm.h"

#include <QApplication>
#include <QImage>
#include <QLibraryInfo>
#include <QTest>
#include <QTranslator>

#include <cstdio>
#include <memory>

namespace {

// A program folder as an evening leaves it: 100,000 participants, 50 prizes, a full-HD background.
void PrepareEveningFolder(const QTemporaryDir &dir)
{
    PrepareBenchProgramFolder(dir);
    for (int p = 1; p <= 50; ++p)
        InsertPrize(QStringLiteral("奖项%1").arg(p), 200, 100, "", "", p);
    ExecuteSQL("insert into tb_Name(Title) with recursive c(x) as (select 1 union all select x + 1 from c "
               "where x < 100000) select '员工' || printf('%06d', x) from c");
    QImage background(1920, 1080, QImage::Format_RGB32);
    for (int y = 0; y < background.height(); ++y)
        for (int x = 0; x < background.width(); ++x)
            background.setPixel(x, y, qRgb(x % 256, y % 256, (x + y) % 256));
    background.save(dir.path() + "/Data/背景图片/bg.jpg");
    WriteIniString("Main", "BackgroundPic", "bg.jpg", DataFolder::ConfigFile);
    CloseDatabases(); // the start opens it as a new process would
}

} // namespace

int main(int argc, char *argv[])
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    SelectMediaBackend();
    double application = 0;
    std::unique_ptr<QApplication> app;
    QTranslator qtTexts;
    application = Ms([&] {
        app = std::make_unique<QApplication>(argc, argv);
        if (qtTexts.load(QStringLiteral("qtbase_zh_CN"), QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
            QApplication::installTranslator(&qtTexts);
    });
    QTemporaryDir dir;
    PrepareEveningFolder(dir);

    const double provision = Ms([] {
        ProvisionDataFolder();
        ProvisionPrizeSort();
    });
    const double reopen = Ms([] {
        CloseDatabases();
        QueryTable("select count(*) from sqlite_master");
    }); // the key derivation alone
    std::unique_ptr<TFrmMain> frmMain;
    const double drawScreen = Ms([&] { frmMain = std::make_unique<TFrmMain>(); });
    const double others = Ms([&] {
        auto *frmNameImport = new TfrmNameImport(frmMain.get());
        auto *frmName = new TfrmName(frmMain.get());
        frmNameImport->setParent(frmName, frmNameImport->windowFlags());
        new TfrmSetting(frmMain.get());
        auto *frmPrize = new TFrmPrize(frmMain.get());
        new TfrmPrizeEdit(frmPrize);
        new TfrmCreateNum(frmName);
    });
    const double show = Ms([&] {
        frmMain->show();
        QVERIFY(QTest::qWaitForWindowExposed(frmMain.get()));
    });
    const double paint = Ms([&] { frmMain->repaint(); });
    const double total = application + provision + drawScreen + others + show;

    std::printf("Start with 100,000 participants, 50 prizes and a 1920 x 1080 background picture\n");
    std::printf("  application and its translations:         %7.1f ms\n", application);
    std::printf("  database: first opening, key, indexes:    %7.1f ms (of which the key derivation %.1f ms)\n",
                provision, reopen);
    std::printf("  draw screen created (cues preloaded):     %7.1f ms\n", drawScreen);
    std::printf("  the other six windows created:            %7.1f ms\n", others);
    std::printf("  draw screen shown (settings, background): %7.1f ms (a later full repaint %.1f ms)\n", show, paint);
    std::printf("  start to draw screen shown:               %7.1f ms %s\n", total,
                AtMost("start to draw screen shown", total, 500, " ms").c_str());
    frmMain.reset();
    CloseDatabases();
    return BudgetVerdict();
}
