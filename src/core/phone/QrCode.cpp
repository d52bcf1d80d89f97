#include "core/phone/QrCode.h"

#include <qrencode.h>

TQrCode EncodeQr(const QByteArray &text)
{
    TQrCode code;
    QRcode *qr = QRcode_encodeString8bit(text.constData(), 0, QR_ECLEVEL_M);
    if (!qr)
        return code;
    code.size = qr->width;
    code.dark.resize(static_cast<size_t>(qr->width) * qr->width);
    for (size_t i = 0; i < code.dark.size(); ++i)
        code.dark[i] = qr->data[i] & 1; // the lowest bit of each byte is the module's colour
    QRcode_free(qr);
    return code;
}
