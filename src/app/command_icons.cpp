#include "app/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

namespace {

constexpr int kSize = 24;

struct Glyph {
    model::u32 id;
    const char* text;  // short text, or empty when drawn by shape
    QColor colour;
};

const QColor kBlue(0, 98, 180);
const QColor kGreen(25, 123, 48);
const QColor kRed(190, 40, 40);
const QColor kGrey(90, 90, 90);
const QColor kViolet(120, 70, 160);

const Glyph kGlyphs[] = {
    {32770, "", kGreen},   {32772, "", kGrey},    {32773, "1", kBlue},    {32774, "2", kBlue},
    {32775, "3", kBlue},   {32776, "4", kBlue},   {32777, "1", kRed},     {32778, "2", kRed},
    {32783, "3", kRed},    {32784, "4", kRed},    {32785, "", kGrey},     {32786, "1:1", kBlue},
    {32787, "+", kBlue},   {32788, "-", kBlue},   {32789, "", kBlue},     {32790, "<", kBlue},
    {32791, ">", kBlue},   {32792, "[ ]", kBlue}, {32793, "-m", kViolet}, {32796, "d", kViolet},
    {32797, "dN", kViolet}, {32798, "-1", kViolet}, {32799, "Δ", kViolet}, {32800, "×", kViolet},
    {32833, "~", kViolet}, {32801, "", kGreen},   {32802, "P", kGreen},   {32803, "S", kGreen},
    {32804, "M", kGreen},  {32805, "", kRed},     {32808, "", kGrey},     {32814, "F", kGrey},
    {32815, "", kGrey},    {32817, "Σ", kBlue},   {32818, "", kRed},      {32820, "0", kBlue},
    {32823, "", kGrey},    {32829, "W", kGrey},   {32830, "", kGrey},     {32831, "R", kGrey},
    {32832, "", kGrey},    {57664, "?", kBlue},
};

void drawShape(QPainter& p, model::u32 id, const QColor& c) {
    p.setPen(QPen(c, 2));
    switch (id) {
    case 32770:  // new project: a page with a plus
        p.drawRect(5, 3, 12, 17);
        p.drawLine(11, 8, 11, 15);
        p.drawLine(8, 11, 14, 11);
        break;
    case 32772:  // refresh: an open circle with an arrow head
        p.drawArc(5, 5, 14, 14, 30 * 16, 300 * 16);
        p.drawLine(17, 4, 18, 9);
        p.drawLine(18, 9, 13, 9);
        break;
    case 32785:  // reset selection: a cross
        p.drawLine(6, 6, 18, 18);
        p.drawLine(18, 6, 6, 18);
        break;
    case 32789: {  // area zoom: a dashed band
        QPen pen(c, 1, Qt::DashLine);
        p.setPen(pen);
        p.drawRect(4, 6, 16, 12);
        break;
    }
    case 32801:  // show/hide: an eye
        p.drawEllipse(4, 8, 16, 8);
        p.setBrush(c);
        p.drawEllipse(10, 10, 4, 4);
        break;
    case 32805: {  // KML: a map pin
        p.setBrush(c);
        QPainterPath path;
        path.addEllipse(7, 3, 10, 10);
        p.drawPath(path);
        p.drawLine(12, 13, 12, 21);
        break;
    }
    case 32808:  // picture: a frame with a hill
        p.drawRect(3, 5, 18, 14);
        p.drawLine(5, 17, 10, 11);
        p.drawLine(10, 11, 14, 15);
        p.drawLine(14, 15, 19, 9);
        break;
    case 32815:  // measure: a ruler
        p.drawLine(3, 17, 21, 7);
        p.drawLine(7, 15, 6, 13);
        p.drawLine(12, 12, 11, 10);
        p.drawLine(17, 10, 16, 8);
        break;
    case 32818:  // reference coordinates: crosshair
        p.drawEllipse(6, 6, 12, 12);
        p.drawLine(12, 2, 12, 22);
        p.drawLine(2, 12, 22, 12);
        break;
    case 32823:  // settings: a gear-like wheel
        p.drawEllipse(7, 7, 10, 10);
        for (int a = 0; a < 8; ++a) {
            p.save();
            p.translate(12, 12);
            p.rotate(a * 45);
            p.drawLine(0, 6, 0, 9);
            p.restore();
        }
        break;
    case 32830:  // export: an arrow out of a box
        p.drawRect(4, 10, 12, 10);
        p.drawLine(10, 14, 20, 4);
        p.drawLine(20, 4, 14, 4);
        p.drawLine(20, 4, 20, 10);
        break;
    default:
        p.drawRect(5, 5, 14, 14);
        break;
    }
}

}  // namespace

QIcon commandIcon(model::u32 id) {
    QPixmap pm(kSize, kSize);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setRenderHint(QPainter::Antialiasing, true);
    for (const Glyph& g : kGlyphs) {
        if (g.id != id) continue;
        if (*g.text) {
            p.setPen(Qt::NoPen);
            p.setBrush(g.colour);
            p.drawRoundedRect(QRectF(1.5, 1.5, kSize - 3, kSize - 3), 4, 4);
            QFont f(QStringLiteral("DejaVu Sans"));
            const QString text = QString::fromUtf8(g.text);
            f.setPixelSize(text.size() > 2 ? 9 : 13);
            f.setBold(true);
            p.setFont(f);
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
        } else {
            drawShape(p, id, g.colour);
        }
        break;
    }
    p.end();
    return QIcon(pm);
}

}  // namespace app
