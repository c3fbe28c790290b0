// Drawing cost of a day at 1 Hz: four stacked plot areas of a 1920 x 1080
// back buffer, each with the series of 25 satellites over 86,400 epochs
// (8.64 M points in all): joining lines, 6-pixel markers and a label per
// point in the area's point registry, drawn through the Qt canvas. Most
// points land on pixels already drawn. The same primitives drawn with one
// QPainter call each are timed first for comparison.
//
//   canvas [epochs] [satellites] [picture.png]

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "app/qt_canvas.h"
#include "bench_util.h"
#include "model/workspace.h"
#include "platform/view_host.h"
#include "plot/plot_axes.h"
#include "plot/plot_engine.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;
constexpr int kAreas = 4;

struct Series {
    std::vector<int> x;
    std::vector<int> y;
};

// A satellite's SNR-like curve: a slow arc with noise, inside the area's frame.
std::vector<Series> makeSeries(int epochs, int sats, int area) {
    std::vector<Series> out(static_cast<std::size_t>(sats));
    const int bandTop = area * (kHeight / kAreas);
    const int frameTop = bandTop + 30, frameHeight = kHeight / kAreas - 80;
    const double width = kWidth - 140;
    unsigned seed = 17u + static_cast<unsigned>(area);
    for (int s = 0; s < sats; ++s) {
        Series& sr = out[static_cast<std::size_t>(s)];
        sr.x.resize(static_cast<std::size_t>(epochs));
        sr.y.resize(static_cast<std::size_t>(epochs));
        for (int i = 0; i < epochs; ++i) {
            seed = seed * 1664525u + 1013904223u;
            const double noise = ((seed >> 16) % 100) / 100.0 - 0.5;
            const double v = 0.5 + 0.35 * std::sin(2 * M_PI * (i / 43200.0 + s / 25.0)) + 0.04 * noise;
            sr.x[static_cast<std::size_t>(i)] = 20 + platform::clampToPixel(i * width / epochs);
            sr.y[static_cast<std::size_t>(i)] = frameTop + platform::clampToPixel((1 - v) * frameHeight);
        }
    }
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication qapp(argc, argv);
    const int epochs = argc > 1 ? std::atoi(argv[1]) : 86400;
    const int sats = argc > 2 ? std::atoi(argv[2]) : 25;
    const char* picture = argc > 3 ? argv[3] : nullptr;

    std::vector<std::vector<Series>> areas;
    for (int k = 0; k < kAreas; ++k) areas.push_back(makeSeries(epochs, sats, k));
    const double points = static_cast<double>(epochs) * sats * kAreas;

    // One QPainter call per primitive.
    double naive = 0;
    {
        QImage img(kWidth, kHeight, QImage::Format_RGB32);
        img.fill(Qt::white);
        QPainter p(&img);
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kAreas; ++k)
            for (int s = 0; s < sats; ++s) {
                const Series& sr = areas[k][static_cast<std::size_t>(s)];
                const QColor c = QColor::fromHsv((s * 37) % 360, 200, 200);
                p.setPen(QPen(c, 1));
                for (int i = 1; i < epochs; ++i)
                    p.drawLine(sr.x[i - 1], sr.y[i - 1], sr.x[i], sr.y[i]);
                p.setBrush(c);
                for (int i = 0; i < epochs; ++i) p.drawEllipse(QRect(sr.x[i] - 3, sr.y[i] - 3, 5, 5));
            }
        naive = bench::secondsSince(t0);
    }
    std::printf("painter_calls seconds=%.3f ns_per_point=%.1f\n", naive, naive / points * 1e9);

    // Through the canvas, with the registry of each area.
    model::Workspace ws;
    plot::PlotEngine engine;
    plot::constructPlotEngine(engine, nullptr, &ws);
    plot::createPlotGdiObjects(engine, false);
    app::ImageCanvas back(kWidth, kHeight);
    platform::Canvas& dc = back.canvas();
    // The first draw of an area also pays for the registry's fresh memory;
    // a redraw (zoom, tree click) reuses it.
    std::vector<double> perArea;
    double registryTime = 0;
    double total = 0;
    auto drawAll = [&] {
        perArea.clear();
        registryTime = 0;
        const auto t0 = std::chrono::steady_clock::now();
        for (int k = 0; k < kAreas; ++k) {
            const auto ta = std::chrono::steady_clock::now();
            plot::PointRegistry& reg = engine.areas[static_cast<std::size_t>(k)].registry;
            reg.clear();
            reg.reset(static_cast<std::size_t>(epochs));
            for (int s = 0; s < sats; ++s) {
                const Series& sr = areas[k][static_cast<std::size_t>(s)];
                const QColor c = QColor::fromHsv((s * 37) % 360, 200, 200);
                const platform::Rgb rgb{static_cast<model::u8>(c.red()), static_cast<model::u8>(c.green()),
                                        static_cast<model::u8>(c.blue())};
                dc.selectPen(platform::Pen{platform::PenStyle::Solid, 1, rgb});
                dc.moveTo(sr.x[0], sr.y[0]);
                for (int i = 1; i < epochs; ++i) dc.lineTo(sr.x[i], sr.y[i]);
                dc.selectBrush(platform::Brush{false, rgb});
                for (int i = 0; i < epochs; ++i) dc.ellipse({sr.x[i] - 3, sr.y[i] - 3, sr.x[i] + 3, sr.y[i] + 3});
                const auto tr = std::chrono::steady_clock::now();
                const std::array<model::u8, 3> key{0, static_cast<model::u8>(s + 1), 0};
                for (int i = 0; i < epochs; ++i)
                    plot::registerLabeledPoint(reg, 0, static_cast<model::u32>(i), 0, static_cast<model::i16>(sr.x[i]),
                                               static_cast<model::i16>(sr.y[i]), key, nullptr, 1);
                registryTime += bench::secondsSince(tr);
            }
            back.canvas().flush();
            perArea.push_back(bench::secondsSince(ta));
        }
        total = bench::secondsSince(t0);
    };
    drawAll();
    const double firstTotal = total, firstRegistry = registryTime;
    std::printf("first_draw seconds=%.3f drawing_seconds=%.3f registry_seconds=%.3f\n", firstTotal,
                firstTotal - firstRegistry, firstRegistry);
    drawAll();
    if (picture) back.image().save(picture);
    std::printf("areas");
    for (double a : perArea) std::printf(" %.3f", a);
    std::printf(" s\n");
    std::printf("seconds=%.3f drawing_seconds=%.3f registry_seconds=%.3f ns_per_point=%.1f points=%.0f "
                "speedup=%.1f peak_rss_mb=%.1f\n",
                total, total - registryTime, registryTime, total / points * 1e9, points, naive / (total - registryTime),
                bench::peakRssMb());
    return 0;
}
