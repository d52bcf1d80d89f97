// The evening's safety net on the real windows, wired as the program wires them: a winner voided in the
// winners view is not drawn again and the place is drawn at the next Space; the record window lists every
// stop with its pool size and exports it; every clearing copies the database first, and "恢复备份…" undoes
// a clearing answered Yes by mistake.

#include "QueryHelpers.h"
#include "core/data/Backup.h"
#include "core/data/LuckyHelper.h"
#include "core/draw/Certificate.h"
#include "gui/FindControl.h"
#include "gui/WindowFolder.h"
#include "gui/draw/BackupFrm.h"
#include "gui/draw/DrawRecordFrm.h"
#include "gui/draw/MainFrm.h"
#include "gui/people/NameFrm.h"
#include "gui/prizes/PrizeFrm.h"
#include "gui/widgets/BaseHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QStringDecoder>
#include <QTimer>
#include <QtTest>

#include <functional>
#include <memory>

namespace {

QStringList ShownOf(DialogSeam::TKind kind)
{
    return DialogSeam::ShownTexts(kind);
}

// Every row of a grid as its visible cells, in display order.
QStringList GridRows(const TVirtualTreeAdapter &grid)
{
    QStringList rows;
    for (int r = 0; r < grid.GetRowCount(); ++r)
        rows << grid.VisibleCells(r).join('|');
    return rows;
}

} // namespace

class EveningTest : public QObject {
    Q_OBJECT

    std::unique_ptr<TWindowFolder> FDir;
    std::unique_ptr<TFrmMain> FFrm;
    TfrmName *FName = nullptr;
    TFrmPrize *FPrize = nullptr;
    TfrmDrawRecord *FRecord = nullptr;
    TfrmBackup *FBackup = nullptr;

    void Space() { QTest::keyClick(FFrm.get(), Qt::Key_Space); }
    // Start, one tick, stop: the names on screen at the stop.
    QStringList Draw()
    {
        Space();
        FFrm->tmrPreviewTimer();
        const QStringList shown = Find<TDrawLabel>(*FFrm, "lblLucky")->lines();
        Space();
        return shown;
    }
    QString StatusLine() { return Find<TDrawLabel>(*FFrm, "lblCurrentPrize")->text(); }
    int BackupCount() { return int(QDir(FDir->filePath("Data/备份")).entryList({"*.dll"}, QDir::Files).size()); }
    void Click(QWidget &window, const char *button)
    {
        QTest::mouseClick(Find<QPushButton>(window, button), Qt::LeftButton);
    }

private Q_SLOTS:
    void init()
    {
        FDir = std::make_unique<TWindowFolder>();
        QCOMPARE(FDir->Problem(), QString());
        QVERIFY(FDir->InstallCues(QFINDTESTDATA("fixtures/short.mp3")));
        InstallSqlErrorDisplay();
        FFrm = std::make_unique<TFrmMain>();
        FFrm->SetRandomSeed(5);
        FName = new TfrmName(FFrm.get());
        FPrize = new TFrmPrize(FFrm.get());
        FRecord = new TfrmDrawRecord(FFrm.get());
        FBackup = new TfrmBackup(FFrm.get());
        // As the program entry wires them.
        connect(FName, &TfrmName::winnersChanged, FFrm.get(), &TFrmMain::ReplanAfterChange);
        connect(FBackup, &TfrmBackup::backupRestored, FFrm.get(), [this] {
            FFrm->ReplanAfterChange();
            if (FName->isVisible())
                FName->ShowNameList(false);
        });
        FFrm->show();
        FFrm->activateWindow();
    }

    void cleanup()
    {
        FFrm.reset();
        FDir.reset();
    }

    void aVoidedWinnerIsNotDrawnAgainAndTheirPlaceIsDrawnAtTheNextSpace()
    {
        QVERIFY(InsertPrize("一等奖", 2, 2, "", "", 1));
        QVERIFY(InsertPrize("二等奖", 1, 1, "", "", 2));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(InsertName(QStringLiteral("员工%1").arg(i)));

        Space(); // plans the first prize
        const QStringList first = Draw();
        QCOMPARE(first.size(), 2);
        QVERIFY(StatusLine().startsWith("准备抽取 二等奖"));

        // In the winners view, the first winner is selected and voided.
        FName->show();
        Click(*FName, "btnLucky");
        QCOMPARE(FName->FVST->GetRowCount(), 2);
        const int row = FName->FVST->GetNodeIndexByText(2, first[0], false);
        FName->FVST->SelectNodeByIndex(row, true);
        DialogSeam::SetNextAnswer(true);
        Click(*FName, "btnVoid");
        QCOMPARE(ShownOf(DialogSeam::TKind::Confirm).size(), 1);
        QVERIFY(ShownOf(DialogSeam::TKind::Confirm)[0].contains("1 名中奖者（一等奖 1 名）：" + first[0]));
        QCOMPARE(ShownOf(DialogSeam::TKind::Error), QStringList());
        QCOMPARE(FName->FVST->GetRowCount(), 1); // the winners view without the voided one

        // The plan follows at once: the freed place comes before the next prize.
        QCOMPARE(StatusLine(), QString("准备抽取 一等奖，本轮抽取 1 名（第1轮 / 总1轮，已抽1名 / 共 2名）"));
        const QStringList again = Draw();
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.contains(first[0]));
        QVERIFY(!again.contains(first[1]));
        QCOMPARE(Sorted(QueryColumn("select Title from tb_Name where PrizeID = 1")), Sorted({first[1], again[0]}));
        QVERIFY(StatusLine().startsWith("准备抽取 二等奖"));

        // The full list shows the voided one as absent; restored, the person is drawn from again.
        Click(*FName, "btnAllName");
        const int absentRow = FName->FVST->GetNodeIndexByText(2, first[0], false);
        QCOMPARE(FName->FVST->GetCell(3, absentRow), QString()); // no prize: absent, in a column of its own
        QCOMPARE(FName->FVST->GetCell(4, absentRow), QString("缺席"));
        FName->FVST->SelectNodeByIndex(absentRow, true);
        Click(*FName, "btnRestoreAbsent");
        QCOMPARE(FName->FVST->GetCell(4, FName->FVST->GetNodeIndexByText(2, first[0], false)), QString());
        Space();
        QVERIFY(FFrm->NameListAll().contains(first[0]));
        Space();

        // The record: every stop with its pool size, newest first, and the voiding and restoring between.
        FRecord->show();
        QStringList kinds, pools;
        for (int r = 0; r < FRecord->FVST->GetRowCount(); ++r) {
            kinds << FRecord->FVST->GetCell(1, r);
            pools << FRecord->FVST->GetCell(4, r);
        }
        QCOMPARE(kinds, (QStringList{"恢复缺席", "抽奖", "作废", "抽奖"}));
        QCOMPARE(pools, (QStringList{"", "4", "", "6"}));

        // Exported like the other lists: tab-separated GB18030, the captions first.
        const QString file = FDir->filePath("记录.txt");
        DialogSeam::SetNextFileName(file);
        Click(*FRecord, "btnExport");
        QFile exported(file);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        QStringDecoder gb18030("GB18030");
        const QStringList lines = QString(gb18030.decode(exported.readAll())).split("\r\n", Qt::SkipEmptyParts);
        QCOMPARE(lines.size(), 5);
        QCOMPARE(lines[0], QString("时间\t事项\t奖项\t轮次\t候选人数\t中奖名单或说明\t校验码\t"));
        QVERIFY(lines[3].contains("\t作废\t一等奖\t\t\t" + first[0] + "\t"));
    }

    // "导出证书" writes the certificate of the focused stop, or of the whole evening when no stop is
    // focused: a JSON file that verifies and a page beside it.
    void theRecordExportsCertificatesThatVerify()
    {
        QVERIFY(InsertPrize("一等奖", 2, 1, "", "", 1));
        for (int i = 1; i <= 6; ++i)
            QVERIFY(InsertName(QStringLiteral("员工%1").arg(i)));
        Space();
        const QStringList first = Draw(), second = Draw();
        FRecord->show();
        QCOMPARE(FRecord->FVST->GetRowCount(), 2);

        struct Case {
            const char *what;
            int focused; // the row focused, -1 none
            int stops;
            QStringList winners;
        };
        const Case cases[] = {{"the evening", -1, 2, first + second}, {"the newest stop", 0, 1, second}};
        for (const Case &c : cases) {
            if (c.focused < 0)
                Find<TGridView>(*FRecord, "vst")->setCurrentIndex(QModelIndex());
            else
                FRecord->FVST->SelectNodeByIndex(c.focused, true);
            const QString json = FDir->filePath(QString::fromUtf8(c.what) + ".json");
            DialogSeam::SetNextFileName(json);
            Click(*FRecord, "btnCertificate");
            QCOMPARE(ShownOf(DialogSeam::TKind::Error), QStringList());
            QStringList lines;
            QCOMPARE(VerifyCertificateFile(json, &lines), 0);
            QCOMPARE(lines.size(), c.stops + 1); // a line a stop, and the verdict
            QFile jsonFile(json);
            QVERIFY(jsonFile.open(QIODevice::ReadOnly));
            const QString text = QString::fromUtf8(jsonFile.readAll());
            for (const QString &winner : c.winners)
                QVERIFY2(text.contains(winner), qPrintable(winner));
            QFile page(FDir->filePath(QString::fromUtf8(c.what) + ".html"));
            QVERIFY2(page.open(QIODevice::ReadOnly), c.what);
            QVERIFY(QString::fromUtf8(page.readAll()).contains("如何校验"));
        }
    }

    // Every clearing copies the database first, when answered Yes; No copies nothing, and a folder where
    // nothing was cleared gets no backup folder.
    void everyClearingCopiesTheDatabaseFirst()
    {
        struct Case {
            const char *what;
            std::function<void()> run;
            const char *recorded;
        };
        const Case cases[] = {
            {"清空全部名单", [this] { Click(*FName, "btnClean"); }, "清空全部名单"},
            {"清空中奖记录", [this] { Click(*FName, "btnCleanAllLucky"); }, "清空中奖记录"},
            {"只清空全部中奖记录", [this] { Click(*FPrize, "btnCleanLucky"); }, "清空中奖记录"},
            {"清空全部奖项和中奖记录", [this] { Click(*FPrize, "btnCleanAll"); }, "清空全部奖项和中奖记录"},
            {"删除奖项",
             [this] {
                 LoadPrizeList(*FPrize->FVST);
                 FPrize->FVST->SelectNodeByIndex(0, true);
                 Click(*FPrize, "btnDelete");
             },
             "删除奖项"},
            {"重新开始抽奖", [this] { FFrm->NPrizeAgainClick(); }, "重新开始抽奖"},
        };
        FName->show();
        FPrize->show();
        for (const Case &c : cases) {
            QVERIFY(InsertPrize("一等奖", 2, 1, "", "", 1));
            QVERIFY(InsertName(QString::fromUtf8(c.what)));
            const int before = BackupCount();
            DialogSeam::SetNextAnswer(false);
            c.run();
            QVERIFY2(BackupCount() == before, c.what);
            if (before == 0)
                QVERIFY2(!QFileInfo::exists(FDir->filePath("Data/备份")), c.what);
            DialogSeam::SetNextAnswer(true);
            c.run();
            QVERIFY2(BackupCount() == before + 1, c.what);
            QCOMPARE(QueryColumn("select Kind from tb_DrawRecord order by id desc limit 1"),
                     QStringList{QString::fromUtf8(c.recorded)});
        }
    }

    void aClearingAnsweredYesByMistakeIsUndoneWithRestore()
    {
        QVERIFY(InsertPrize("一等奖", 10, 5, "", "", 1));
        for (int i = 1; i <= 30; ++i)
            QVERIFY(InsertName(QStringLiteral("员工%1").arg(i)));
        Space();
        Draw(); // five winners
        FName->show();
        const QStringList before = GridRows(*FName->FVST);
        QCOMPARE(before.size(), 30);

        DialogSeam::SetNextAnswer(true);
        Click(*FName, "btnClean");
        QCOMPARE(FName->FVST->GetRowCount(), 0);

        FBackup->show();
        QCOMPARE(FBackup->FVST->GetRowCount(), 1);
        QCOMPARE(FBackup->FVST->VisibleCells(0).mid(1), (QStringList{"30", "1", "5"}));
        DialogSeam::SetNextAnswer(true);
        Click(*FBackup, "btnRestore");
        QCOMPARE(ShownOf(DialogSeam::TKind::Error), QStringList());
        QVERIFY(ShownOf(DialogSeam::TKind::Confirm).last().contains("参选人 30 个，奖项 1 个，中奖者 5 个"));
        QCOMPARE(ShownOf(DialogSeam::TKind::Info).size(), 1);
        QCOMPARE(GridRows(*FName->FVST), before);
        QCOMPARE(FBackup->FVST->GetRowCount(), 2); // the cleared state was copied before the restore

        // The draw goes on from the restored list: the winners are not drawn again.
        QCOMPARE(StatusLine(), QString("准备抽取 一等奖，本轮抽取 5 名（第2轮 / 总2轮，已抽5名 / 共 10名）"));
        FFrm->NPrizeAgainClick(); // answered No: nothing happens
        Space();
        QCOMPARE(FFrm->NameListAll().size(), 25);
        Space();
    }

    void aRestoreWhileNamesRollIsRefused()
    {
        QVERIFY(InsertPrize("一等奖", 2, 1, "", "", 1));
        QVERIFY(InsertName("甲"));
        QVERIFY(InsertName("乙"));
        QVERIFY(BackupDatabase().isEmpty());
        QVERIFY(ExecuteSQL("delete from tb_Name where Title = '乙'"));
        Space();
        Space(); // rolling
        QCOMPARE(FFrm->CurStatus(), TFrmMain::GameStart);
        FBackup->show();
        DialogSeam::SetNextAnswer(true);
        Click(*FBackup, "btnRestore");
        QCOMPARE(ShownOf(DialogSeam::TKind::Error), QStringList{TDrawSession::RollingRefusal()});
        QCOMPARE(ShownOf(DialogSeam::TKind::Confirm), QStringList());
        QCOMPARE(StoredTitles(), QStringList{"甲"});
        Space();
    }

    // A winner voided after the last stop, at the end (the board declined) or while the board scrolls:
    // the voided name leaves the screen and the draw screen returns to the prize with the open place.
    void aVoidAtTheEndOrOnTheBoardReturnsToThePrize_data()
    {
        QTest::addColumn<bool>("board");
        QTest::addRow("the end") << false;
        QTest::addRow("the board") << true;
    }

    void aVoidAtTheEndOrOnTheBoardReturnsToThePrize()
    {
        QFETCH(bool, board);
        QVERIFY(InsertPrize("一等奖", 2, 2, "", "", 1));
        for (const char *name : {"甲", "乙", "丙", "丁"})
            QVERIFY(InsertName(QString::fromUtf8(name)));
        Space();
        DialogSeam::SetNextAnswer(board); // "已经抽奖完毕，是否显示所有抽奖结果？"
        const QStringList winners = Draw();
        QCOMPARE(FFrm->CurStatus(), board ? TFrmMain::ShowLucky : TFrmMain::GameOver);
        auto *lucky = Find<TDrawLabel>(*FFrm, "lblLucky");
        QVERIFY(lucky->text().contains(winners[0]));

        FName->show();
        Click(*FName, "btnLucky");
        FName->FVST->SelectNodeByIndex(FName->FVST->GetNodeIndexByText(2, winners[0], false), true);
        DialogSeam::SetNextAnswer(true);
        Click(*FName, "btnVoid");
        QCOMPARE(ShownOf(DialogSeam::TKind::Error), QStringList());

        QCOMPARE(FFrm->CurStatus(), TFrmMain::GamePause);
        QVERIFY(!lucky->text().contains(winners[0]));
        QVERIFY(!Find<QTimer>(*FFrm, "tmrLucky")->isActive());
        QVERIFY(Find<TDrawLabel>(*FFrm, "lblMainTitle")->isVisible());
        QCOMPARE(StatusLine(), QString("准备抽取 一等奖，本轮抽取 1 名（第1轮 / 总1轮，已抽1名 / 共 2名）"));
        // Space draws the open place instead of offering the results of a drawing that is not finished.
        DialogSeam::ClearShown();
        const QStringList again = Draw();
        QCOMPARE(again.size(), 1);
        QVERIFY(!again.contains(winners[0]));
        QVERIFY(ShownOf(DialogSeam::TKind::Confirm).size() <= 1); // only the offer after this last stop
    }

    // An empty file among the copies is listed as "无法读取" and refused with its reason: the restore never
    // leaves a database without the program's tables, and the draw goes on.
    void aCopyThatCannotBeReadIsRefused()
    {
        QVERIFY(InsertPrize("一等奖", 2, 1, "", "", 1));
        QVERIFY(InsertName("甲"));
        QVERIFY(QDir().mkpath(FDir->filePath("Data/备份")));
        QFile empty(FDir->filePath("Data/备份/Data_2001-01-01_000000-000.dll"));
        QVERIFY(empty.open(QIODevice::WriteOnly));
        empty.close();
        FBackup->show();
        QCOMPARE(FBackup->FVST->GetRowCount(), 1);
        QCOMPARE(FBackup->FVST->VisibleCells(0).mid(1), (QStringList{"无法读取", "无法读取", "无法读取"}));
        DialogSeam::SetNextAnswer(true);
        Click(*FBackup, "btnRestore");
        QCOMPARE(ShownOf(DialogSeam::TKind::Confirm), QStringList());
        const QStringList errors = ShownOf(DialogSeam::TKind::Error);
        QCOMPARE(errors.size(), 1);
        QVERIFY2(errors[0].contains("无法读取"), qPrintable(errors[0]));
        QCOMPARE(StoredTitles(), QStringList{"甲"});
        QCOMPARE(QueryColumn("select HadNum from vb_Prize_HadNum"), QStringList{"0"});
        Space(); // plans the prize
        QCOMPARE(Draw(), QStringList{"甲"});
        QCOMPARE(QueryColumn("select count(*) from tb_Name where PrizeID = 1"), QStringList{"1"});
    }

private:
    static QStringList Sorted(QStringList l)
    {
        l.sort();
        return l;
    }
};

QTEST_MAIN(EveningTest)
#include "EveningTest.moc"
