#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

#include <QDialog>
#include <QStringList>

#include <memory>

class CheckableRowsModel;
class QLineEdit;
class QPushButton;
class QSortFilterProxyModel;
class QTableView;

namespace Ui {
class MultiSelectDialog;
}

// The real dialog behind DialogKind::MultiSelect: the rows of the model with check boxes. Typing
// filters the rows shown (any column containing the text, ignoring case); Space checks or
// unchecks the current row; "Marcar todos" / "Desmarcar todos" act on the rows shown; Enter
// confirms; Esc cancels. The keys come from the request's extra "keys" (one per model row).
class HOST_EXPORT MultiSelectDialog : public QDialog
{
    Q_OBJECT

public:
    explicit MultiSelectDialog(const DialogRequest &request, QWidget *parent = nullptr);
    ~MultiSelectDialog() override;

    static DialogAnswer ask(const DialogRequest &request);

    // The keys of the checked rows as a selection string; empty when none is checked.
    QString selection() const;
    QStringList checkedKeys() const;
    // Model rows shown through the filter, in order.
    QList<int> shownRows() const;
    // The model row of the table's current row; -1 when none.
    int currentRow() const;

    QLineEdit *filterEdit() const;
    QTableView *table() const;
    QPushButton *selectAllButton() const;
    QPushButton *selectNoneButton() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyFilter(const QString &text);
    void setShownChecked(bool checked);
    void toggleCurrent();

    std::unique_ptr<Ui::MultiSelectDialog> m_ui;
    CheckableRowsModel *m_checks = nullptr;
    QSortFilterProxyModel *m_filter = nullptr;
    QStringList m_keys;
};
