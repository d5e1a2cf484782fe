/*
 * Starts the real binaries as child processes, without the environment variables that name a
 * display, and checks what they answer to their command line options. Each table row gives a
 * program, one argument, the exit code and the text expected on its output streams; a single loop
 * runs the rows and compares.
 */
#include "TestLocations.h"

#include <QProcess>
#include <QProcessEnvironment>

#include <gtest/gtest.h>

namespace {

// What a fresh terminal without a graphical session gives a program.
QProcessEnvironment withoutDisplay()
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // A platform plugin chosen for the test run itself, such as offscreen, would be inherited by
    // the child and let it create a GUI application without a display, so that variable goes too.
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

struct ProgramCase
{
    const char *program; // the environment variable or definition naming the binary
    const char *argument;
    int exitCode;
    const char *stdoutHolds; // nullptr: stdout stays empty
    const char *stderrHolds; // nullptr: anything
};

QString binaryOf(const char *program)
{
    if (QLatin1String(program) == QLatin1String("hostapp"))
        return QStringLiteral(HOSTAPP_BIN);
    return TestLocations::appServerBinary();
}

TEST(CommandLineWithoutDisplay, HelpVersionAndBadOptionsAnswerWithoutAGraphicalSession)
{
    const ProgramCase cases[] = {
        {"hostapp", "--help", 0, "--server-host", nullptr},
        {"hostapp", "--help-all", 0, "--server-host", nullptr},
        {"hostapp", "--version", 0, "hostapp 1.", nullptr},
        {"hostapp", "--no-such-option", 2, nullptr, "no-such-option"},
        {"appserver", "--help", 0, "--port", nullptr},
        {"appserver", "--version", 0, "appserver 1.", nullptr},
    };
    for (const ProgramCase &c : cases) {
        SCOPED_TRACE(std::string(c.program) + " " + c.argument);
        const QString binary = binaryOf(c.program);
        ASSERT_FALSE(binary.isEmpty());
        QProcess process;
        process.setProcessEnvironment(withoutDisplay());
        process.start(binary, {QString::fromLatin1(c.argument)});
        // Also false when the binary could not be started, and after 20 seconds without an exit.
        // The assertion ends the whole test, so the rows after a hanging one are not run.
        ASSERT_TRUE(process.waitForFinished(20000));
        const QString out = QString::fromLocal8Bit(process.readAllStandardOutput());
        const QString err = QString::fromLocal8Bit(process.readAllStandardError());
        EXPECT_EQ(process.exitStatus(), QProcess::NormalExit) << err.toStdString();
        EXPECT_EQ(process.exitCode(), c.exitCode) << err.toStdString();
        if (c.stdoutHolds) {
            EXPECT_TRUE(out.contains(QLatin1String(c.stdoutHolds))) << out.toStdString();
        } else {
            EXPECT_TRUE(out.isEmpty()) << out.toStdString();
        }
        if (c.stderrHolds) {
            EXPECT_TRUE(err.contains(QLatin1String(c.stderrHolds))) << err.toStdString();
        }
    }
}

} // namespace
