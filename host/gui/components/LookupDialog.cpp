/*
 * Shows the rows of a request's model and answers with the one the user picks. The table's current
 * row is the only state: searching, arrow keys and the starting row all move it, and chosenRow
 * reads it back. Every way of picking goes through pickCurrent, which accepts only when a row is
 * current. ask wraps this in a modal run and starts from a cancelled answer, so each early way out
 * means cancel.
 */
#include "components/LookupDialog.h"

#include "components/ListDialogRequest.h"
#include "components/ListDialogSupport.h"
#include "dialogs/ModalResult.h"
#include "ui_LookupDialog.h"

#include <QKeyEvent>
#include <QPushButton>

LookupDialog::LookupDialog(const DialogRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::LookupDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(request.title);
    setPortugueseCaptions(m_ui->btnBotoes);
    m_ui->grdLista->setModel(request.model);
    applyColumnWidths(m_ui->grdLista, request);
    fitDialogToColumns(this, m_ui->grdLista);
    selectFirstRow(m_ui->grdLista);
    const int current = request.extra.value(QLatin1String(ListDialogExtra::CurrentRow), -1).toInt();
    // Row 0 is already current from selectFirstRow, so only later rows need the move. A row at or
    // past the end of the model is ignored and the first one stays.
    if (request.model && current > 0 && current < request.model->rowCount()) {
        const QModelIndex cell = request.model->index(current, 0);
        m_ui->grdLista->setCurrentIndex(cell);
        m_ui->grdLista->scrollTo(cell);
    }

    m_ui->edtPesquisa->installEventFilter(this);
    m_ui->edtPesquisa->setFocus(Qt::OtherFocusReason);
    // textEdited reports only what the user types, so text set by code does not move the row.
    connect(m_ui->edtPesquisa, &QLineEdit::textEdited, this, &LookupDialog::findText);
    connect(m_ui->grdLista, &QTableView::doubleClicked, this, &LookupDialog::pickCurrent);
    connect(m_ui->btnBotoes, &QDialogButtonBox::accepted, this, &LookupDialog::pickCurrent);
    connect(m_ui->btnBotoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

LookupDialog::~LookupDialog() = default;

DialogAnswer LookupDialog::ask(const DialogRequest &request)
{
    DialogAnswer answer;
    answer.result = mrCancel;
    if (refuseWithoutRows(request))
        return answer;
    LookupDialog dialog(request, dialogParent(request));
    if (dialog.exec() == QDialog::Accepted && dialog.chosenRow() >= 0) {
        answer.result = mrOk;
        answer.row = dialog.chosenRow();
    }
    return answer;
}

int LookupDialog::chosenRow() const
{
    // Still valid after exec returns, because ask keeps the dialog alive until it has read the
    // row.
    const QModelIndex current = m_ui->grdLista->currentIndex();
    return current.isValid() ? current.row() : -1;
}

QLineEdit *LookupDialog::searchEdit() const
{
    return m_ui->edtPesquisa;
}

QTableView *LookupDialog::table() const
{
    return m_ui->grdLista;
}

bool LookupDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == m_ui->edtPesquisa && event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent *>(event)->key();
        // Enter and Esc are consumed here, so the key does not also reach the edit or the dialog's
        // default button.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            pickCurrent();
            return true;
        }
        if (key == Qt::Key_Escape) {
            reject();
            return true;
        }
        if (forwardNavigationKey(m_ui->grdLista, event))
            return true;
    }
    return QDialog::eventFilter(watched, event);
}

void LookupDialog::findText(const QString &text)
{
    const QAbstractItemModel *model = m_ui->grdLista->model();
    if (!model || text.isEmpty())
        return;
    // Scans from the top at each edit: with "Ana", "Marcos", "Maria", typing "mar" stops at row 1
    // and "mari" at row 2. Without a match the current row stays where it was.
    for (int row = 0; row < model->rowCount(); ++row) {
        const QModelIndex cell = model->index(row, 0);
        if (model->data(cell).toString().startsWith(text, Qt::CaseInsensitive)) {
            m_ui->grdLista->setCurrentIndex(cell);
            m_ui->grdLista->scrollTo(cell);
            return;
        }
    }
}

void LookupDialog::pickCurrent()
{
    if (chosenRow() >= 0)
        accept();
}
