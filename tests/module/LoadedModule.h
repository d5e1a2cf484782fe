#pragma once

#include <QLibrary>
#include <QPointer>
#include <QString>
#include <QWidget>

class Variant;

// The release module loaded once per test process the way the shell loads it: QLibrary from
// $MODULES_DIR, entry points and globals resolved by their plain names. It is never unloaded, so
// what the first load saw stays comparable.
class LoadedModule
{
public:
    using Procedure = void (*)();
    using ReportEntry = void (*)(bool, const Variant &, const QString &, quint16);

    static LoadedModule &instance();

    QString filePath() const { return m_library.fileName(); }
    QString loadError() const { return m_loadError; }
    bool isLoaded() const { return m_library.isLoaded() && m_iniProc; }
    QFunctionPointer symbol(const char *name) { return m_library.resolve(name); }

    // The globals as the first load left them, read before Initialize ran.
    struct Snapshot
    {
        bool boCriado = true;
        bool boPrimVez = true;
        bool boVisibleGrbCard = false;
        bool frmLiberaCardProdEmpty = false;
        bool frmRelCardNLibEmpty = false;
    };
    const Snapshot &atLoad() const { return m_atLoad; }

    Procedure IniProc() const { return m_iniProc; }
    Procedure Initialize() const { return m_initialize; }
    Procedure Finalize() const { return m_finalize; }
    ReportEntry CriaRelCardapio() const { return m_criaRelCardapio; }

    bool boCriado() const { return *m_boCriado; }
    bool boPrimVez() const { return *m_boPrimVez; }
    bool boVisibleGrbCard() const { return *m_boVisibleGrbCard; }
    // The screen references are QPointers to the module's classes; seen from here as widgets.
    QWidget *frmLiberaCardProd() const { return m_frmLiberaCardProd->data(); }
    QWidget *frmRelCardNLib() const { return m_frmRelCardNLib->data(); }

private:
    LoadedModule();

    QLibrary m_library;
    QString m_loadError;
    Snapshot m_atLoad;
    Procedure m_iniProc = nullptr;
    Procedure m_initialize = nullptr;
    Procedure m_finalize = nullptr;
    ReportEntry m_criaRelCardapio = nullptr;
    bool *m_boCriado = nullptr;
    bool *m_boPrimVez = nullptr;
    bool *m_boVisibleGrbCard = nullptr;
    QPointer<QWidget> *m_frmLiberaCardProd = nullptr;
    QPointer<QWidget> *m_frmRelCardNLib = nullptr;
};
