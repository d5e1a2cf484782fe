#pragma once

#include "dialogs/DialogLayer.h"

class QDialogButtonBox;
class QTableView;
class QWidget;

// Shared by the lookup and multi-select dialogs.
void applyColumnWidths(QTableView *table, const DialogRequest &request);
void setPortugueseCaptions(QDialogButtonBox *buttons);
// Moves the view's current row like the key would, for keys typed into a search edit.
bool forwardNavigationKey(QTableView *table, QEvent *event);
// Makes the view's first row current, when it has one.
void selectFirstRow(QTableView *table);
// Shows the request's empty message when it has no rows to choose from; true then.
bool refuseWithoutRows(const DialogRequest &request);
// The request's parent, or else the active window.
QWidget *dialogParent(const DialogRequest &request);
