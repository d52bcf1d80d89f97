// The results board: every winner of every prize as one text that scrolls up like closing credits.

#include "gui/draw/MainFrm.h"

#include "gui/widgets/DrawWidgets.h"

#include <QAction>
#include <QTimer>

void TFrmMain::FillBoard()
{
    // The session is handed KeepLive so the window can stay live while the board is read from the
    // database.
    const std::vector<TBoardPrize> board = FSession->BoardPrizes([this] { KeepLive(); });
    lblLucky->setText(BoardText(lblMainTitle->text(), board));
    // Only the left edge is recentred; the top stays, so a refill keeps the scroll where it was.
    lblLucky->move(CentredLeft(width(), lblLucky->width()), lblLucky->y());
}

void TFrmMain::ShowResults()
{
    // Winner pages stop first, so their timer cannot redraw lblLucky over the board.
    StopWinnersPages();
    FillBoard();
    lblMainTitle->hide();
    lblSubTitle->hide();
    lblCurrentPrize->hide();
    lblProof->hide();
    lblRule->hide();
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
    // Only while the board is shown: a click during a draw never touches tmrLucky.
    if (FSession->CurStatus() == ShowLucky)
        tmrLucky->stop();
}

void TFrmMain::lblLuckyMouseLeave()
{
    if (FSession->CurStatus() == ShowLucky)
        tmrLucky->start();
}
