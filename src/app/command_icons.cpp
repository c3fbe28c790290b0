/*
 * Paints a 24 by 24 pixel icon for a command id afresh on each call, without image files or a
 * cache. commandIcon looks the id up in kGlyphs, whose row gives a colour and a text. A text is
 * painted in white on a rounded tile of that colour; an empty one leads to drawShape, which sets
 * the pen and picks a line drawing from kShapes. An id without a row in kGlyphs gives a fully
 * transparent icon.
 */
#include "app/command_icons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace app {

namespace {

// The shape drawers use fixed coordinates on this 24 pixel grid, so a change here alone would not
// scale them.
constexpr int kSize = 24;

using C = shell::CommandId;

// A picture drawn with lines in the glyph's colour (the pen is set).
using ShapeDrawer = void (*)(QPainter& p, const QColor& c);

struct Glyph {
    shell::CommandId id;
    // Read as UTF-8 and dereferenced without a check, so it must not be null.
    const char* text;  // short text, or empty when drawn by shape
    QColor colour;
};

const QColor kBlue(0, 98, 180);
const QColor kGreen(25, 123, 48);
const QColor kRed(190, 40, 40);
const QColor kGrey(90, 90, 90);
const QColor kViolet(120, 70, 160);

// The first row with a matching id wins. A row with empty text needs a partner in kShapes, else it
// gets the plain square, as kNoHandler does.
const Glyph kGlyphs[] = {
    {C::kNewProjectButton, "", kGreen},
    {C::kRefresh, "", kGrey},
    {C::kOnePlot, "1", kBlue},
    {C::kTwoPlots, "2", kBlue},
    {C::kThreePlots, "3", kBlue},
    {C::kFourPlots, "4", kBlue},
    {C::kActivePlot1, "1", kRed},
    {C::kActivePlot2, "2", kRed},
    {C::kActivePlot3, "3", kRed},
    {C::kActivePlot4, "4", kRed},
    {C::kResetSelection, "", kGrey},
    {C::kZoomOneToOne, "1:1", kBlue},
    {C::kZoomIn, "+", kBlue},
    {C::kZoomOut, "-", kBlue},
    {C::kAreaZoom, "", kBlue},
    {C::kShiftLeft, "<", kBlue},
    {C::kShiftRight, ">", kBlue},
    {C::kEpochRange, "[ ]", kBlue},
    {C::kSubtractMean, "-m", kViolet},
    {C::kFirstDerivative, "d", kViolet},
    {C::kNthDerivative, "dN", kViolet},
    {C::kSubtractFirst, "-1", kViolet},
    {C::kDeltaPlot, "Δ", kViolet},
    {C::kOutliers, "×", kViolet},
    {C::kSmoothing, "~", kViolet},
    {C::kShowHide, "", kGreen},
    {C::kPositionsFilter, "P", kGreen},
    {C::kSatellitesFilter, "S", kGreen},
    {C::kMeasurementsFilter, "M", kGreen},
    {C::kGoogleEarth, "", kRed},
    {C::kPrintScreen, "", kGrey},
    {C::kViewFile, "F", kGrey},
    {C::kMeasureTool, "", kGrey},
    {C::kPlotStatistic, "Σ", kBlue},
    {C::kReferenceCoords, "", kRed},
    {C::kSubZero, "0", kBlue},
    {C::kSettings, "", kGrey},
    {C::kWizard, "W", kGrey},
    {C::kDataExport, "", kGrey},
    {C::kAdvancedReckonings, "R", kGrey},
    {C::kNoHandler, "", kGrey},
    {C::kAbout, "?", kBlue},
};

// New project: a page with a plus.
void drawNewProject(QPainter& p, const QColor&) {
    p.drawRect(5, 3, 12, 17);
    p.drawLine(11, 8, 11, 15);
    p.drawLine(8, 11, 14, 11);
}
// Refresh: an open circle with an arrow head.
void drawRefresh(QPainter& p, const QColor&) {
    // Angles are in sixteenths of a degree, counterclockwise from three o'clock: from 30 to 330
    // degrees, which leaves a gap of 60 on the right. The arrow head's corner (18, 9) sits at the
    // arc's start.
    p.drawArc(5, 5, 14, 14, 30 * 16, 300 * 16);
    p.drawLine(17, 4, 18, 9);
    p.drawLine(18, 9, 13, 9);
}
// Reset selection: a cross.
void drawCross(QPainter& p, const QColor&) {
    p.drawLine(6, 6, 18, 18);
    p.drawLine(18, 6, 6, 18);
}
// Area zoom: a dashed band.
void drawDashedBand(QPainter& p, const QColor& c) {
    // Replaces the solid 2 pixel pen that drawShape has set.
    p.setPen(QPen(c, 1, Qt::DashLine));
    p.drawRect(4, 6, 16, 12);
}
// Show/hide: an eye.
void drawEye(QPainter& p, const QColor& c) {
    p.drawEllipse(4, 8, 16, 8);
    // Set after the outline is drawn, so that only the pupil is filled.
    p.setBrush(c);
    p.drawEllipse(10, 10, 4, 4);
}
// KML: a map pin.
void drawPin(QPainter& p, const QColor& c) {
    p.setBrush(c);
    QPainterPath path;
    path.addEllipse(7, 3, 10, 10);
    p.drawPath(path);
    p.drawLine(12, 13, 12, 21);
}
// Picture: a frame with a hill.
void drawPicture(QPainter& p, const QColor&) {
    p.drawRect(3, 5, 18, 14);
    p.drawLine(5, 17, 10, 11);
    p.drawLine(10, 11, 14, 15);
    p.drawLine(14, 15, 19, 9);
}
// Measure: a ruler.
void drawRuler(QPainter& p, const QColor&) {
    p.drawLine(3, 17, 21, 7);
    p.drawLine(7, 15, 6, 13);
    p.drawLine(12, 12, 11, 10);
    p.drawLine(17, 10, 16, 8);
}
// Reference coordinates: a crosshair.
void drawCrosshair(QPainter& p, const QColor&) {
    p.drawEllipse(6, 6, 12, 12);
    p.drawLine(12, 2, 12, 22);
    p.drawLine(2, 12, 22, 12);
}
// Settings: a gear-like wheel.
void drawGear(QPainter& p, const QColor&) {
    p.drawEllipse(7, 7, 10, 10);
    for (int a = 0; a < 8; ++a) {
        p.save();
        // With the origin at the wheel's centre, each tooth runs from radius 6 to 9, just outside
        // the rim of radius 5. For a = 2 the turn is 90 degrees and the line goes from (6, 12) to
        // (3, 12). Restoring keeps the turns from adding up.
        p.translate(12, 12);
        p.rotate(a * 45);
        p.drawLine(0, 6, 0, 9);
        p.restore();
    }
}
// Export: an arrow out of a box.
void drawExport(QPainter& p, const QColor&) {
    p.drawRect(4, 10, 12, 10);
    p.drawLine(10, 14, 20, 4);
    p.drawLine(20, 4, 14, 4);
    p.drawLine(20, 4, 20, 10);
}
// Any other command: a plain square.
void drawSquare(QPainter& p, const QColor&) { p.drawRect(5, 5, 14, 14); }

struct Shape {
    shell::CommandId id;
    ShapeDrawer draw;
};

const Shape kShapes[] = {
    {C::kNewProjectButton, drawNewProject},
    {C::kRefresh, drawRefresh},
    {C::kResetSelection, drawCross},
    {C::kAreaZoom, drawDashedBand},
    {C::kShowHide, drawEye},
    {C::kGoogleEarth, drawPin},
    {C::kPrintScreen, drawPicture},
    {C::kMeasureTool, drawRuler},
    {C::kReferenceCoords, drawCrosshair},
    {C::kSettings, drawGear},
    {C::kDataExport, drawExport},
};

void drawShape(QPainter& p, shell::CommandId id, const QColor& c) {
    // The drawers rely on this pen and may change pen or brush without restoring them, as nothing
    // is painted after them.
    p.setPen(QPen(c, 2));
    for (const Shape& s : kShapes)
        if (s.id == id) return s.draw(p, c);
    drawSquare(p, c);
}

}  // namespace

QIcon commandIcon(shell::CommandId id) {
    QPixmap pm(kSize, kSize);
    // A new pixmap's content is undefined until filled.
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
            // The length is in UTF-16 units, not bytes: "Δ" counts as 1 and "dN" as 2, both at 13
            // pixels, while "1:1" has 3 and drops to 9.
            f.setPixelSize(text.size() > 2 ? 9 : 13);
            f.setBold(true);
            p.setFont(f);
            // Text is drawn with the pen, which was switched off for the tile.
            p.setPen(Qt::white);
            p.drawText(QRect(0, 0, kSize, kSize), Qt::AlignCenter, text);
        } else {
            drawShape(p, id, g.colour);
        }
        break;
    }
    // Painting must end before the pixmap is copied into the icon.
    p.end();
    return QIcon(pm);
}

}  // namespace app
