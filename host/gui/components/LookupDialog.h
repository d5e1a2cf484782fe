#pragma once

#include "dialogs/DialogLayer.h"
#include "host_export.h"

#include <QDialog>

#include <memory>

class QLineEdit;
class QTableView;

namespace Ui {
class LookupDialog;
}

// The real dialog behind DialogKind::Lookup: the rows of the model in a table. Typing finds the
// first row whose first column starts with the text typed (ignoring case); Up/Down move; Enter
// or a double click picks; Esc cancels.
class HOST_EXPORT LookupDialog : public QDialog
{
    Q_OBJECT

public:
    explicit LookupDialog(const DialogRequest &request, QWidget *parent = nullptr);
    ~LookupDialog() override;

    // The builder the Qt dialog driver runs for a lookup request.
    static DialogAnswer ask(const DialogRequest &request);

    // The model row picked (after accept) or current (before); -1 when none.
    int chosenRow() const;
    QLineEdit *searchEdit() const;
    QTableView *table() const;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void findText(const QString &text);
    void pickCurrent();

    std::unique_ptr<Ui::LookupDialog> m_ui;
};
