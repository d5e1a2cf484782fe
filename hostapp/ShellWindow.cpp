#include "ShellWindow.h"

#include "ModuleManager.h"

#include "app/TApplication.h"

#include <QAction>
#include <QMdiArea>
#include <QMenu>
#include <QMenuBar>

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
    refreshModulesMenu();
    resize(1024, 700);
}

ShellWindow::~ShellWindow()
{
    if (TApplication::instance().mdiArea() == m_mdiArea)
        TApplication::instance().setMdiArea(nullptr);
}

void ShellWindow::refreshModulesMenu()
{
    m_modulesMenu->clear();
    const QStringList names = m_modules.availableModules();
    for (const QString &name : names) {
        QAction *action = m_modulesMenu->addAction(name);
        action->setObjectName(QStringLiteral("mnuModulo_") + name);
        // The manager reports its own failures; the menu only asks.
        connect(action, &QAction::triggered, this, [this, name] { m_modules.open(name); });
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
