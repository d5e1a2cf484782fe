#pragma once

#include "dialogs/DialogLayer.h"

class QDialog;
class QDialogButtonBox;
class QTableView;
class QWidget;

// Shared by the lookup and multi-select dialogs.
// Every shown column starts at its field's display width and is widened to its heading and to
// its widest value as drawn (a check box included).
void applyColumnWidths(QTableView *table, const DialogRequest &request);
// Widens the dialog so that its list shows every column without scrolling sideways, as far as the
// screen allows.
void fitDialogToColumns(QDialog *dialog, QTableView *table);
void setPortugueseCaptions(QDialogButtonBox *buttons);
// Moves the view's current row like the key would, for keys typed into a search edit.
bool forwardNavigationKey(QTableView *table, QEvent *event);
// Makes the view's first row current, when it has one.
void selectFirstRow(QTableView *table);
// Shows the request's empty message when it has no rows to choose from; true then.
bool refuseWithoutRows(const DialogRequest &request);
// The request's parent, or else the active window.
QWidget *dialogParent(const DialogRequest &request);
