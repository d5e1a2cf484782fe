/*
 * Creates the Qt application object, then returns what runAppServer makes of the arguments and
 * environment.
 */
#include "appserver/AppServerMain.h"

#include <QCoreApplication>

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QCoreApplication::setApplicationName(QStringLiteral("appserver"));
    return runAppServer(QCoreApplication::arguments(), QProcessEnvironment::systemEnvironment());
}
