#include "app/pane_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include "app/shell/data_tree_pane.h"
#include "app/shell/sat_tree_pane.h"

namespace app {

namespace {

const QColor kOutline(70, 70, 70);
const QColor kFolder(236, 196, 92);
const QColor kFolderFront(248, 218, 130);
const QColor kArrow(30, 80, 170);
const QColor kPlotBlue(40, 110, 210);

QPixmap blank(int width, int height) {
    QPixmap p(width, height);
    p.fill(Qt::transparent);
    return p;
}

// The folder's back with its tab, `right` its right edge.
void drawFolderBack(QPainter& g, qreal right) {
    QPainterPath back;
    back.moveTo(1.5, 3.5);
    back.lineTo(6.5, 3.5);
    back.lineTo(8, 5);
    back.lineTo(right, 5);
    back.lineTo(right, 12.5);
    back.lineTo(1.5, 12.5);
    back.closeSubpath();
    g.setPen(QPen(kOutline, 1));
    g.setBrush(kFolder);
    g.drawPath(back);
}

void drawClosedFolder(QPainter& g) {
    drawFolderBack(g, 14.5);
    g.setBrush(kFolderFront);
    g.drawRect(QRectF(1.5, 6.5, 13, 6));
}

void drawOpenFolder(QPainter& g) {
    drawFolderBack(g, 13.5);
    g.setBrush(kFolderFront);
    g.drawPolygon(QPolygonF({QPointF(3.5, 7.5), QPointF(15.5, 7.5), QPointF(13.5, 12.5), QPointF(1.5, 12.5)}));
}

// A sheet with a small series on it.
void drawDataType(QPainter& g) {
    g.setPen(QPen(kOutline, 1));
    g.setBrush(Qt::white);
    g.drawRect(QRectF(2.5, 1.5, 11, 12));
    g.setPen(QPen(QColor(190, 190, 190), 1));
    g.drawLine(QPointF(4, 11.5), QPointF(12, 11.5));
    g.setPen(QPen(kPlotBlue, 1.4));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF({QPointF(4, 10), QPointF(6, 6), QPointF(8, 8.5), QPointF(10, 4), QPointF(12, 6)}));
}

// A left- or right-pointing arrow in the lower part of a 16 x 16 picture.
void drawArrow(QPainter& g, bool forward) {
    g.setPen(Qt::NoPen);
    g.setBrush(kArrow);
    const double tip = forward ? 15 : 1;
    const double base = forward ? 10 : 6;
    g.drawPolygon(QPolygonF({QPointF(tip, 12), QPointF(base, 8), QPointF(base, 16)}));
    g.drawRect(QRectF(forward ? 4 : base, 10.5, 6, 3));
}

// A satellite: body and two solar panels.
void drawSatellite(QPainter& g) {
    g.setPen(QPen(kOutline, 1));
    g.setBrush(QColor(80, 120, 200));
    g.drawRect(QRectF(1.5, 2.5, 4, 3));
    g.drawRect(QRectF(10.5, 2.5, 4, 3));
    g.setBrush(QColor(200, 200, 200));
    g.drawRect(QRectF(6.5, 1.5, 3, 5));
    g.drawLine(QPointF(5.5, 4), QPointF(6.5, 4));
    g.drawLine(QPointF(9.5, 4), QPointF(10.5, 4));
}

// A carrier wave.
void drawWave(QPainter& g) {
    QPainterPath wave;
    wave.moveTo(1, 4);
    for (int k = 0; k < 3; ++k) {
        const double x = 1 + 5 * k;
        wave.cubicTo(x + 1.2, 0, x + 2.5, 0, x + 2.5, 4);
        wave.cubicTo(x + 3.8, 8, x + 5, 8, x + 5, 4);
    }
    g.setPen(QPen(QColor(0, 140, 90), 1.5));
    g.setBrush(Qt::NoBrush);
    g.drawPath(wave);
}

// A globe with a meridian and the equator.
void drawGlobe(QPainter& g) {
    g.setPen(QPen(kOutline, 1));
    g.setBrush(QColor(120, 190, 230));
    g.drawEllipse(QRectF(4.5, 0.5, 7, 7));
    g.setBrush(Qt::NoBrush);
    g.drawEllipse(QRectF(6.5, 0.5, 3, 7));
    g.drawLine(QPointF(4.5, 4), QPointF(11.5, 4));
}

// Four stacked plot areas, the filled ones in blue.
void drawPlots(QPainter& g, bool all) {
    g.setPen(QPen(kOutline, 1));
    for (int k = 0; k < 4; ++k) {
        const bool filled = all || k == 1;
        g.setBrush(filled ? kPlotBlue : QColor(Qt::white));
        g.drawRect(QRectF(2.5, 0.5 + 4 * k, 11, 2.5));
    }
}

void drawCheck(QPainter& g) {
    g.setPen(QPen(QColor(20, 150, 40), 2.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    g.setBrush(Qt::NoBrush);
    g.drawPolyline(QPolygonF({QPointF(2.5, 8.5), QPointF(6.5, 12.5), QPointF(13.5, 3.5)}));
}

// A small tree with a plus box and a minus box.
void drawExpandCollapse(QPainter& g) {
    g.setPen(QPen(QColor(120, 120, 120), 1, Qt::DotLine));
    g.drawLine(QPointF(4.5, 6), QPointF(4.5, 12.5));
    g.drawLine(QPointF(4.5, 12.5), QPointF(8, 12.5));
    auto box = [&g](double x, double y, bool plus) {
        g.setPen(QPen(kOutline, 1));
        g.setBrush(Qt::white);
        g.drawRect(QRectF(x + 0.5, y + 0.5, 6, 6));
        g.drawLine(QPointF(x + 2, y + 3.5), QPointF(x + 5, y + 3.5));
        if (plus) g.drawLine(QPointF(x + 3.5, y + 2), QPointF(x + 3.5, y + 5));
    };
    box(1, 0, false);
    box(8, 9, true);
    g.setPen(QPen(kOutline, 1));
    g.drawLine(QPointF(9, 3.5), QPointF(15, 3.5));
}

}  // namespace

QPixmap dataTreeImage(int index) {
    QPixmap p = blank(16, 15);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (index) {
        case shell::DataTreeImage::kGroup: drawClosedFolder(g); break;
        case shell::DataTreeImage::kOpenGroup: drawOpenFolder(g); break;
        case shell::DataTreeImage::kDataType: drawDataType(g); break;
        default: g.end(); return {};
    }
    g.end();
    return p;
}

QIcon satTreeCommandIcon(shell::SatTreeCommand id) {
    using C = shell::SatTreeCommand;
    QPixmap p = blank(16, 16);
    QPainter g(&p);
    g.setRenderHint(QPainter::Antialiasing);
    switch (id) {
        case C::kApply: drawCheck(g); break;
        case C::kPrevSatellite:
        case C::kNextSatellite:
            drawSatellite(g);
            drawArrow(g, id == C::kNextSatellite);
            break;
        case C::kPrevSignal:
        case C::kNextSignal:
            drawWave(g);
            drawArrow(g, id == C::kNextSignal);
            break;
        case C::kPrevGnss:
        case C::kNextGnss:
            drawGlobe(g);
            drawArrow(g, id == C::kNextGnss);
            break;
        case C::kScopeAllPlots:
        case C::kScopeSelectedPlot: drawPlots(g, id == C::kScopeAllPlots); break;
        case C::kExpandCollapse: drawExpandCollapse(g); break;
        default: g.end(); return {};
    }
    g.end();
    return QIcon(p);
}

}  // namespace app
