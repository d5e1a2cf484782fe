#pragma once

#include <QMainWindow>

class ModuleManager;
class QMdiArea;
class QMenu;

// The shell's main window: the MDI area the screens live in, registered with the application
// object, and the "Módulos" menu listing the modules of the modules folder.
class ShellWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ShellWindow(ModuleManager &modules, QWidget *parent = nullptr);
    ~ShellWindow() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    QMenu *modulesMenu() const { return m_modulesMenu; }

    // Lists the modules folder again.
    void refreshModulesMenu();

private:
    ModuleManager &m_modules;
    QMdiArea *m_mdiArea = nullptr;
    QMenu *m_modulesMenu = nullptr;
};
