/*
 * Lets the user check rows of a request's model and returns their keys as a selection string. Two
 * models are stacked on the source: m_checks holds the checks and m_filter, above it, hides rows
 * that do not match the typed text. Table rows are therefore filter rows and must go through
 * mapToSource before they index m_checks or m_keys, which follow the order of the source rows. The
 * event filter on both the edit and the list keeps all keys working whichever has the focus.
 */
#include "components/MultiSelectDialog.h"

#include "components/CheckableRowsModel.h"
#include "components/ListDialogRequest.h"
#include "components/ListDialogSupport.h"
#include "dialogs/ModalResult.h"
#include "ui_MultiSelectDialog.h"

#include "core/SelectionString.h"

#include <QApplication>
#include <QKeyEvent>
#include <QSortFilterProxyModel>

namespace {

// Typing finds rows by what they hold: the mark column says only whether a row is checked.
class RowFilter : public QSortFilterProxyModel
{
public:
    RowFilter(int markColumn, QObject *parent)
        : QSortFilterProxyModel(parent)
        , m_markColumn(markColumn)
    { }

protected:
    // Replaces the base class's test with one over all columns but the mark column; otherwise
    // typing "s" would match each row whose mark reads "S". One matching column is enough, and an
    // empty pattern matches any text.
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override
    {
        const QAbstractItemModel *source = sourceModel();
        for (int column = 0; column < source->columnCount(sourceParent); ++column) {
            if (column == m_markColumn)
                continue;
            const QString text = source->index(sourceRow, column, sourceParent).data().toString();
            if (text.contains(filterRegularExpression()))
                return true;
        }
        return false;
    }

private:
    int m_markColumn;
};

} // namespace

MultiSelectDialog::MultiSelectDialog(const DialogRequest &request, QWidget *parent)
    : QDialog(parent)
    , m_ui(std::make_unique<Ui::MultiSelectDialog>())
{
    m_ui->setupUi(this);
    setWindowTitle(request.title);
    setPortugueseCaptions(m_ui->btnBotoes);

    const int markColumn =
        request.extra.value(QLatin1String(ListDialogExtra::MarkColumn), -1).toInt();
    m_checks = new CheckableRowsModel(this);
    m_checks->setMarkColumn(markColumn);
    m_checks->setSourceModel(request.model);
    m_filter = new RowFilter(markColumn, this);
    m_filter->setSourceModel(m_checks);
    m_filter->setFilterKeyColumn(-1);
    m_filter->setFilterCaseSensitivity(Qt::CaseInsensitive);
    m_ui->grdLista->setModel(m_filter);
    applyColumnWidths(m_ui->grdLista, request);
    fitDialogToColumns(this, m_ui->grdLista);

    const int rows = request.model ? request.model->rowCount() : 0;
    m_keys = request.extra.value(QLatin1String(ListDialogExtra::Keys)).toStringList();
    // checkedKeys indexes m_keys by row, so there must be exactly one key per row; a list of
    // another length is dropped whole.
    if (m_keys.size() != rows) {
        // Without keys from the caller the first column stands for them.
        m_keys.clear();
        for (int row = 0; row < rows; ++row)
            m_keys.append(request.model->index(row, 0).data().toString());
    }
    try {
        const Selection current = parseSelection(request.selection);
        // A selection that parses as all ends the loop at once and leaves the checks untouched.
        for (int row = 0; row < rows && !current.all; ++row)
            m_checks->setChecked(row, current.codes.contains(m_keys.at(row)));
    } catch (const SelectionError &) {
        // "Nothing chosen yet" or a text of another kind: start with nothing checked.
    }
    selectFirstRow(m_ui->grdLista);

    m_ui->edtFiltro->installEventFilter(this);
    m_ui->grdLista->installEventFilter(this);
    m_ui->edtFiltro->setFocus(Qt::OtherFocusReason);
    // textChanged also fires when code sets the text, so the rows shown follow the edit in either
    // case.
    connect(m_ui->edtFiltro, &QLineEdit::textChanged, this, &MultiSelectDialog::applyFilter);
    connect(m_ui->btnTodos, &QPushButton::clicked, this, [this] { setShownChecked(true); });
    connect(m_ui->btnNenhum, &QPushButton::clicked, this, [this] { setShownChecked(false); });
    connect(m_ui->btnBotoes, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_ui->btnBotoes, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

MultiSelectDialog::~MultiSelectDialog() = default;

DialogAnswer MultiSelectDialog::ask(const DialogRequest &request)
{
    DialogAnswer answer;
    answer.result = mrCancel;
    if (refuseWithoutRows(request))
        return answer;
    MultiSelectDialog dialog(request, dialogParent(request));
    if (dialog.exec() == QDialog::Accepted) {
        answer.result = mrOk;
        // May be empty under mrOk when nothing is checked; PesquisaListaMsg treats that like a
        // cancel.
        answer.selection = dialog.selection();
    }
    return answer;
}

QStringList MultiSelectDialog::checkedKeys() const
{
    QStringList keys;
    // Reads the check model, not the filter, so rows checked earlier and now filtered out still
    // count.
    for (int row : m_checks->checkedRows())
        keys.append(m_keys.at(row));
    return keys;
}

QString MultiSelectDialog::selection() const
{
    return formatSelection(checkedKeys());
}

QList<int> MultiSelectDialog::shownRows() const
{
    QList<int> rows;
    // Translates each filter row to its model row: if the filter hides rows 0 and 2 of four, the
    // result is 1, 3.
    for (int row = 0; row < m_filter->rowCount(); ++row)
        rows.append(m_filter->mapToSource(m_filter->index(row, 0)).row());
    return rows;
}

int MultiSelectDialog::currentRow() const
{
    const QModelIndex current = m_ui->grdLista->currentIndex();
    return current.isValid() ? m_filter->mapToSource(current).row() : -1;
}

QLineEdit *MultiSelectDialog::filterEdit() const
{
    return m_ui->edtFiltro;
}

QTableView *MultiSelectDialog::table() const
{
    return m_ui->grdLista;
}

QPushButton *MultiSelectDialog::selectAllButton() const
{
    return m_ui->btnTodos;
}

QPushButton *MultiSelectDialog::selectNoneButton() const
{
    return m_ui->btnNenhum;
}

bool MultiSelectDialog::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() != QEvent::KeyPress
        || (watched != m_ui->edtFiltro && watched != m_ui->grdLista))
        return QDialog::eventFilter(watched, event);
    const auto *keyEvent = static_cast<QKeyEvent *>(event);
    const int key = keyEvent->key();
    // Handled before the two widgets are told apart, so Enter confirms and Esc cancels from either
    // one.
    if (key == Qt::Key_Return || key == Qt::Key_Enter) {
        accept();
        return true;
    }
    if (key == Qt::Key_Escape) {
        reject();
        return true;
    }
    // Keys that do not move the row fall through to the edit, so Space there is typed as text and
    // checks nothing.
    if (watched == m_ui->edtFiltro)
        return forwardNavigationKey(m_ui->grdLista, event) || QDialog::eventFilter(watched, event);

    if (key == Qt::Key_Space) {
        toggleCurrent();
        return true;
    }
    // Typing on the list goes on in the filter.
    const QString text = keyEvent->text();
    // Ctrl and Alt combinations stay with the table as shortcuts instead of becoming filter text.
    const bool printable = !text.isEmpty() && text.at(0).isPrint()
        && !(keyEvent->modifiers() & (Qt::ControlModifier | Qt::AltModifier));
    // Backspace needs its own test because its text is a control character, not a printable one.
    if (printable || key == Qt::Key_Backspace) {
        m_ui->edtFiltro->setFocus(Qt::OtherFocusReason);
        // The event passes through this filter again, now with the edit as the watched widget, and
        // goes on to the edit because it is no navigation key.
        QApplication::sendEvent(m_ui->edtFiltro, event);
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void MultiSelectDialog::applyFilter(const QString &text)
{
    // The text is taken literally, so a typed "." or "(" matches only itself. The case setting
    // made in the constructor still applies.
    m_filter->setFilterFixedString(text);
    // A new filter starts on its first row, so that Space and the arrows act on what is seen.
    selectFirstRow(m_ui->grdLista);
}

void MultiSelectDialog::setShownChecked(bool checked)
{
    // The row list is complete before the first check changes, so the loop does not depend on how
    // the filter reacts. Rows hidden by the filter keep their checks.
    for (int row : shownRows())
        m_checks->setChecked(row, checked);
}

void MultiSelectDialog::toggleCurrent()
{
    const int row = currentRow();
    if (row >= 0)
        m_checks->setChecked(row, !m_checks->isChecked(row));
}
