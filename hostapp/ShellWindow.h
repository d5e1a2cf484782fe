#pragma once

#include <QMainWindow>

class ModuleManager;
class QLabel;
class QMdiArea;
class QMenu;

// The shell's main window: the MDI area the screens live in, registered with the application
// object, the "Módulos" menu listing the modules of the modules folder, and a status bar naming
// the operator and the branch logged in at.
class ShellWindow : public QMainWindow
{
    Q_OBJECT

public:
    explicit ShellWindow(ModuleManager &modules, QWidget *parent = nullptr);
    ~ShellWindow() override;

    QMdiArea *mdiArea() const { return m_mdiArea; }
    QMenu *modulesMenu() const { return m_modulesMenu; }
    QLabel *loginLabel() const { return m_loginLabel; }

    // Lists the modules folder again.
    void refreshModulesMenu();

private:
    ModuleManager &m_modules;
    QMdiArea *m_mdiArea = nullptr;
    QMenu *m_modulesMenu = nullptr;
    QLabel *m_loginLabel = nullptr;
};

// "Operador: ADMIN | Filial: 0001 - FILIAL CENTRO (central)", from the login context.
QString loginDescription();
