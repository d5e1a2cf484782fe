/*
 * Builds the main window around the MDI area and fills its menu from the module manager. The area
 * is registered with the application object for as long as the window lives. Menu entries hold
 * only module and function names and ask the manager to open them when triggered, so the manager
 * must outlive the window. The login text is read once, during construction, so the login has to
 * come first.
 */
#include "hostapp/ShellWindow.h"

#include "hostapp/ModuleManager.h"

#include "app/TApplication.h"
#include "context/LoginContext.h"

#include <QAction>
#include <QFileInfo>
#include <QLabel>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>
#include <QStatusBar>

ShellWindow::ShellWindow(ModuleManager &modules, QWidget *parent)
    : QMainWindow(parent)
    , m_modules(modules)
    , m_mdiArea(new QMdiArea(this))
{
    setObjectName(QStringLiteral("ShellWindow"));
    setWindowTitle(TApplication::instance().Title);
    m_mdiArea->setObjectName(QStringLiteral("mdiArea"));
    setCentralWidget(m_mdiArea);
    TApplication::instance().setMdiArea(m_mdiArea);

    m_modulesMenu = menuBar()->addMenu(QStringLiteral("&Módulos"));
    m_modulesMenu->setObjectName(QStringLiteral("mnuModulos"));
    // Qt menus do not show their actions' tooltips by default, and the file names are shown only
    // there.
    m_modulesMenu->setToolTipsVisible(true);
    refreshModulesMenu();

    m_loginLabel = new QLabel(loginDescription(), this);
    m_loginLabel->setObjectName(QStringLiteral("lblLogin"));
    statusBar()->addPermanentWidget(m_loginLabel);
    resize(1024, 700);
}

QString loginDescription()
{
    const LoginContext &context = loginContext();
    QString branch = context.branchCode;
    // With code 0001 and no name the branch reads "0001", without a dangling separator.
    if (!context.branchName.isEmpty())
        branch += QStringLiteral(" - ") + context.branchName;
    // The three texts are filled in by one arg call, so a "%1" inside a code or name is not taken
    // for a placeholder.
    return QStringLiteral("Operador: %1 | Filial: %2 (%3)")
        .arg(context.operatorCode, branch,
             context.branchMode ? QStringLiteral("filial") : QStringLiteral("central"));
}

ShellWindow::~ShellWindow()
{
    // Cleared only while this window's area is still the registered one, so an area registered
    // later by another window is kept. The area is a child widget destroyed after this body, so
    // the application object is not left pointing at it.
    if (TApplication::instance().mdiArea() == m_mdiArea)
        TApplication::instance().setMdiArea(nullptr);
}

void ShellWindow::refreshModulesMenu()
{
    // Clearing deletes the actions the menu owns along with their connections, so the menu can be
    // rebuilt repeatedly without duplicates.
    m_modulesMenu->clear();
    const QStringList names = m_modules.availableModules();
    for (const QString &name : names) {
        // Named by what the module says it is; the file stays at hand in the tooltip.
        const QString description = m_modules.descriptionOf(name);
        // A copy, because replace edits in place. "A & B" becomes "A && B", which the menu shows
        // as "A & B" instead of making a shortcut key.
        QString text = description.isEmpty() ? name : description;
        QAction *action =
            m_modulesMenu->addAction(text.replace(QLatin1Char('&'), QStringLiteral("&&")));
        action->setObjectName(QStringLiteral("mnuModulo_") + name);
        action->setToolTip(QFileInfo(m_modules.filePathOf(name)).fileName());
        // The manager reports its own failures; the menu only asks.
        connect(action, &QAction::triggered, this, [this, name] { m_modules.open(name); });
        // The module's further screens follow its own entry.
        const QList<ModuleEntry> entries = m_modules.entriesOf(name);
        for (const ModuleEntry &entry : entries) {
            QString caption = entry.caption.isEmpty() ? entry.function : entry.caption;
            QAction *further =
                m_modulesMenu->addAction(caption.replace(QLatin1Char('&'), QStringLiteral("&&")));
            // Built from the names, not the caption, so it does not change with the wording:
            // module m with function f gives mnuModulo_m_f.
            further->setObjectName(QStringLiteral("mnuModulo_%1_%2").arg(name, entry.function));
            further->setToolTip(action->toolTip());
            // The entry belongs to a list that is gone when the action fires, so the lambda
            // captures copies of the strings.
            const QString function = entry.function;
            connect(further, &QAction::triggered, this,
                    [this, name, function] { m_modules.open(name, function); });
        }
    }
    if (names.isEmpty()) {
        QAction *none = m_modulesMenu->addAction(QStringLiteral("(nenhum módulo encontrado)"));
        none->setEnabled(false);
    }
    m_modulesMenu->addSeparator();
    QAction *quit = m_modulesMenu->addAction(QStringLiteral("Sai&r"));
    quit->setObjectName(QStringLiteral("mnuSair"));
    connect(quit, &QAction::triggered, this, &QWidget::close);
}
