// The least a window can do per frame of free-run, as the yardstick of the program's own cost:
// a window of the main window's size whose 537 x 509 view at the main window's place is painted
// from a new 640 x 480 grey frame, and a time box beside it given a new text, every 50 ms. No
// camera, no capture, no layout: only the event loop, the timer, the repaint of two widgets and
// the flush to the window system. `reference_window FRAMES` prints "started" at its first frame
// and "done" after FRAMES more, then stays idle until it is ended; the benchmark reads its CPU
// time between the two lines.
#include <QApplication>
#include <QElapsedTimer>
#include <QImage>
#include <QLineEdit>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

constexpr int frameWidth = 640, frameHeight = 480;

class View : public QWidget {
public:
    explicit View(QWidget* parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent);
        picture_ = QImage(537, 509, QImage::Format_RGB32);
        picture_.fill(Qt::gray);
    }

    // The frame's top-left part that the view shows at zoom 1, grey to RGB32.
    void show(const std::vector<std::uint8_t>& frame)
    {
        const int width = std::min(frameWidth, picture_.width());
        for (int y = 0; y < std::min(frameHeight, picture_.height()); ++y) {
            auto* out = reinterpret_cast<std::uint32_t*>(picture_.scanLine(y));
            const std::uint8_t* in = frame.data() + static_cast<std::size_t>(y) * frameWidth;
            for (int x = 0; x < width; ++x)
                out[x] = 0xFF000000u | in[x] * 0x010101u;
        }
        update();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.drawImage(0, 0, picture_);
    }

private:
    QImage picture_;
};

} // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    const int count = argc > 1 ? std::atoi(argv[1]) : 80;
    QWidget window;
    window.setWindowTitle(QStringLiteral("reference window"));
    window.resize(731, 514);
    auto* view = new View(&window);
    view->setGeometry(192, 0, 537, 509);
    auto* time = new QLineEdit(QStringLiteral("0ms"), &window);
    time->setGeometry(104, 8, 65, 21);
    time->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    time->setReadOnly(true);
    window.show();

    // Two frames made beforehand, shown in turn: a new frame costs the yardstick nothing to make,
    // as a camera's costs the window nothing.
    std::vector<std::uint8_t> frames[2];
    for (int f = 0; f < 2; ++f) {
        frames[f].resize(static_cast<std::size_t>(frameWidth) * frameHeight);
        for (std::size_t i = 0; i < frames[f].size(); ++i)
            frames[f][i] = static_cast<std::uint8_t>(i % frameWidth + static_cast<std::size_t>(f) * 128);
    }
    int shown = 0;
    QElapsedTimer clock;
    QTimer timer;
    timer.setInterval(50);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        clock.start();
        view->show(frames[shown & 1]);
        time->setText(QString::number(static_cast<double>(clock.nsecsElapsed()) * 1e-6, 'f', 2) + QStringLiteral("ms"));
        if (shown++ == 0)
            std::puts("started");
        if (shown == count + 1) {
            timer.stop();
            std::puts("done");
        }
        std::fflush(stdout);
    });
    timer.start();
    return app.exec();
}
