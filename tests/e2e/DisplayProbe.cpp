// What the X display shows, seen from outside the shell: a screenshot of the whole screen (so
// that modal dialogs and menus are in the picture too), or the text on the clipboard (a message
// box copies its text there on Ctrl+C).
#include <QClipboard>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    QTextStream err(stderr);
    if (arguments.size() == 3 && arguments.at(1) == QLatin1String("shot")) {
        QScreen *screen = QGuiApplication::primaryScreen();
        const QPixmap shot = screen ? screen->grabWindow(0) : QPixmap();
        if (shot.isNull() || !shot.save(arguments.at(2), "PNG")) {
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
