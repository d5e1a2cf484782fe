/*
 * Carries the shell from its command line to an exit code. The command line is parsed by one
 * parser in two places: first on a bare core application, so that help, version and errors need no
 * display, then in runShell on the arguments it is given. runShell goes forward through settings,
 * locale, login and main window, each step using what the one before it set up, and ends in the
 * event loop or a screenshot. Teardown is ordered too, since screens run code that lives in loaded
 * modules.
 */
#include "hostapp/ShellRun.h"

#include "hostapp/HeadlessDialogDriver.h"
#include "hostapp/HelpWindow.h"
#include "hostapp/LoginStep.h"
#include "hostapp/ModuleManager.h"
#include "hostapp/QtTranslations.h"
#include "hostapp/ShellOptions.h"
#include "hostapp/ShellSettings.h"
#include "hostapp/ShellWindow.h"

#include "core/FormatSettings.h"
#include "app/TApplication.h"
#include "context/HostSettings.h"
#include "dialogs/CredentialsDialog.h"
#include "dialogs/ModalResult.h"
#include "dialogs/QtDialogDriver.h"

#include <QApplication>
#include <QDeadlineTimer>
#include <QFileInfo>
#include <QLocale>
#include <QMdiArea>
#include <QPixmap>
#include <QTextStream>

#include <cstdio>
#include <memory>

namespace {

constexpr int screenshotSettleMs = 500;

void applyLocale(const QString &name)
{
    // An empty name falls back to pt_BR. The locale goes both to Qt's default and to the format
    // settings, so the two stay in step.
    const QLocale locale(name.isEmpty() ? QStringLiteral("pt_BR") : name);
    QLocale::setDefault(locale);
    setFormatLocale(locale);
}

// Lets the window show, lay out and paint before it is grabbed.
void settle()
{
    // The loop lasts the full 500 ms even when nothing is pending. The 50 limits how long one pass
    // may go on handling events, so the deadline is checked again in between.
    QDeadlineTimer deadline(screenshotSettleMs);
    while (!deadline.hasExpired())
        QApplication::processEvents(QEventLoop::AllEvents, 50);
}

// Screens close the normal way first, while every module's code is still loaded; then each
// module finalizes and goes; what the host itself created goes last.
void shutDown(ShellWindow &window, ModuleManager &modules)
{
    window.mdiArea()->closeAllSubWindows();
    // Closing may only queue a window's deletion, and the event loop no longer runs here, so the
    // queued deletions are delivered by hand before the modules finalize.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    modules.finalizeAll();
    TApplication::instance().destroyForms();
}

// Prints what the command line alone answers; the exit code then, nothing when the shell runs.
std::optional<int> printAnswer(const ShellOptionsResult &parsed)
{
    switch (parsed.status) {
    case ShellOptionsResult::Help:
    case ShellOptionsResult::Version:
        QTextStream(stdout) << parsed.message;
        return 0;
    case ShellOptionsResult::Error:
        QTextStream(stderr) << parsed.message << Qt::endl;
        // 2 keeps a bad command line apart from the 1 that runShell returns for failed settings,
        // login or screenshot.
        return 2;
    case ShellOptionsResult::Ok:
        break;
    }
    return std::nullopt;
}

} // namespace

std::optional<int> answerCommandLine(int argc, char **argv)
{
    // A core application names the program in the help; it needs no display.
    std::unique_ptr<QCoreApplication> core;
    // Qt allows one application object at a time. This one is made only when none exists and is
    // destroyed on return, which leaves room for the GUI application.
    if (!QCoreApplication::instance())
        core = std::make_unique<QCoreApplication>(argc, argv);
    return printAnswer(parseShellOptions(QCoreApplication::arguments()));
}

QString shellTitle()
{
    return QStringLiteral("Produção de Refeições");
}

int runShell(const QStringList &arguments)
{
    QTextStream out(stdout);
    QTextStream err(stderr);

    const ShellOptionsResult parsed = parseShellOptions(arguments);
    if (const std::optional<int> status = printAnswer(parsed))
        return *status;
    const ShellOptions &options = parsed.options;

    HostSettings &settings = HostSettings::instance();
    QString error;
    if (!loadShellSettings(settings, options, &error)) {
        err << error << Qt::endl;
        return 1;
    }
    // Must precede the translations, which are installed for the default QLocale() set here.
    applyLocale(settings.uiLocale());
    QtTranslations qtTexts;
    if (!qtTexts.install(QLocale()))
        err << QStringLiteral("Traduções do Qt não encontradas (pacote qt6-translations-l10n): "
                              "os diálogos do Qt aparecem em inglês.")
            << Qt::endl;

    // Set before the window is built, because its constructor copies this title.
    TApplication::instance().Title = shellTitle();
    QApplication::setApplicationDisplayName(shellTitle());

    const bool screenshot = !options.screenshotFile.isEmpty();
    // The driver is declared before the object that installs it, so on every return the
    // installation is undone first and the driver destroyed after.
    std::unique_ptr<HeadlessDialogDriver> headless;
    std::unique_ptr<ScopedDialogDriver> headlessInstalled;
    if (screenshot) {
        headless = std::make_unique<HeadlessDialogDriver>();
        headlessInstalled = std::make_unique<ScopedDialogDriver>(headless.get());
    }

    CredentialsDialog::registerBuilders();
    if (!LoginStep(settings, LoginCredentials {options.passwordFile}, &error)) {
        err << error << Qt::endl;
        return 1;
    }

    // Declared before the window, which keeps a reference to it and so must be destroyed first.
    ModuleManager modules(settings.modulesDir());
    ShellWindow window(modules);
    window.show();
    // The screens' help opens the guide in one window of the shell, beside its screens.
    HelpWindow help;
    QtDialogDriver::setBuilder(DialogKind::Help, [&help](const DialogRequest &request) {
        help.showGuide(request.text, request.extra.value(QStringLiteral("section")).toString(),
                       request.title);
        DialogAnswer answer;
        answer.result = mrOk;
        return answer;
    });

    bool opened = true;
    // With no module named, opened stays true and cannot affect the exit code.
    if (!options.openModule.isEmpty())
        opened = modules.open(options.openModule);

    int status = 0;
    if (screenshot) {
        settle();
        const QString file = QFileInfo(options.screenshotFile).absoluteFilePath();
        if (window.grab().save(file, "PNG")) {
            out << file << Qt::endl;
            // The image is saved even if the module did not open; the exit code is then 1 although
            // the file was written.
            status = opened ? 0 : 1;
        } else {
            err << QStringLiteral("Não foi possível gravar a imagem em \"%1\".").arg(file)
                << Qt::endl;
            status = 1;
        }
    } else {
        status = QApplication::exec();
    }
    // The builder captured the local help window by reference, so it is removed before that window
    // goes out of scope.
    QtDialogDriver::setBuilder(DialogKind::Help, {});
    help.close();
    shutDown(window, modules);
    return status;
}
