#include "hostapp/ShellRun.h"

#include "app/HostApplication.h"

int main(int argc, char **argv)
{
    // Names the user's config folder: <config>/hostapp/hostapp.ini.
    QCoreApplication::setApplicationName(QStringLiteral("hostapp"));
    // Before the GUI application, which cannot start without a display.
    if (const std::optional<int> status = answerCommandLine(argc, argv))
        return *status;
    HostApplication application(argc, argv);
    return runShell(QApplication::arguments());
}
