// Saves what the X display shows as PNG: the tour's screenshots, taken from outside the shell so
// that modal dialogs and menus are in the picture too.
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QTextStream>

int main(int argc, char *argv[])
{
    QGuiApplication app(argc, argv);
    const QStringList arguments = QCoreApplication::arguments();
    if (arguments.size() != 2) {
        QTextStream(stderr) << "usage: e2e_screen_grab FILE.png\n";
        return 2;
    }
    QScreen *screen = QGuiApplication::primaryScreen();
    if (!screen) {
        QTextStream(stderr) << "no screen\n";
        return 1;
    }
    const QPixmap shot = screen->grabWindow(0);
    if (shot.isNull() || !shot.save(arguments.at(1), "PNG")) {
        QTextStream(stderr) << "cannot save " << arguments.at(1) << "\n";
        return 1;
    }
    return 0;
}
