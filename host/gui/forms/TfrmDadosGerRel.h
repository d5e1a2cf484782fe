#pragma once

#include "data/TDataSource.h"
#include "forms/HostForm.h"
#include "host_export.h"
#include "messages/TMessages.h"
#include "report/ReportJob.h"

#include <QAction>
#include <QComboBox>
#include <QDialog>
#include <QFrame>
#include <QGroupBox>
#include <QHash>
#include <QKeySequence>
#include <QLabel>
#include <QList>
#include <QMenu>
#include <QPointer>
#include <QToolButton>

#include <memory>

class ReportEngine;
class TNetConnection;

namespace Ui {
class TfrmDadosGerRel;
}

// The base report screen: a modal dialog that renders a data source through the report
// definition of its report code, to the printer, a preview window, a PDF or CSV file, or a text
// file. The button bar panBotoes stands at the top; grbDadosRel below it holds the title list and
// whatever inputs a derived screen adds.
//
// Handlers: FormCreate runs once while the factory creates the screen, FormActivate at every
// activation; a derived screen calls the base handler first. The output actions are bound once,
// here, to the virtual handlers below, so a derived screen's override of the same name runs in
// place of the base's; it does its own work and calls the base handler last. A derived screen
// must not connect these buttons again.
//
// A derived screen names its report (setReportCode, which also gives the title list its first
// entry, the definition's title), the rows (setDataSource) and may replace msgPadrao's lines with
// its own catalogue, as long as that keeps "Arq_Rel_Err", "NovoCaption" and "NovoPrompt". The
// screen is created through TApplication::CreateForm and shown with ShowModal; closing only hides
// it, and the application frees it.
class HOST_EXPORT TfrmDadosGerRel : public QDialog, public HostForm
{
    Q_OBJECT

public:
    // Outer height minus client height: caption and frame of the window, as the screens' heights
    // are given.
    static constexpr int nonClientHeight = 27;

    explicit TfrmDadosGerRel(QWidget *parent = nullptr);
    ~TfrmDadosGerRel() override;

    QLabel *lblCodTela = nullptr;
    QLabel *lblCodRel = nullptr;
    QGroupBox *grbDadosRel = nullptr;
    QLabel *lblTitulo = nullptr;
    // The drop-down title list: the entries that name the report.
    QComboBox *cbbTitulo = nullptr;
    QFrame *panBotoes = nullptr;
    QToolButton *sbtPrint = nullptr;
    QToolButton *sbtPreview = nullptr;
    QToolButton *sbtSalvarComo = nullptr;
    // The save-as button's menu and its save-as-text entry.
    QMenu *ppmSalvarComo = nullptr;
    QAction *mnuSalvarTexto = nullptr;
    QToolButton *sbtCancel = nullptr;
    QFrame *panHelp = nullptr;
    QToolButton *sbtHelp = nullptr;
    TMessages *msgPadrao = nullptr;
    // The context menu of the screen; its entry adds a title to the title list.
    QMenu *ppmEditReport = nullptr;
    QAction *mnuNovoTitulo = nullptr;
    // The engine's own texts (file and printer failures, dialog titles).
    TMessages *msgMensagens = nullptr;
    // Kept for designing reports at the server; no output uses it.
    TNetConnection *netQRDesign = nullptr;

    void FormCreate(QObject *sender) override;
    void FormClose(QObject *sender, TCloseAction &action) override;
    virtual void FormActivate(QObject *sender);

    virtual void sbtPrintClick(QObject *sender);
    virtual void sbtPreviewClick(QObject *sender);
    virtual void sbtSalvarComoClick(QObject *sender);
    virtual void mnuSalvarTextoClick(QObject *sender);
    virtual void sbtCancelClick(QObject *sender);
    virtual void sbtHelpClick(QObject *sender);
    virtual void mnuNovoTituloClick(QObject *sender);

    // The button whose click produces the report from the data source at once, for a screen that
    // opens straight into its output (a log shown as soon as it opens): the preview, since it
    // shows the report without committing paper or a file, and the user can print from it.
    QToolButton *reportButton() const { return sbtPreview; }
    // The two bar controls a derived screen moves back (to left 138 and 172) when it hides a
    // button of its own that it had put before them: the help panel and the cancel button, the
    // last two controls of the bar.
    QList<QWidget *> trailingBarControls() const { return {panHelp, sbtCancel}; }

    // What the outputs render: the rows as the data source shows them (its filter, its order).
    TDataSource *dataSource() const { return m_dataSource; }
    void setDataSource(TDataSource *source);

    // The report code names the definition file in the reports folder; it shows in lblCodRel.
    QString reportCode() const { return m_reportCode; }
    void setReportCode(const QString &code);
    void setScreenCode(const QString &code);
    // The folder the definitions are read from: the host settings' reports folder.
    QString reportsDir() const;

    // The title list's selected entry: the title the outputs carry when the user chose it, or
    // when the rows name none.
    QString selectedTitle() const;
    // True once the user has picked an entry of the title list or added one with "Novo
    // título...": that title prints whatever the rows name.
    bool titleChosen() const { return m_titleChosen; }

    QString Caption() const { return windowTitle(); }
    void setCaption(const QString &caption) { setWindowTitle(caption); }

    // The window's outer height (caption and frame included) and its setter, which keeps the
    // width and sets the client height to outer height - nonClientHeight.
    int formHeight() const { return height() + nonClientHeight; }
    void setFormHeight(int outerHeight);

    // Shows the screen modally and returns its modal result when it closes.
    int ShowModal();

    ReportEngine &engine() const { return *m_engine; }

protected:
    void done(int result) override;
    bool event(QEvent *event) override;

    // What an output of this screen renders, as the screen stands now.
    ReportJob job();
    // What the rows were chosen by, for the parameters the definition names in its headings;
    // a screen whose definition names some gives them here.
    virtual QHash<QString, QString> reportParameters();
    // A command the preview offers for the row of a line the user points at.
    void addPreviewRowAction(const ReportRowAction &action) { m_previewRowActions << action; }

private:
    void addShortcut(QToolButton *button, const QKeySequence &key);
    void showCodesOnce();
    void runActivate();
    void showEditMenu(const QPoint &position);

    std::unique_ptr<Ui::TfrmDadosGerRel> m_ui;
    std::unique_ptr<ReportEngine> m_engine;
    QPointer<TDataSource> m_dataSource;
    QString m_reportCode;
    bool m_closing = false;
    // True once the user has chosen a title in the list, or added one.
    bool m_titleChosen = false;
    QList<ReportRowAction> m_previewRowActions;
};
