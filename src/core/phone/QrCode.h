#pragma once
// The modules of a QR code for a text (libqrencode, error correction level M): a square of dark (true)
// and light modules, without the quiet zone. Empty when the text cannot be encoded.

#include <QByteArray>

#include <vector>

struct TQrCode {
    int size = 0;
    std::vector<bool> dark; // row by row, size * size
    bool Dark(int x, int y) const { return dark[static_cast<size_t>(y) * size + x]; }
};

TQrCode EncodeQr(const QByteArray &text);
