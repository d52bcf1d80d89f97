#pragma once
// The sign-in code over the draw screen: a large QR code of the phone page's address (at least 40 % of
// the screen's height, read from the back of the hall), the address as text below it and the live count
// "已签到 N / M 人".

#include "core/phone/QrCode.h"

#include <QString>
#include <QWidget>

class TSignInCodeView : public QWidget {
    Q_OBJECT
public:
    explicit TSignInCodeView(QWidget *parent);

    void SetAddress(const QString &url);
    void SetCounts(int signedIn, int participants);
    QString Address() const { return FUrl; }
    QString CountText() const { return FCountText; }
    // Where the code lies (the light quiet zone included), in this widget's pixels.
    QRect CodeRect() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString FUrl;
    QString FCountText;
    TQrCode FCode;
};
