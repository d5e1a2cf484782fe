#include "ShellRun.h"

#include "app/HostApplication.h"

int main(int argc, char **argv)
{
    // Names the user's config folder: <config>/hostapp/hostapp.ini.
    QCoreApplication::setApplicationName(QStringLiteral("hostapp"));
    HostApplication application(argc, argv);
    return runShell(QApplication::arguments());
}
