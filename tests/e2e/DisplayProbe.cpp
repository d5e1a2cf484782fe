// What the X display shows, seen from outside the shell: a screenshot of the windows on the
// screen (the whole screen, so that modal dialogs and menus are in the picture too, less the
// empty root window around them), or the text on the clipboard (a message box copies its text
// there on Ctrl+C).
#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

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

} // namespace

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("shot")) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
        if (shot.isNull() || !windowsOnly(shot.toImage()).save(arguments.at(2), "PNG")) {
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
