// What the X display shows, seen from outside the shell: a screenshot of the windows on the
// screen (the whole screen, so that modal dialogs and menus are in the picture too, less the
// empty root window around them) once the screen has settled, or the text on the clipboard (a
// message box copies its text there on Ctrl+C).
#include <QClipboard>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>
#include <QThread>

namespace {

// The empty screen behind the windows: the virtual server's root is black.
bool emptyRow(const QImage &image, int y)
{
    for (int x = 0; x < image.width(); ++x) {
        if ((image.pixel(x, y) & 0xffffff) != 0)
            return false;
    }
    return true;
}

bool emptyColumn(const QImage &image, int x, int top, int bottom)
{
    for (int y = top; y <= bottom; ++y) {
        if ((image.pixel(x, y) & 0xffffff) != 0)
            return false;
    }
    return true;
}

// The part of the screen the windows cover: whole rows and columns of the root's colour at the
// edges go.
QImage windowsOnly(const QImage &screen)
{
    int top = 0;
    int bottom = screen.height() - 1;
    while (top < bottom && emptyRow(screen, top))
        ++top;
    while (bottom > top && emptyRow(screen, bottom))
        --bottom;
    int left = 0;
    int right = screen.width() - 1;
    while (left < right && emptyColumn(screen, left, top, bottom))
        ++left;
    while (right > left && emptyColumn(screen, right, top, bottom))
        --right;
    return screen.copy(left, top, right - left + 1, bottom - top + 1);
}

// The screen once two grabs a moment apart are the same: the shell has drawn what the keys
// sent to it asked for. A screen that keeps changing (a blinking cursor caught each time) is
// taken as it is at the limit.
QImage settledScreen(QScreen *screen)
{
    QImage last = screen->grabWindow(0).toImage();
    QElapsedTimer since;
    since.start();
    while (!last.isNull() && since.elapsed() < 3000) {
        QThread::msleep(100);
        const QImage next = screen->grabWindow(0).toImage();
        if (next == last)
            break;
        last = next;
    }
    return last;
}

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("shot")) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QImage shot = screen ? settledScreen(screen) : QImage();
        if (shot.isNull() || !windowsOnly(shot).save(arguments.at(2), "PNG")) {
            err << "cannot save " << arguments.at(2) << "\n";
            return 1;
        }
        return 0;
    }
    if (arguments.size() == 2 && arguments.at(1) == QLatin1String("clipboard")) {
        QTextStream(stdout) << QGuiApplication::clipboard()->text() << "\n";
        return 0;
    }
    err << "usage: e2e_display_probe shot FILE.png | clipboard\n";
    return 2;
}
