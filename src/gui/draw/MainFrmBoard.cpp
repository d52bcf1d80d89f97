// The results board: every winner of every prize as one text that scrolls up like closing credits.

#include "gui/draw/MainFrm.h"

#include "core/data/SqliteHelper.h"
#include "gui/widgets/DrawWidgets.h"

#include <QAction>
#include <QTimer>

void TFrmMain::ShowResults()
{
    const auto prizes = QueryTable(SqlText({QStringLiteral(" select id, Title, AllNum, PrizeTitle "),
                                            QStringLiteral(" from vb_Prize_HadNum "), QStringLiteral(" order by Sort asc ")}));
    std::vector<TBoardPrize> board;
    for (; !prizes->Eof(); prizes->Next()) {
        KeepLive();
        TBoardPrize p{prizes->GetFieldValByName(QStringLiteral("Title")), prizes->GetFieldValByName(QStringLiteral("AllNum")),
                      prizes->GetFieldValByName(QStringLiteral("PrizeTitle")), {}};
        const auto winners = QueryTable(SqlText({QStringLiteral(" select Title "), QStringLiteral(" from tb_Name "),
                                                 QStringLiteral(" where PrizeID =") + prizes->GetFieldValByName(QStringLiteral("id"))}));
        for (; !winners->Eof(); winners->Next()) {
            KeepLive();
            p.winners << winners->GetFieldValByName(QStringLiteral("Title"));
        }
        board.push_back(std::move(p));
    }
    lblLucky->setText(BoardText(lblMainTitle->text(), board));
    lblLucky->move(CentredLeft(width(), lblLucky->width()), lblLucky->y());
    lblMainTitle->hide();
    lblSubTitle->hide();
    lblCurrentPrize->hide();
    tmrLucky->start();
    NReturnBack->setEnabled(true);
    PlayResultsCue();
}

void TFrmMain::tmrLuckyTimer()
{
    lblLucky->move(lblLucky->x(), ScrollTop(lblLucky->y(), lblLucky->height(), height(), imgBottom->height()));
}

void TFrmMain::lblLuckyMouseUp()
{
    if (FCurStatus == ShowLucky)
        tmrLucky->stop();
}

void TFrmMain::lblLuckyMouseLeave()
{
    if (FCurStatus == ShowLucky)
        tmrLucky->start();
}
